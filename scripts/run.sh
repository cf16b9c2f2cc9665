#!/usr/bin/env bash
# Starts the main program from the build's program folder; says which programs exist
# when it is not built yet.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
if [ -x "$bin/MP3TarnwickBurn" ]; then
  if [ -x scripts/emulated-recorder.sh ]; then
    source scripts/emulated-recorder.sh "$bin"
  fi
  exec "$bin/MP3TarnwickBurn"
fi
echo "MP3TarnwickBurn is not built yet. Programs in $bin:"
found=0
for p in MP3TarnwickBurn kelbrun SolvaneX; do
  if [ -x "$bin/$p" ]; then echo "  $p"; found=1; fi
done
[ $found -eq 1 ] || echo "  (none yet)"
