#!/usr/bin/env bash
# Sourced by run.sh with the program folder: when TARNWICK_EMULATED_DRIVES is not set and
# this machine has no CD drive the program could open, the main program gets an emulated
# CD recorder holding a blank 80-minute CD-R, whose disc file is kept in the build folder
# (what is burned stays in it; delete the file for a fresh blank disc).
if [ -z "${TARNWICK_EMULATED_DRIVES:-}" ]; then
  cd_drive=0
  for type in /sys/class/scsi_generic/sg*/device/type; do
    [ -e "$type" ] || continue
    device=/dev/$(basename "$(dirname "$(dirname "$type")")")
    if [ "$(cat "$type")" = 5 ] && [ -r "$device" ] && [ -w "$device" ]; then
      cd_drive=1
    fi
  done
  if [ $cd_drive -eq 0 ]; then
    disc="$(cd "$1/.." && pwd)/emulated-cd.disc"
    export TARNWICK_EMULATED_DRIVES="standard=$disc"
    echo "No CD drive found: burning to an emulated recorder whose disc is $disc"
  fi
fi
