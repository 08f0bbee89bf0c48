#!/usr/bin/env bash
# abp preprocessing: tonvelt against an equivalent one-pass perl substitution with a hash of the same
# table of about 4000 definitions, perl in the C locale (LC_ALL=C), on a 20 MB abp file; peak memory
# on 2 MB and 20 MB files. The same again with Sagittal references: one reference in four a Sagittal
# pitch, which tonvelt (-S2) tempers for MIDI and perl leaves as it stands. And the macro references
# for PostScript, where the accidental pass follows every line (showacc: changes).
# Targets: tonvelt at most a tenth of perl's CPU time on either file; peak RSS under 16 MB and flat.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
bench_build
ensure_gnu_time
tonvelt=$BENCH_BUILD/tonvelt
runs=${BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tuning: 100 equal steps, ten names per degree, 400 degrees give 4000 definitions. The table is
# read back from the definitions tonvelt writes, so that perl gets exactly the same one.
perl -e 'print "equaltemp: 100\nalias: all\nrange: -200 199\n";
         for $d (0 .. 99) { print join(" ", map { "$_$d" } "a" .. "j"), "\n" }' >"$work/tuning.txt"
"$tonvelt" -i"$work/tuning.txt" >"$work/defs.abc" 2>/dev/null
perl -ne 'print "$1\t$2\n" if /^#define \[(.*?)\] (.*)$/' "$work/defs.abc" >"$work/table.tsv"
entries=$(wc -l <"$work/table.tsv")

perl "$here/lib/gen_abp.pl" "$work/table.tsv" 300000 1 >"$work/sample.abp"
perl "$here/lib/gen_abp.pl" "$work/table.tsv" 2000000 2 >"$work/small.abp"
perl "$here/lib/gen_abp.pl" "$work/table.tsv" 20000000 3 >"$work/big.abp"
perl "$here/lib/gen_abp.pl" "$work/table.tsv" 2000000 2 1 >"$work/small-sag.abp"
perl "$here/lib/gen_abp.pl" "$work/table.tsv" 20000000 3 1 >"$work/big-sag.abp"
refs=$(grep -o '\[[^]]*\]' "$work/big.abp" | wc -l)
unknown=$(grep -o '\[zz[0-9]*\]' "$work/big.abp" | wc -l)
echo "table: $entries definitions; 20 MB file: $(wc -c <"$work/big.abp") bytes, $refs references ($unknown unknown)"

# Only the preprocessed text follows the three head lines that preprocess writes.
preprocessed() { awk 'body {print} /^# File preprocessed by tonvelt/ {skip = 2} skip && !--skip {body = 1}' "$1"; }

# Both must give the same text.
"$tonvelt" -i"$work/tuning.txt" -M"$work/sample.abp" >"$work/sample.tonvelt" 2>/dev/null
LC_ALL=C perl "$here/lib/subst.pl" "$work/table.tsv" <"$work/sample.abp" >"$work/sample.perl"
preprocessed "$work/sample.tonvelt" >"$work/sample.body"
if [ -s "$work/sample.perl" ] && cmp -s "$work/sample.body" "$work/sample.perl"; then
  echo "sample check ($(wc -c <"$work/sample.abp") bytes): outputs identical"
else
  echo "sample check: outputs DIFFER"
  diff "$work/sample.body" "$work/sample.perl" | head -5
  exit 1
fi

# For PostScript with showacc: every the accidental pass follows the text and changes nothing.
"$tonvelt" -i"$work/tuning.txt" "showacc: every" -P"$work/sample.abp" >"$work/sample-ps.tonvelt" 2>/dev/null
preprocessed "$work/sample-ps.tonvelt" >"$work/sample-ps.body"
if cmp -s "$work/sample-ps.body" "$work/sample.perl"; then
  echo "sample check for PostScript (showacc: every): outputs identical"
else
  echo "sample check for PostScript: outputs DIFFER"
  diff "$work/sample-ps.body" "$work/sample.perl" | head -5
  exit 1
fi

# Alternating runs on a 20 MB file (big$1.abp, small$1.abp for the memory), tonvelt for the target
# MODE (-M or -P) with the switches that follow.
compare() {
  local variant=$1 label=$2 mode=$3
  shift 3
  local t_wall=() t_cpu=() t_rss=() p_wall=() p_cpu=() p_rss=() small_rss=() wall cpu kb
  for _ in $(seq "$runs"); do
    read -r wall cpu kb < <(measure /dev/null "$work/out.tonvelt" "$tonvelt" "$@" -i"$work/tuning.txt" "$mode$work/big$variant.abp")
    t_wall+=("$wall") t_cpu+=("$cpu") t_rss+=("$kb")
    read -r wall cpu kb < <(LC_ALL=C measure "$work/big$variant.abp" "$work/out.perl" perl "$here/lib/subst.pl" "$work/table.tsv")
    p_wall+=("$wall") p_cpu+=("$cpu") p_rss+=("$kb")
    read -r _ _ kb < <(measure /dev/null "$work/out.small" "$tonvelt" "$@" -i"$work/tuning.txt" "$mode$work/small$variant.abp")
    small_rss+=("$kb")
  done
  local tw tc pw pc rss_big rss_small
  tw=$(median "${t_wall[@]}") tc=$(median "${t_cpu[@]}") pw=$(median "${p_wall[@]}") pc=$(median "${p_cpu[@]}")
  rss_big=$(median "${t_rss[@]}") rss_small=$(median "${small_rss[@]}")
  echo "$label: medians of $runs alternating runs (wall ms / CPU ms):"
  echo "  tonvelt 20 MB: $tw / $tc   (wall: ${t_wall[*]})"
  echo "  perl    20 MB: $pw / $pc   (wall: ${p_wall[*]}), peak RSS $(median "${p_rss[@]}") kB"
  check "$(ratio "$tc" "$pc") <= 0.10"
  echo "  tonvelt/perl: $(ratio "$tc" "$pc") of the CPU time, $(ratio "$tw" "$pw") of the wall time (target <= 0.10): $VERDICT"
  check "$rss_big < 16384 && $rss_small < 16384 && $rss_big - $rss_small <= 512"
  echo "  tonvelt peak RSS: 2 MB file $rss_small kB, 20 MB file $rss_big kB (target < 16384 kB, flat): $VERDICT"
  summary "preprocessor, $label: tonvelt/perl (LC_ALL=C) CPU ratio $(ratio "$tc" "$pc") (target <= 0.10)," \
    "peak RSS $rss_small kB (2 MB) -> $rss_big kB (20 MB)"
}

compare "" "macro references" -M
compare -sag "with Sagittal references (-S2)" -M -S2
compare "" "for PostScript, the accidental pass writing a sign only where the pitch changes" -P "showacc: changes"
[ "$BENCH_MISSED" = 0 ]
