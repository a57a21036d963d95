#!/usr/bin/env bash
# Renders the skin's bitmaps from src/ (needs rsvg-convert and ImageMagick's
# convert, both installed by scripts/bootstrap.sh). The BMP files it writes are
# committed; run this after changing a glyph or a look.
set -euo pipefail
cd "$(dirname "$0")"
python3 src/skin.py
