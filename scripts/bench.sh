#!/usr/bin/env bash
# Runs every benchmark program of the bench build (the build's own folders beside them,
# such as bench_*_autogen, are not programs). A benchmark that fails does not keep the
# others from running; the script then ends with an error naming it.
set -uo pipefail
build=${1:-build-bench}
export QT_QPA_PLATFORM=offscreen
shopt -s nullglob
failed=()
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || failed+=("$(basename "$b")")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
