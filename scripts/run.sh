#!/usr/bin/env bash
# Runs Zorvix against the embedded simulated cloud: installs what is missing,
# configures, builds (RelWithDebInfo), then starts the viewer on its demo world.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/ui/zorvix --demo "$@"
