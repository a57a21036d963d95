#!/usr/bin/env bash
# Renders zorvix.svg into the hicolor sizes the desktop uses (icons/NxN.png).
# Run after changing the SVG; the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p icons
for n in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$n" -h "$n" zorvix.svg -o "icons/${n}x${n}.png"
done
