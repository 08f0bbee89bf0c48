#!/usr/bin/env bash
# brevolt in both modes against a sed that brackets every note letter (sed -E 's/[A-Ga-g]/[&5]/g') on
# the same file, sed in the C locale (LC_ALL=C: in a UTF-8 locale sed is several times slower). Two
# workloads of 20 MB: chord-heavy tunes, where a quarter of the tokens are chords of 2 to 6 notes
# with mixed lengths, and plain tunes (the melodies with a few chords of the bars below). Target:
# brevolt at most half of sed's CPU time in either mode on either workload (ratio of medians at most
# 0.50), with flat memory; and the memory of a held split_chords body of many short lines.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
bench_build
ensure_gnu_time
brevolt=$BENCH_BUILD/brevolt
runs=${BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Tunes: headers, and bodies with chords, accidentals, lengths, annotations and bar lines. The
# same bodies at 2 MB and 20 MB show whether memory stays flat.
make_tunes() {
  python3 - "$1" "$2" "$3" <<'PY'
import random, sys
bars = [
    "[CEG]2 [DFA]2 ^c2 _B,2 |", "G>A B/c/d [G,B,D]4 |", "[ceg]3/2 z/ =f2 (3efg [Ace]2 |",
    "\"Am\"A2 !trill!B2 [^F,A,^c]2 d'2 |", "[C2E2G2] [D2F2A2] e2 f2 :|", "c4- c2 [_E_G_B]2 ||",
]
keys = ["C", "G", "D", "F", "Bb", "Am", "Dmix"]
rng = random.Random(1)
notes = ["C", "D", "E", "F", "G", "A", "B", "c", "d", "e", "f", "g", "a", "b", "C,", "G,", "c'", "e'"]
accidentals = ["", "", "", "", "^", "_", "="]
lengths = ["", "", "2", "/2", "3/2", "4", "3"]

def note():
    return rng.choice(accidentals) + rng.choice(notes)

# A chord-heavy bar: eight tokens, two of them chords of 2 to 6 notes, one in three with notes of
# mixed lengths.
def chord_bar():
    tokens = []
    for k in range(8):
        if k % 4 == 1:
            size = rng.randint(2, 6)
            if rng.random() < 1 / 3:
                tokens.append("[" + "".join(note() + rng.choice(lengths) for _ in range(size)) + "]")
            else:
                tokens.append("[" + "".join(note() for _ in range(size)) + "]" + rng.choice(lengths))
        else:
            tokens.append(note() + rng.choice(lengths))
    return " ".join(tokens) + " |"

chordy = sys.argv[3] == "chords"
with open(sys.argv[1], "w") as f:
    size, tune, limit = 0, 0, int(sys.argv[2])
    while size < limit:
        tune += 1
        lines = ["X:%d" % tune, "T:Tune %d" % tune, "M:4/4", "L:1/8", "K:" + keys[tune % len(keys)]]
        for row in range(40):
            if chordy:
                lines.append(" ".join(chord_bar() for k in range(4)) + " % row")
            else:
                lines.append(" ".join(bars[(row + k) % len(bars)] for k in range(4)) + " % row")
        text = "\n".join(lines) + "\n\n"
        f.write(text)
        size += len(text)
PY
}
# The ratio a/b with two decimals (the parentheses keep mawk from reading ">" as a redirection).
share() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

# One workload: alternating runs of sed and both modes on 20 MB, and the peak memory on 2 MB.
workload() {
  local kind=$1
  make_tunes "$work/big.abc" 20000000 "$kind"
  make_tunes "$work/small.abc" 2000000 "$kind"
  echo "$kind tunes: $(wc -c <"$work/big.abc") bytes, $(wc -l <"$work/big.abc") lines"
  local s_wall=() s_cpu=() a_wall=() a_cpu=() a_rss=() b_wall=() b_cpu=() b_rss=() wall cpu kb
  for _ in $(seq "$runs"); do
    read -r wall cpu kb < <(LC_ALL=C measure "$work/big.abc" "$work/out.sed" sed -E 's/[A-Ga-g]/[&5]/g')
    s_wall+=("$wall") s_cpu+=("$cpu")
    read -r wall cpu kb < <(measure "$work/big.abc" "$work/out.sag" "$brevolt")
    a_wall+=("$wall") a_cpu+=("$cpu") a_rss+=("$kb")
    read -r wall cpu kb < <(measure "$work/big.abc" "$work/out.split" "$brevolt" split)
    b_wall+=("$wall") b_cpu+=("$cpu") b_rss+=("$kb")
  done
  local small_sag small_split
  read -r _ _ small_sag < <(measure "$work/small.abc" /dev/null "$brevolt")
  read -r _ _ small_split < <(measure "$work/small.abc" /dev/null "$brevolt" split)
  sed_wall=$(median "${s_wall[@]}")
  sed_cpu=$(median "${s_cpu[@]}")
  echo "sed (LC_ALL=C): median wall ${sed_wall} ms, CPU ${sed_cpu} ms"
  report "$kind" to_sagittal "$(median "${a_wall[@]}")" "$(median "${a_cpu[@]}")" "$(median "${a_rss[@]}")" "$small_sag"
  report "$kind" split_chords "$(median "${b_wall[@]}")" "$(median "${b_cpu[@]}")" "$(median "${b_rss[@]}")" "$small_split"
}

report() {
  local kind=$1 mode=$2 wall=$3 cpu=$4 rss=$5 small=$6
  check "$(share "$cpu" "$sed_cpu") <= 0.50 && $rss < 2 * $small + 1024"
  echo "brevolt $mode: median wall $wall ms, CPU $cpu ms; CPU ratio to sed $(share "$cpu" "$sed_cpu")," \
    "wall ratio $(share "$wall" "$sed_wall"); peak RSS $rss kB (2 MB input: $small kB): $VERDICT"
  summary "brevolt $mode, $kind tunes: brevolt/sed (LC_ALL=C) CPU ratio $(share "$cpu" "$sed_cpu") (target <= 0.50)," \
    "peak RSS $small kB (2 MB) -> $rss kB (20 MB)"
}

# split_chords holds a tune body whole before it writes it: one tune of 2,000,000 one-note lines (4 MB,
# under the 4 MiB a held body may take) against an empty input shows the memory a held line costs.
# Target: at most 24 bytes a line, its text (2 bytes) included.
held_lines() {
  local lines=2000000 empty full
  python3 -c "import sys; sys.stdout.write('X:1\nK:C\n' + 'C\n' * $lines)" >"$work/lines.abc"
  : >"$work/empty.abc"
  read -r _ _ empty < <(measure "$work/empty.abc" /dev/null "$brevolt" split)
  read -r _ _ full < <(measure "$work/lines.abc" /dev/null "$brevolt" split)
  local per_line
  per_line=$(awk -v a="$full" -v b="$empty" -v n="$lines" 'BEGIN {printf "%.1f", (a - b) * 1024 / n}')
  check "$per_line <= 24"
  echo "brevolt split_chords, one body of $lines one-note lines: peak RSS $full kB (empty input: $empty kB)," \
    "$per_line bytes a line: $VERDICT"
  summary "brevolt split_chords, a held body: $per_line bytes a line (target <= 24), peak RSS $full kB"
}

workload chords
workload plain
held_lines
exit $((BENCH_MISSED > 0))
