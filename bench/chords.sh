#!/usr/bin/env bash
# Chord-heavy MIDI output: tonvelt -M on 20 MB of tunes in four voices whose bars are chords of 2 to
# 4 references in 31 equal steps, where almost every chord needs more than one bend and gets chord
# channels or, in a voice with tied chords, is taken apart into overlays, against the same run with splitchords: 0 (chords written as they stand, as tonvelt
# wrote them before it gave chords channels of their own). Peak memory on 2 MB and 20 MB files.
# Targets: at most twice the CPU time of the run without chord channels; peak RSS flat.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
bench_build
ensure_gnu_time
tonvelt=$BENCH_BUILD/tonvelt
runs=${BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

perl -e 'print "equaltemp: 31\nrange: -31 93\n";
         my @l = qw(C D E F G A B); my @s = (0, 5, 10, 13, 18, 23, 28);
         my %n; for my $k (0 .. 6) { push @{$n{$s[$k]}}, $l[$k]; push @{$n{($s[$k] + 2) % 31}}, "$l[$k]#";
                                      push @{$n{($s[$k] + 29) % 31}}, "$l[$k]b" }
         for my $d (0 .. 30) { print join(" ", $d, @{$n{$d} || ["x$d"]}), "\n" }' >"$work/tuning.txt"
perl "$here/lib/gen_chords.pl" 2000000 2 >"$work/small.abp"
perl "$here/lib/gen_chords.pl" 20000000 3 >"$work/big.abp"
echo "20 MB file: $(wc -c <"$work/big.abp") bytes, $(grep -o '\[\[' "$work/big.abp" | wc -l) chords"

# What chord handling adds is chord channel directives (lines and inline fields) and, in voices with
# tied chords, bars written as overlays: line for line, the outputs differ only there.
"$tonvelt" -i"$work/tuning.txt" -M"$work/small.abp" -o"$work/with.abc" 2>"$work/warning.txt"
"$tonvelt" -i"$work/tuning.txt" -M"$work/small.abp" -o"$work/without.abc" "splitchords: 0" 2>/dev/null
fields=$(grep -o 'makechordchannels [0-9]*' "$work/with.abc" | wc -l)
overlays=$(grep -c '&' "$work/with.abc" || true)
grep -v '^%%MIDI makechordchannels' "$work/with.abc" | sed 's/\[I:MIDI=makechordchannels [0-9]*\]//g' >"$work/bare.abc"
if ! awk 'NR == FNR { line[FNR] = $0; n = FNR; next }
          index(line[FNR], "&") == 0 && line[FNR] != $0 { bad = 1 }
          END { exit bad || FNR != n }' "$work/bare.abc" "$work/without.abc"; then
  echo "check: the outputs differ beyond the chord channel directives and the bars written as overlays"
  exit 1
fi
echo "check (2 MB): $fields chord channel directives, $overlays lines with overlays, the rest identical;" \
  "$(grep -c 'notes off' "$work/warning.txt" || true) chords warned of"

# The same tunes without ties: every chord of two bends is served by chord channels alone.
sed 's/\]\([0-9/]*\)- /]\1 /g' "$work/big.abp" >"$work/untied.abp"

t_cpu=() p_cpu=() u_cpu=() t_rss=() small_rss=()
for _ in $(seq "$runs"); do
  read -r _ cpu kb < <(measure /dev/null /dev/null "$tonvelt" -i"$work/tuning.txt" -M"$work/big.abp" -o"$work/out.abc")
  t_cpu+=("$cpu") t_rss+=("$kb")
  read -r _ cpu _ < <(measure /dev/null /dev/null "$tonvelt" -i"$work/tuning.txt" -M"$work/big.abp" -o"$work/out.abc" "splitchords: 0")
  p_cpu+=("$cpu")
  read -r _ cpu _ < <(measure /dev/null /dev/null "$tonvelt" -i"$work/tuning.txt" -M"$work/untied.abp" -o"$work/out.abc")
  u_cpu+=("$cpu")
  read -r _ _ kb < <(measure /dev/null /dev/null "$tonvelt" -i"$work/tuning.txt" -M"$work/small.abp" -o"$work/out.abc")
  small_rss+=("$kb")
done
tc=$(median "${t_cpu[@]}") pc=$(median "${p_cpu[@]}") uc=$(median "${u_cpu[@]}")
rss_big=$(median "${t_rss[@]}") rss_small=$(median "${small_rss[@]}")
echo "chord channels: medians of $runs alternating runs (CPU ms):"
echo "  tonvelt -M, 20 MB:                   $tc   (${t_cpu[*]})"
echo "  tonvelt -M splitchords: 0, 20 MB:    $pc   (${p_cpu[*]})"
echo "  tonvelt -M, 20 MB without ties:      $uc   (${u_cpu[*]}): $(ratio "$uc" "$pc") of the CPU time (chord channels alone)"
check "$(ratio "$tc" "$pc") <= 2.0"
echo "  with/without chord channels: $(ratio "$tc" "$pc") of the CPU time (target <= 2.0): $VERDICT"
check "$rss_big - $rss_small <= 512"
echo "  peak RSS: 2 MB file $rss_small kB, 20 MB file $rss_big kB (target: flat): $VERDICT"
summary "chord channels: tonvelt -M with/without them CPU ratio $(ratio "$tc" "$pc") (target <= 2.0)," \
  "peak RSS $rss_small kB (2 MB) -> $rss_big kB (20 MB)"
[ "$BENCH_MISSED" = 0 ]
