#!/usr/bin/env bash
# The installed toolkit: `cmake --install` into a temporary prefix that nobody may then
# write. Each program, started offscreen through its launcher, writes only into a
# temporary $XDG_DATA_HOME and finds its shipped data in the install folder; the main
# window's copy of the tests, put beside the programs, starts the other two from there.
# Usage: install-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  chmod -R u+w "$work"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
lib=$prefix/lib/mp3tarnwickburn
cmake --install "$build" --prefix "$prefix" >/dev/null
cp "$build/tests/test_mainwindow" "$lib/"
for p in MP3TarnwickBurn kelbrun SolvaneX; do
  [ "$(readlink -f "$prefix/bin/$p")" = "$lib/$p" ] || fail "launcher $p does not lead to $lib/$p"
done
for f in eqdata.ini asw.html tarnwick.mp3 CDLabel.ini "Templates/DuvazIzir Full Coverage.cdt"; do
  [ -f "$lib/$f" ] || fail "$f is not installed"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix"/share/applications/*.desktop || fail "desktop entries"
fi

mkdir -p "$work/home" "$work/config" "$work/cache" "$work/runtime" "$work/data" "$work/discs" "$work/cwd"
chmod 700 "$work/runtime"
chmod -R a-w "$prefix" "$work/cwd"
before=$(find "$prefix" -printf '%p %s %T@ %m\n' | sort)
export QT_QPA_PLATFORM=offscreen HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data
export PULSE_SERVER=unix:$work/no-sound-server TARNWICK_EMULATED_DRIVES=standard=$work/discs/blank.disc
unset TARNWICK_APP_DIR
own=$work/data/MP3TarnwickBurn
cd "$work/cwd"

wait_for() { # seconds, test command...
  local n=$(($1 * 10)); shift
  while [ $n -gt 0 ]; do "$@" && return 0; sleep 0.1; n=$((n - 1)); done
  return 1
}
running() { kill -0 "$1" 2>/dev/null; }
stop() { # pid name [code accepted besides 0]
  kill -TERM "$1"
  local code=0
  wait "$1" || code=$?
  [ $code -eq 0 ] || [ $code -eq "${3:-0}" ] || fail "$2 ended with $code"
}

"$prefix/bin/MP3TarnwickBurn" >"$work/main.log" 2>&1 & main=$!; pids+=($main)
"$prefix/bin/kelbrun" >"$work/kelbrun.log" 2>&1 & kelbrun=$!; pids+=($kelbrun)
"$prefix/bin/SolvaneX" >"$work/solvanex.log" 2>&1 & solvanex=$!; pids+=($solvanex)
# The main program's first run plays the shipped theme track, then marks itself started.
wait_for 60 test -e "$own/License.txt" || { cat "$work/main.log" >&2; fail "no License.txt in $own"; }
for p in $main $kelbrun $solvanex; do running $p || fail "a program ended early (pid $p)"; done
# The main program saves and ends at a session's end; the others simply end.
stop $main MP3TarnwickBurn
stop $kelbrun kelbrun 143
stop $solvanex SolvaneX 143
for f in globalhex.gex digitalhold.zrc CDDrives.ord License.txt; do
  [ -s "$own/$f" ] || fail "$f is not in $own"
done
grep -q "$lib/tarnwick.mp3" "$own/digitalhold.zrc" || fail "the theme track was not taken from $lib"

# The test program keeps its test settings below its own home.
TARNWICK_INSTALL_TEST=$work XDG_DATA_HOME=$work/data2 HOME=$work/data2 "$lib/test_mainwindow" \
  --gtest_filter='Installed.*' --gtest_brief=1 >"$work/launch.log" 2>&1 ||
  { cat "$work/launch.log" >&2; fail "the main window's launch"; }
grep -q "PASSED.* 2 tests" "$work/launch.log" || { cat "$work/launch.log" >&2; fail "the installed tests did not run"; }
grep -q SKIPPED "$work/launch.log" && fail "launch test was skipped"

after=$(find "$prefix" -printf '%p %s %T@ %m\n' | sort)
[ "$before" = "$after" ] || { diff <(echo "$before") <(echo "$after") >&2; fail "the install folder changed"; }
[ -z "$(find "$work/home" "$work/cwd" -mindepth 1)" ] || { find "$work/home" "$work/cwd" >&2; fail "files were written to the home or working folder"; }
echo "install test passed"
