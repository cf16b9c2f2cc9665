#!/usr/bin/env bash
# make test once the build is done: every test of BUILD_DIR, then the fuzz smoke.
# The fuzz targets (a second build, with clang) are built beside the tests at the lowest
# priority: the tests that play sound in real time, wait on the emulated drive or start programs
# leave the processors partly idle, and the fuzz build takes only what they leave.
# Usage: test.sh BUILD_DIR JOBS
set -euo pipefail
build=$1 jobs=$2
log=$(mktemp)
set -m # the build runs in a process group of its own, so that it can be stopped as a whole
nice -n 19 bash scripts/fuzz.sh build >"$log" 2>&1 &
fuzz=$!
set +m
trap 'kill -- -"$fuzz" 2>/dev/null || true; rm -f "$log"' EXIT
(cd "$build" && ctest -j "$jobs" --output-on-failure --timeout 600)
if ! wait "$fuzz"; then
  cat "$log"
  echo "fuzz: the build failed"
  exit 1
fi
tail -n 1 "$log"
bash scripts/fuzz.sh smoke
