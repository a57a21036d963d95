#!/usr/bin/env bash
# Builds the Debian package of the viewer and its tools (release build) into
# build/package/zorvix_VERSION_ARCH.deb. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default
(cd build/default && cpack -G DEB -B ../package >/dev/null)
ls build/package/zorvix_*.deb
