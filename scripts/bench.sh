#!/usr/bin/env bash
# Runs every benchmark program of the bench build.
set -euo pipefail
build=${1:-build-bench}
export QT_QPA_PLATFORM=offscreen
shopt -s nullglob
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
