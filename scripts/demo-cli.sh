#!/usr/bin/env bash
# A walk through the simulated cloud with zorvix-cli (expects a built tree:
# scripts/run.sh builds it): the account, its cameras, a day's cloud
# recordings, a camera session and a few seconds of live video recorded to MP4.
set -euo pipefail
cd "$(dirname "$0")/.."

bin=build/default
work=$(mktemp -d)
trap 'kill $sim_pid 2>/dev/null || true; wait $sim_pid 2>/dev/null || true; rm -rf "$work"' EXIT

# The simulated cloud on ephemeral ports; its first line on stdout is "ready {json}".
mkfifo "$work/ready"
"$bin/sim/zorvix-sim" --port 0 --p2p-port 0 >"$work/ready" 2>"$work/sim.log" &
sim_pid=$!
read -r ready_line <"$work/ready"
ready_json=${ready_line#ready }
field() { python3 -c 'import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$ready_json" "$1"; }
url=$(field discovery_url); user=$(field user); password=$(field password)
p2p_init=$(field p2p_init)
printf '[env]\np2p_init=%s\n' "$p2p_init" >"$work/config.ini"

cli() { "$bin/tools/zorvix-cli" --config-dir "$work" --data-dir "$work/data" --server "$url" \
          --user "$user" --password "$password" "$@"; }
echo "== the simulated cloud: $url (account $user)"
cli info
echo; echo "== the account's cameras"; cli devices
echo; echo "== today's cloud recordings of Front Door"; cli records "Front Door" "$(date +%F)"
echo; echo "== a session with Living Room"; cli connect "Living Room"
echo; echo "== five seconds of Front Door, recorded"
cli live "Front Door" --seconds 5 --record "$work/front-door.mp4" --snapshot "$work/front-door.jpg"
ls -l "$work/front-door.mp4" "$work/front-door.jpg"
