#!/usr/bin/env bash
# Renders every example to PostScript, PNG and MIDI:
#
#   bash examples/render.sh [FOLDER]
#
# The files go into FOLDER; without it, in the source tree, into build/examples/ (an installed copy
# of the examples needs the folder named). tonvelt is the program named by $TONVELT, else build/tonvelt
# of the source tree, else the one installed beside these examples (PREFIX/bin), else the one on PATH.
# abcm2ps, Ghostscript (gs) and abc2midi do the rendering; what they report is shown, and the exit
# status is 1 when an example failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

die() {
  echo "render.sh: $*" >&2
  exit 1
}

# The tonvelt to use, as an absolute path (the examples are rendered from their own folders).
find_tonvelt() {
  local candidate
  if [[ -n ${TONVELT:-} ]]; then
    candidate=$(command -v "$TONVELT") || die "TONVELT names '$TONVELT', which is no program"
    echo "$(cd "$(dirname "$candidate")" && pwd)/$(basename "$candidate")"
    return
  fi
  for candidate in "$here/../build/tonvelt" "$here/../../../../bin/tonvelt"; do
    if [[ -x $candidate && ! -d $candidate ]]; then
      echo "$(cd "$(dirname "$candidate")" && pwd)/tonvelt"
      return
    fi
  done
  candidate=$(command -v tonvelt) ||
    die "tonvelt not found: build it (cmake --build build), put it on PATH, or name it in TONVELT"
  echo "$(cd "$(dirname "$candidate")" && pwd)/$(basename "$candidate")"
}

tonvelt=$(find_tonvelt) || exit 1
for tool in abcm2ps:abcm2ps gs:ghostscript abc2midi:abcmidi; do
  command -v "${tool%%:*}" >/dev/null || die "${tool%%:*} not found (Debian package ${tool#*:})"
done

if [[ $# -gt 1 ]]; then
  die "usage: bash $0 [FOLDER]"
elif [[ $# -eq 1 ]]; then
  out=$1
elif [[ -d $here/../build ]]; then
  out=$here/../build/examples
else
  die "name the folder to render into: bash $0 FOLDER"
fi
mkdir -p "$out" || die "cannot create the folder '$out'"
out=$(cd "$out" && pwd)

failed=()

# Runs a command in a folder. Its messages are shown when it fails or reports an error or a warning
# (abc2midi ends with status 0 after errors in a tune); a failure or an error fails the example.
step() {
  local name=$1 what=$2 dir=$3 log=$out/$1.log status
  shift 3
  (cd "$dir" && "$@") >"$log" 2>&1
  status=$?
  if ((status)) || grep -qiE "error|warning" "$log"; then
    grep -v "^#" "$log" >&2
  fi
  if ((status)) || grep -qi "error" "$log"; then
    echo "render.sh: $name: $what failed (status $status): $*" >&2
    return 1
  fi
}

# One example: its name, its folder, then the tonvelt arguments for PostScript and for MIDI.
render() {
  local name=$1 dir=$2 ps_args=$3 midi_args=$4
  # The arguments are lists of words, split on purpose. abcm2ps and Ghostscript report on standard
  # error, which is left alone; abcm2ps fails with status 1 on errors in the tune.
  # shellcheck disable=SC2086
  if step "$name" "tonvelt (PostScript)" "$dir" "$tonvelt" $ps_args -o"$out/$name-ps.abc" &&
    step "$name" "tonvelt (MIDI)" "$dir" "$tonvelt" $midi_args -o"$out/$name-midi.abc" &&
    (cd "$out" && abcm2ps -q "$name-ps.abc" -O "$name.ps") &&
    gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r100 -sOutputFile="$out/$name-%d.png" "$out/$name.ps" &&
    step "$name" "abc2midi" "$out" abc2midi "$name-midi.abc" -o "$name.mid" &&
    [[ -s $out/$name.ps && -s $out/$name-1.png && -s $out/$name.mid ]]; then
    rm -f "$out/$name.log"
    echo "$name: $out/$name.ps $out/$name-1.png $out/$name.mid"
  else
    failed+=("$name")
    echo "render.sh: $name: FAILED" >&2
  fi
}

count=0
for tuning in "$here"/*/tuning.txt; do
  dir=$(dirname "$tuning")
  [[ -f $dir/tune.abp ]] || continue
  render "$(basename "$dir")" "$dir" "-ituning.txt -Ptune.abp" "-ituning.txt -Mtune.abp"
  count=$((count + 1))
done
render sagittal "$here/sagittal" "-E -Ptune.abp" "-i- -S1 -Mtune.abp"
count=$((count + 1))

# The 53-tone example and the examples of the makam, maqam and dastgah traditions use shipped
# tunings: tunings/ of the source tree, or share/tonvelt/tunings beside the installed
# share/doc/tonvelt/examples.
for tunings in "$here/../tunings" "$here/../../../tonvelt/tunings"; do
  if [[ -f $tunings/edo53.txt ]]; then
    tunings=$(cd "$tunings" && pwd)
    render edo53 "$here/edo53" "-i$tunings/edo53.txt -e -Ptune.abp" "-i$tunings/edo53.txt -Mtune.abp"
    for example in makam:turkish-aeu maqam:arabic-24 dastgah:persian-koron; do
      shipped=$tunings/${example#*:}.txt
      render "${example%%:*}" "$here/${example%%:*}" "-i$shipped -Ptune.abp" "-i$shipped -Mtune.abp"
    done
    count=$((count + 4))
    break
  fi
done

if ((${#failed[@]})); then
  echo "render.sh: ${#failed[@]} of $count examples failed: ${failed[*]}" >&2
  exit 1
fi
echo "render.sh: $count examples rendered into $out"
