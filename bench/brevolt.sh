#!/usr/bin/env bash
# brevolt on 20 MB of tune bodies with chords, in both modes, against a sed that brackets every
# note letter. Prints the median times of alternating runs, their ratios to sed and peak memory.
# Usage: bench/brevolt.sh [build-dir]   (a Release build gives the meaningful figures)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${BUILD:-$here/../build}}"
brevolt="$build/brevolt"
runs="${RUNS:-5}"
[ -x "$brevolt" ] || { echo "brevolt.sh: no $brevolt (build first)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Twenty megabytes of tunes: headers, bodies with chords, accidentals, lengths and bar lines.
python3 - "$work/tunes.abc" <<'PY'
import sys
bars = [
    "[CEG]2 [DFA]2 ^c2 _B,2 |", "G>A B/c/d [G,B,D]4 |", "[ceg]3/2 z/ =f2 (3efg [Ace]2 |",
    "\"Am\"A2 !trill!B2 [^F,A,^c]2 d'2 |", "[C2E2G2] [D2F2A2] e2 f2 :|", "c4- c2 [_E_G_B]2 ||",
]
with open(sys.argv[1], "w") as f:
    size, tune = 0, 0
    while size < 20 * 1000 * 1000:
        tune += 1
        lines = ["X:%d" % tune, "T:Tune %d" % tune, "M:4/4", "L:1/8", "K:C"]
        for row in range(40):
            lines.append(" ".join(bars[(row + k) % len(bars)] for k in range(4)) + " % row")
        text = "\n".join(lines) + "\n\n"
        f.write(text)
        size += len(text)
PY

# Runs a command once; prints elapsed seconds and peak resident kilobytes.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" <"$work/tunes.abc" >"$work/out" 2>/dev/null
  cat "$work/time"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: >"$work/sed" ; : >"$work/sag" ; : >"$work/split"
for _ in $(seq "$runs"); do
  measure sed -E 's/[A-Ga-g]/[&5]/g' >>"$work/sed"
  measure "$brevolt" >>"$work/sag"
  measure "$brevolt" split >>"$work/split"
done
sed_t=$(cut -d' ' -f1 "$work/sed" | median)
for mode in sag split; do
  t=$(cut -d' ' -f1 "$work/$mode" | median)
  rss=$(cut -d' ' -f2 "$work/$mode" | sort -n | tail -1)
  ratio=$(awk -v a="$t" -v b="$sed_t" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
  echo "brevolt $mode: median ${t}s, sed ${sed_t}s, ratio $ratio (at most 1.00 wanted), peak RSS ${rss} kB"
done
