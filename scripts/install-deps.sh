#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need.
# Idempotent: packages already present are not touched, and the package lists
# are refreshed only when something is missing.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang-format lld
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the programs call
  libmpg123-dev libmp3lame-dev libcdio-dev libcdio-paranoia-dev libpulse-dev
  libsoxr-dev libgsm1-dev libdvdnav-dev libdvdread-dev
  libavcodec-dev libavformat-dev libswresample-dev libswscale-dev libavutil-dev libxlsxwriter-dev
  # faces metric-compatible with the ones label designs name
  fonts-liberation2
  # the desktop's own face, which the window tests measure texts in
  fonts-dejavu-core
  # Chinese, Japanese and Korean glyphs for titles in those scripts (Greek, Cyrillic,
  # Hebrew and Arabic come with DejaVu)
  fonts-droid-fallback
  # JPEG tools, an encoder and decoder other than ours for the label projects' pictures
  libjpeg-turbo-progs
  # sanitizer and fuzzer runtimes
  clang libclang-rt-14-dev
  # tools the tests use as independent oracles and fixture makers
  sox libsox-fmt-mp3 lame mpg123 mp3val mp3info id3v2 eyed3 python3-mutagen
  ffmpeg libimage-exiftool-perl libcdio-utils cd-paranoia cuetools genisoimage xorriso python3-pycdlib
  dvdauthor lsdvd
  pulseaudio poppler-utils xvfb xauth dbus libcddb2-dev
  libxml2-utils python3-openpyxl odt2txt
  # the menu entries' checker; dpkg-shlibdeps (dpkg-dev, with build-essential) for `make package`
  desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
