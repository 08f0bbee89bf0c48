#!/usr/bin/env bash
# Directive lines of an abp file: every one is followed by a new scale preparation. On a scale of
# 1199 degrees read from a Scala file, rotated by key: and with a FOR_MIDI block replayed each time,
# 200000 directive lines against the same file with plain comment lines in their place.
# Target: the directives cost at most twice the CPU time of the plain file (nothing is rebuilt
# while its settings stay the same).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
bench_build
ensure_gnu_time
tonvelt=$BENCH_BUILD/tonvelt
runs=${BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

perl -e 'print "! big.scl\n1199 steps\n1199\n"; printf "%.6f\n", $_ * 1200 / 1199 for 1 .. 1199' >"$work/big.scl"
perl -e 'print "inputscl: big.scl\nkey: 7\nalias: 0\nrange: -10 10\nFOR_MIDI: BEGIN\nkey: 7\nFOR_MIDI: END\n";
         print "n$_\n" for 0 .. 1198' >"$work/tuning.txt"
perl -e 'print "X:1\nK:C\n"; print "%%tonvelt: transp: 0\n[n1] [n2] [n3]\n" for 1 .. 200000' >"$work/directives.abp"
perl -e 'print "X:1\nK:C\n"; print "% a plain comment line\n[n1] [n2] [n3]\n" for 1 .. 200000' >"$work/plain.abp"

cd "$work"
d_cpu=() p_cpu=()
for _ in $(seq "$runs"); do
  cpu=$(measure_cpu /dev/null "$work/out.d" "$tonvelt" -ituning.txt -Mdirectives.abp)
  d_cpu+=("$cpu")
  cpu=$(measure_cpu /dev/null "$work/out.p" "$tonvelt" -ituning.txt -Mplain.abp)
  p_cpu+=("$cpu")
done
dc=$(median "${d_cpu[@]}") pc=$(median "${p_cpu[@]}")
echo "medians of $runs alternating runs (CPU ms): 200000 directives $dc (${d_cpu[*]}), plain $pc (${p_cpu[*]})"
check "$dc <= 2 * $pc"
echo "directive file / plain file: $(ratio "$dc" "$pc") (target <= 2): $VERDICT"
[ "$BENCH_MISSED" = 0 ]
