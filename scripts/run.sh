#!/usr/bin/env bash
# Runs Zorvix against the embedded simulated cloud: installs what is missing,
# configures, builds (RelWithDebInfo), then starts the viewer on its demo world
# (`zorvix --demo`). Without a display it walks through the same simulated
# cloud with zorvix-cli instead (scripts/demo-cli.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/default/ui/zorvix --demo "$@"
fi
echo "No display: showing the simulated cloud with zorvix-cli instead of the viewer window." >&2
exec bash scripts/demo-cli.sh
