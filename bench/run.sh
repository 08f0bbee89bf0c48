#!/usr/bin/env bash
# Runs every benchmark case of this folder (bench/*.sh) against one Release build of its own.
# Each case prints its figures and targets, then a summary gives the ratios against the peers and
# the peak memory of each case; the exit status is 1 when any case missed a target.
# BENCH_RUNS: alternating runs per case (default 5).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
bench_build
BENCH_SUMMARY=$(mktemp)
export BENCH_SUMMARY
trap 'rm -f "$BENCH_SUMMARY"' EXIT
status=0
for case in "$here"/*.sh; do
  [ "$(basename "$case")" = run.sh ] && continue
  echo "== $(basename "$case" .sh)"
  bash "$case" || status=1
done
echo "== summary (medians of alternating runs; ratios of CPU time)"
cat "$BENCH_SUMMARY"
[ $status = 0 ] && echo "all targets met" || echo "some targets MISSED"
exit $status
