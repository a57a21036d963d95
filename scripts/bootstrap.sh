#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Zorvix needs.
# Idempotent: when everything is present it prints nothing and exits 0.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang-format
  # libraries
  qt6-base-dev libqt6opengl6-dev qtkeychain-qt6-dev qt6-translations-l10n
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libyuv-dev libcjson-dev libcurl4 libcurl4-openssl-dev libssl-dev openssl
  libjpeg62-turbo-dev libfaad-dev libspandsp-dev libpulse-dev
  libcpp-httplib-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg pulseaudio pulseaudio-utils sox locales
  # fuzz drivers (scripts/fuzz.sh): clang with libFuzzer and its sanitizers
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick python3
  # skin generation (res/gui/generate.sh): SVG sources rendered to the shipped BMP files
  librsvg2-bin
  # packaging and its checks (tests/package)
  dpkg-dev desktop-file-utils appstream
  # fonts: a CJK font for the Chinese interface
  fonts-wqy-zenhei fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "bootstrap: installing ${#missing[@]} package(s): ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
