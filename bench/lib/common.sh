# Shared helpers of the benchmark cases (sourced, not run).
# BENCH_BUILD: the Release build folder the cases use (default: build-bench at the repository root).

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BENCH_BUILD=${BENCH_BUILD:-$BENCH_ROOT/build-bench}
export BENCH_BUILD

# Builds the programs in Release into BENCH_BUILD, once per driver run (warnings are the test
# build's business, not a reason to measure nothing).
bench_build() {
  if [ "${BENCH_BUILT:-}" = "$BENCH_BUILD" ]; then
    pin_cpu
    return
  fi
  local log
  log=$(mktemp)
  if ! { cmake -S "$BENCH_ROOT" -B "$BENCH_BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DTONVELT_WERROR=OFF && cmake --build "$BENCH_BUILD" -j2 --target tonvelt brevolt; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  export BENCH_BUILT=$BENCH_BUILD
  pin_cpu
}

# Makes sure GNU time is there for the peak memory figures (Debian package "time").
ensure_gnu_time() {
  if [ -x /usr/bin/time ]; then return; fi
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
  else
    echo "bench: /usr/bin/time is missing (install the Debian package \"time\")" >&2
    return 1
  fi
}

# The CPU every timed run is pinned to: BENCH_CPU, by default the last one ("none": no pinning).
# A program and its peer, run in turn, then share one CPU, and other work on the machine slows both
# alike; unpinned, the two may settle on different CPUs, one of them busier than the other.
if [ -z "${BENCH_CPU:-}" ]; then
  if command -v taskset >/dev/null; then BENCH_CPU=$(($(nproc) - 1)); else BENCH_CPU=none; fi
fi
export BENCH_CPU

# Pins the shell of the case to BENCH_CPU once the build is done: the programs it starts inherit the
# CPU, and no timed run pays for an extra program that would pin it.
pin_cpu() {
  if [ "$BENCH_CPU" != none ]; then taskset -p -c "$BENCH_CPU" $$ >/dev/null; fi
}

# Runs a command with stdin from $1, stdout to $2 and stderr to /dev/null; prints "<wall ms> <CPU ms> <peak RSS kB>", the
# CPU time being user plus system time (steadier than the wall time on a busy machine).
measure() {
  local input=$1 output=$2
  shift 2
  local log start end
  log=$(mktemp)
  start=$(date +%s%N)
  /usr/bin/time -v -o "$log" "$@" <"$input" >"$output" 2>/dev/null
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(awk -F': ' '/User time|System time/ {cpu += $2}
    /Maximum resident set size/ {rss = $2} END {printf "%d %d", cpu * 1000 + 0.5, rss}' "$log")"
  rm -f "$log"
}

# The CPU time, in ms, of the children of the shell, from what its "times" wrote into the file $1.
children_cpu_ms() {
  awk 'NR == 2 {
    n = split($0, t, " ")
    for (k = 1; k <= n; k++) {split(t[k], p, "m"); sub("s", "", p[2]); ms += (p[1] * 60 + p[2]) * 1000}
    printf "%d", ms + 0.5
  }' "$1"
}

# Like measure, for the CPU time alone ("<CPU ms>"), to the millisecond: GNU time counts it in steps
# of 10 ms, too coarse for runs of a few tens of ms. The command runs straight from the shell, whose
# "times" before and after it (nothing else runs in between) give its CPU time.
measure_cpu() {
  local input=$1 output=$2
  shift 2
  local before after
  before=$(mktemp)
  after=$(mktemp)
  times >"$before"
  "$@" <"$input" >"$output" 2>/dev/null
  times >"$after"
  echo "$(($(children_cpu_ms "$after") - $(children_cpu_ms "$before")))"
  rm -f "$before" "$after"
}

# Prints the median of its numeric arguments.
median() {
  printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# Prints a ratio a/b with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

# Sets VERDICT to "ok" or "MISSED" for a condition given as an awk expression, and counts misses.
BENCH_MISSED=0
check() {
  if awk "BEGIN {exit !($1)}"; then
    VERDICT=ok
  else
    VERDICT=MISSED
    BENCH_MISSED=$((BENCH_MISSED + 1))
  fi
}

# Adds a line to the summary that bench/run.sh prints after all cases (nothing when run alone).
summary() {
  if [ -n "${BENCH_SUMMARY:-}" ]; then echo "$*" >>"$BENCH_SUMMARY"; fi
}
