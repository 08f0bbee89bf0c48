#!/usr/bin/env bash
# Runs every benchmark case of this folder (bench/*.sh) against one Release build of its own.
# Each case prints its figures and targets; the exit status is 1 when any case missed a target.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
bench_build
status=0
for case in "$here"/*.sh; do
  [ "$(basename "$case")" = run.sh ] && continue
  echo "== $(basename "$case" .sh)"
  bash "$case" || status=1
done
exit $status
