#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each one for a while from its seed corpus, two at a time. Prints, per target, the runs, the
# coverage reached and the time taken; the exit status is 1 when any target found a crash, a hang,
# a leak or a sanitizer report (the input that shows it is kept under the artifacts folder).
# Usage: fuzz/run.sh [seconds per target, default 30] [target ...]
# FUZZ_BUILD: build folder (default build-fuzz); FUZZ_CORPUS: folder that keeps the grown corpora
# between runs (default: a temporary one); FUZZ_JOBS: targets run at once (default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-2}
seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/fuzz/fuzz_*.cc; do
    name=$(basename "$src" .cc)
    targets+=("${name#fuzz_}")
  done
fi

cmake -S "$root" -B "$build" -DTONVELT_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]/#/fuzz_}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpora=${FUZZ_CORPUS:-$work/corpus}
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

# The dictionary of a target: the keywords and names its input is made of.
dictionary() {
  case $1 in
    options) cat "$root/fuzz/options.dict" ;;
    preprocess) cat "$root/fuzz/options.dict" "$root/fuzz/sagittal.dict" ;;
    sagpitch | sagtext) cat "$root/fuzz/sagittal.dict" ;;
  esac
}

# The longest input of a target: lines of 100,000 characters, and tunings, ranges and abp files
# large enough to make a loop without end show; a Sagittal pitch is read from 127 characters only.
max_len() {
  case $1 in
    sagpitch) echo 4096 ;;
    *) echo 100000 ;;
  esac
}

# Runs one target; its log is $work/<target>.log and its exit status $work/<target>.status.
fuzz_one() {
  local t=$1 dict=()
  mkdir -p "$corpora/$t" "$artifacts/$t"
  dictionary "$t" >"$work/$t.dict"
  [ -s "$work/$t.dict" ] && dict=(-dict="$work/$t.dict")
  local status=0
  # stderr of the program (its messages) is closed; libFuzzer and the sanitizers still report.
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=20 \
    -rss_limit_mb=2560 -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$artifacts/$t/" "${dict[@]}" \
    "$corpora/$t" "$root/fuzz/corpus/$t" >"$work/$t.log" 2>&1 || status=$?
  echo "$status" >"$work/$t.status"
}

running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait

failed=0
printf '%-12s %10s %8s %8s %8s %6s  %s\n' target runs cov ft corpus secs result
for t in "${targets[@]}"; do
  log=$work/$t.log
  runs=$(awk '/stat::number_of_executed_units:/ {print $2}' "$log")
  secs=$(awk '/^Done [0-9]+ runs in/ {print $5}' "$log")
  read -r cov ft corp < <(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 |
    sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 \2 \3/') || true
  if [ "$(cat "$work/$t.status")" = 0 ]; then
    result=ok
  else
    result="FAILED (inputs kept in $artifacts/$t)"
    failed=1
  fi
  printf '%-12s %10s %8s %8s %8s %6s  %s\n' "$t" "${runs:--}" "${cov:--}" "${ft:--}" "${corp:--}" "${secs:--}" "$result"
  if [ "$result" != ok ]; then
    grep -E 'ERROR|SUMMARY|Test unit written|==[0-9]+==' "$log" | head -20 | sed 's/^/    /'
  fi
done
exit $failed
