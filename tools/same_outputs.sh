#!/usr/bin/env bash
# Runs two builds of tonvelt and brevolt on every example and on the hymn corpus and compares what
# they write: standard output, standard error, exit status and every file made, byte for byte.
# For changes that must not change behaviour (moving code, renaming, reshaping types):
#
#   cp build/tonvelt build/brevolt /tmp/before/     # before the change
#   ...change, rebuild...
#   bash tools/same_outputs.sh /tmp/before build
#
# Prints each run that differs and exits 1 when any does, 0 when all are the same.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -eq 2 ]] || {
  echo "usage: bash $0 BEFORE_FOLDER AFTER_FOLDER (each holding tonvelt and brevolt)" >&2
  exit 2
}
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=0
differ=0

# Runs one command line in a copy of a folder with each build and compares the results.
# $1: name of the run, $2: folder to copy, $3: file for standard input ("" for none), rest: arguments.
compare() {
  local name=$1 dir=$2 input=$3 program=$4
  shift 4
  local side
  for side in before after; do
    local bin=$before
    [[ $side == after ]] && bin=$after
    rm -rf "${work:?}/$side"
    cp -r "$dir" "$work/$side"
    # The programs are found on PATH, so that the command line they record is the same.
    (
      cd "$work/$side" || exit 1
      if [[ -n $input ]]; then
        PATH=$bin:$PATH LC_ALL=C "$program" "$@" <"$input" >stdout.out 2>stderr.out
      else
        PATH=$bin:$PATH LC_ALL=C "$program" "$@" </dev/null >stdout.out 2>stderr.out
      fi
      echo $? >status.out
    )
  done
  runs=$((runs + 1))
  if ! diff -r "$work/before" "$work/after" >"$work/diff" 2>&1; then
    differ=$((differ + 1))
    echo "DIFFERS: $name: $program $*"
    head -20 "$work/diff" | sed 's/^/    /'
  fi
}

for dir in "$root"/examples/*/; do
  ex=$(basename "$dir")
  tuning=()
  [[ -f $dir/tuning.txt ]] && tuning=(-ituning.txt)
  for abp in "$dir"*.abp; do
    [[ -f $abp ]] || continue
    a=$(basename "$abp")
    compare "$ex/$a PS" "$dir" "" tonvelt "${tuning[@]}" -P"$a" -oout.abc
    compare "$ex/$a MIDI" "$dir" "" tonvelt "${tuning[@]}" -M"$a" -oout.abc
    compare "$ex/$a Sagittal PS" "$dir" "" tonvelt "${tuning[@]}" -S2 -e -P"$a" -oout.abc
    compare "$ex/$a Sagittal MIDI" "$dir" "" tonvelt "${tuning[@]}" -S2 -M"$a" -oout.abc
    compare "$ex/$a traces" "$dir" "" tonvelt "${tuning[@]}" -I -S1 -P"$a"
  done
  if [[ -f $dir/tuning.txt ]]; then
    compare "$ex definitions" "$dir" "" tonvelt -ituning.txt -oout.abc
    compare "$ex side files" "$dir" "" tonvelt -ituning.txt -tt.abp -oout.abc 'timidity: t.tim' \
      'scala: t.scl' 'scalakbm: t.kbm' 'outfreq: 1'
    compare "$ex snt" "$dir" "" tonvelt -ituning.txt 'snt: t.snt' 'abcm2ps: 8'
    compare "$ex stdin" "$dir" tuning.txt tonvelt
    compare "$ex easy" "$dir" "" tonvelt -Etuning.txt
  fi
  for abc in "$dir"*.abc; do
    [[ -f $abc ]] || continue
    a=$(basename "$abc")
    compare "$ex/$a to Sagittal" "$dir" "$a" brevolt
    compare "$ex/$a split" "$dir" "$a" brevolt -s
  done
done

# Equal divisions, linear temperaments and the hymn corpus through brevolt.
plain=$root/examples/edo12
for n in 5 12 17 22 31 41 53 72 311; do
  compare "equaltemp $n" "$plain" "" tonvelt "equaltemp: $n" 'range: 0 127' -tt.abp -oout.abc
done
compare "lineartemp" "$plain" "" tonvelt 'lineartemp: 12 696.578' -oout.abc
compare "no options" "$plain" "" tonvelt -
hymns=$work/hymns
mkdir -p "$hymns"
tar -xzf "$root/tests/integration/corpus/openhymnal.tar.gz" -C "$hymns"
while IFS= read -r -d '' abc; do
  mkdir -p "$work/one"
  cp "$abc" "$work/one/in.abc"
  compare "hymns $(basename "$abc")" "$work/one" in.abc brevolt
  compare "hymns $(basename "$abc") split" "$work/one" in.abc brevolt -s
  rm -rf "$work/one"
done < <(find "$hymns" -name '*.abc' -print0 | sort -z)

echo "$runs runs, $differ differ"
[[ $differ -eq 0 ]]
