#!/usr/bin/env bash
# The installed toolkit, in the three kinds of install folder:
# - a temporary prefix that nobody may then write: each program, started offscreen through
#   its launcher, writes only into a temporary $XDG_DATA_HOME and finds its shipped data in
#   the install folder; the main window's copy of the tests, put beside the programs, starts
#   the other two from there;
# - a prefix of the user's that stays writable: the install folder is the program folder,
#   and the programs add to it only the files a program folder holds;
# - a system install below /usr (in a private mount namespace, over a private /usr/local),
#   run by the super-user: nothing is written there.
# Usage: install-test.sh BUILD_DIR
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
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
listing() { find "$@" -printf '%p %s %T@ %m\n' | sort; }

# A fresh user: home, settings, data and working folder of their own below WORK/NAME.
new_user() { # work name
  local u=$1/$2
  mkdir -p "$u/home" "$u/config" "$u/cache" "$u/runtime" "$u/data" "$u/cwd"
  chmod 700 "$u/runtime"
  export HOME=$u/home XDG_CONFIG_HOME=$u/config XDG_CACHE_HOME=$u/cache XDG_RUNTIME_DIR=$u/runtime
  export XDG_DATA_HOME=$u/data
  cd "$u/cwd"
}

# Starts the three programs of PREFIX until the main one has run once (it plays the shipped
# theme track, then marks itself started), then ends them. OWN is where they are to write.
run_programs() { # prefix own
  local main kelbrun solvanex
  "$1/bin/MP3TarnwickBurn" >"$work/main.log" 2>&1 & main=$!; pids+=($main)
  "$1/bin/kelbrun" >"$work/kelbrun.log" 2>&1 & kelbrun=$!; pids+=($kelbrun)
  "$1/bin/SolvaneX" >"$work/solvanex.log" 2>&1 & solvanex=$!; pids+=($solvanex)
  wait_for 60 test -e "$2/License.txt" || { cat "$work/main.log" >&2; fail "no License.txt in $2"; }
  for p in $main $kelbrun $solvanex; do running $p || fail "a program ended early (pid $p)"; done
  # The main program saves and ends at a session's end; the others simply end.
  stop $main MP3TarnwickBurn
  stop $kelbrun kelbrun 143
  stop $solvanex SolvaneX 143
  for f in globalhex.gex digitalhold.zrc CDDrives.ord License.txt; do
    [ -s "$2/$f" ] || fail "$f is not in $2"
  done
}

export QT_QPA_PLATFORM=offscreen
unset TARNWICK_APP_DIR

# The third kind, run by the first in a mount namespace of its own where it is the
# super-user: /usr/local is an empty private folder there.
if [ "${1:-}" = --under-usr ]; then
  build=$2 work=$3
  pids=()
  trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done' EXIT
  [ "$(id -u)" -eq 0 ] || fail "not the super-user in the namespace"
  mount -t tmpfs tarnwick-usr-local /usr/local
  cmake --install "$build" --prefix /usr/local >/dev/null
  [ -w /usr/local/lib/mp3tarnwickburn ] || fail "the system install folder is not writable by its owner"
  before=$(listing /usr/local)
  new_user "$work" root
  export PULSE_SERVER=unix:$work/no-sound-server TARNWICK_EMULATED_DRIVES=standard=$work/root/blank.disc
  run_programs /usr/local "$XDG_DATA_HOME/MP3TarnwickBurn"
  after=$(listing /usr/local)
  [ "$before" = "$after" ] || { diff <(echo "$before") <(echo "$after") >&2; fail "the system install changed"; }
  exit 0
fi

build=$(cd "$1" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  chmod -R u+w "$work"
  rm -rf "$work"
}
trap cleanup EXIT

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

# A prefix nobody may write.
chmod -R a-w "$prefix"
before=$(listing "$prefix")
new_user "$work" reader
chmod a-w "$work/reader/cwd"
export PULSE_SERVER=unix:$work/no-sound-server TARNWICK_EMULATED_DRIVES=standard=$work/reader/blank.disc
own=$XDG_DATA_HOME/MP3TarnwickBurn
run_programs "$prefix" "$own"
grep -q "$lib/tarnwick.mp3" "$own/digitalhold.zrc" || fail "the theme track was not taken from $lib"

# The test program keeps its test settings below its own home.
TARNWICK_INSTALL_TEST=$work XDG_DATA_HOME=$work/data2 HOME=$work/data2 "$lib/test_mainwindow" \
  --gtest_filter='Installed.*' --gtest_brief=1 >"$work/launch.log" 2>&1 ||
  { cat "$work/launch.log" >&2; fail "the main window's launch"; }
grep -q "PASSED.* 2 tests" "$work/launch.log" || { cat "$work/launch.log" >&2; fail "the installed tests did not run"; }
grep -q SKIPPED "$work/launch.log" && fail "launch test was skipped"

after=$(listing "$prefix")
[ "$before" = "$after" ] || { diff <(echo "$before") <(echo "$after") >&2; fail "the install folder changed"; }
[ -z "$(find "$HOME" "$work/reader/cwd" -mindepth 1)" ] || { find "$HOME" "$work/reader/cwd" >&2; fail "files were written to the home or working folder"; }

# A prefix of the user's, left writable: the programs write into their install folder, and
# only what a program folder holds.
prefix=$work/own-prefix
lib=$prefix/lib/mp3tarnwickburn
cmake --install "$build" --prefix "$prefix" >/dev/null
shipped=$(cd "$lib" && find . | sort)
others=$(listing "$prefix" | grep -v "^$lib")
new_user "$work" owner
export TARNWICK_EMULATED_DRIVES=standard=$work/owner/blank.disc
run_programs "$prefix" "$lib"
added=$(comm -13 <(echo "$shipped") <(cd "$lib" && find . | sort))
for f in $added; do
  case "$f" in
  ./globalhex.gex | ./digitalhold.zrc | ./CDDrives.ord | ./License.txt | ./kelbrookzrc.bin) ;;
  *) fail "$f is no file of the program folder" ;;
  esac
done
[ "$others" = "$(listing "$prefix" | grep -v "^$lib")" ] || fail "the prefix changed outside the install folder"
[ -z "$(find "$HOME" "$XDG_DATA_HOME" "$work/owner/cwd" -mindepth 1)" ] ||
  { find "$HOME" "$XDG_DATA_HOME" "$work/owner/cwd" >&2; fail "files were written outside the program folder"; }

# A system install run by the super-user, where a private mount namespace can be had.
if unshare --map-root-user --mount true 2>/dev/null; then
  unshare --map-root-user --mount bash "$0" --under-usr "$build" "$work"
else
  echo "no private mount namespace here: the system install below /usr was not tried"
fi
echo "install test passed"
