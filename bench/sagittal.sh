#!/usr/bin/env bash
# Sagittal macro references for MIDI, snapped to the degrees of a 1200-degree scale (sagittalapprox:
# 72), in abp files of 25 000, 100 000 and 400 000 references (ten to a line, in every written order).
# Targets: 100 000 snapped notes in under one second of CPU time; the cost linear in the number of
# notes (400 000 notes cost at most 4.6 times what 100 000 cost); snapping at most doubles the cost of
# the same notes without it; peak memory flat. Runs of the configurations alternate.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
bench_build
ensure_gnu_time
tonvelt=$BENCH_BUILD/tonvelt
runs=${BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The 1200-degree scale, with and without snapping, and the abp files.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
symbols = ["/|\\", "\\!", "|)", "!)", "(|(", ")|(", "~|(", "/||\\", "\\!!/", "#", "b", "/X\\", "//|",
           ")||(", "~|\\", "|\\"]
forms = ["[{s}{n}5]", "[{n} {s}]", "[{s}{n}4]", "[{s} {n}]", "[{s}{n}6]"]
names = "".join("d%d\n" % i for i in range(1199))
with open(work + "/snap.txt", "w") as f:
    f.write("equaltemp: 1200\nsagittalapprox: 72\nmicrotonal: 1\n" + names)
with open(work + "/plain.txt", "w") as f:
    f.write("equaltemp: 1200\nmicrotonal: 1\n" + names)
for count in (25000, 100000, 400000):
    with open("%s/notes%d.abp" % (work, count), "w") as f:
        f.write("X:1\nT:Sagittal notes\nL:1/8\nK:C\n")
        line = []
        for i in range(count):
            line.append(forms[i % 5].format(s=symbols[(i * 7) % len(symbols)], n="CDEFGAB"[(i * 3) % 7]))
            if len(line) == 10:
                f.write(" ".join(line) + " |\n")
                line = []
PY

: >"$work/empty.abp"

# Every reference must have become a note.
"$tonvelt" -i"$work/snap.txt" -S1 -M"$work/notes25000.abp" >"$work/check.abc" 2>/dev/null
left=$(grep -c '\[' "$work/check.abc" || true)
notes=$(grep -o '[_^=][0-9/]*[A-Ga-g]' "$work/check.abc" | wc -l)
if [ "$left" != 0 ] || [ "$notes" -lt 25000 ]; then
  echo "check: $left references left, $notes notes written: FAILED"
  exit 1
fi
echo "check: 25 000 references became $notes notes"

# Alternating runs of every configuration; the medians of CPU time (user + system) and peak memory.
configs=("snap.txt notes25000.abp" "snap.txt notes100000.abp" "snap.txt notes400000.abp"
  "plain.txt notes100000.abp" "snap.txt empty.abp")
declare -A cpus rsss
for _ in $(seq "$runs"); do
  for config in "${configs[@]}"; do
    read -r tuning abp <<<"$config"
    read -r _ cpu kb < <(measure /dev/null /dev/null "$tonvelt" -i"$work/$tuning" -S1 -M"$work/$abp" 2>/dev/null)
    cpus[$config]+=" $cpu"
    rsss[$config]+=" $kb"
  done
done
cpu_of() { median ${cpus["$1 $2"]}; }
rss_of() { median ${rsss["$1 $2"]}; }
c25=$(cpu_of snap.txt notes25000.abp)
c100=$(cpu_of snap.txt notes100000.abp)
c400=$(cpu_of snap.txt notes400000.abp)
p100=$(cpu_of plain.txt notes100000.abp)
base=$(cpu_of snap.txt empty.abp)
r25=$(rss_of snap.txt notes25000.abp)
r400=$(rss_of snap.txt notes400000.abp)
echo "CPU ms, medians of $runs runs: 25 000 notes $c25, 100 000 notes $c100, 400 000 notes $c400;"
echo "  100 000 notes without snapping $p100; definitions alone $base"
check "$c100 < 1000"
echo "100 000 snapped notes: $c100 ms CPU (target < 1000 ms): $VERDICT"
check "$(ratio "$c400" "$c100") <= 4.6"
echo "400 000 / 100 000 notes: $(ratio "$c400" "$c100")x (linear: 4, target <= 4.6): $VERDICT"
check "$(ratio "$c100" "$p100") <= 2"
echo "with / without snapping, 100 000 notes: $(ratio "$c100" "$p100")x (target <= 2): $VERDICT"
check "$r400 - $r25 <= 512"
echo "peak RSS: 25 000 notes $r25 kB, 400 000 notes $r400 kB (flat): $VERDICT"
summary "Sagittal snapping: 100 000 notes $c100 ms CPU (target < 1000), 400k/100k $(ratio "$c400" "$c100")x," \
  "with/without snapping $(ratio "$c100" "$p100")x, peak RSS $r25 kB -> $r400 kB"
[ "$BENCH_MISSED" = 0 ]
