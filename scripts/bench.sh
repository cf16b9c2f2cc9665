#!/usr/bin/env bash
# Runs every benchmark program of the bench build (the build's own folders beside them,
# such as bench_*_autogen, are not programs). A benchmark that fails (an error, a check of
# its result that fails, a crash) does not keep the others from running; the script then
# ends with an error naming it.
#
# The programs work in a folder of the run's own, in memory (/dev/shm) when it has room, so
# that no benchmark waits for the disk writes of another or of other processes; the folder
# goes when the script ends, however it ends.
set -uo pipefail
build=${1:-build-bench}
export QT_QPA_PLATFORM=offscreen

# The largest program needs about 2.5 GB of work space at a time.
base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt $((4 * 1024 * 1024)) ]; then
  base=/dev/shm
fi
work=$(mktemp -d "$base/tarnwick-bench.XXXXXX") || exit 1
child=
cleanup() {
  if [ -n "$child" ]; then
    kill -TERM "$child" 2>/dev/null
    wait "$child" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
export TMPDIR=$work
# Qt makes its runtime folder (sockets and the like) in the temporary folder when none is set.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

shopt -s nullglob
failed=()
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "== $name"
  start=$SECONDS
  # In the background and waited for, so that a signal to the script is handled at once.
  "$b" &
  child=$!
  wait "$child"
  status=$?
  child=
  echo "-- $name: exit $status after $((SECONDS - start)) s"
  [ "$status" -eq 0 ] || failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
