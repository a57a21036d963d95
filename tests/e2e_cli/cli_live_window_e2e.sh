#!/usr/bin/env bash
# `zorvix-cli live DEVICE --window` against zorvix-sim under a private Xvfb:
# the window must show a picture (not blank) that moves (two screenshots a
# second apart differ).
#   cli_live_window_e2e.sh ZORVIX_CLI ZORVIX_SIM
set -euo pipefail
cli=$1 sim=$2
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/cli.log" ] && tail -20 "$work/cli.log" >&2; exit 1; }

# A free display number.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free display"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

# The simulated cloud on free ports.
mkfifo "$work/ready"
"$sim" --port 0 --p2p-port 0 >"$work/ready" 2>"$work/sim.log" &
pids+=($!)
read -r -t 60 ready <"$work/ready" || fail "zorvix-sim did not start"
json=${ready#ready }
get() { python3 -c 'import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$json" "$1"; }
printf '[env]\np2p_init=%s\n' "$(get p2p_init)" >"$work/config.ini"

DISPLAY=$display "$cli" --config-dir "$work" --data-dir "$work/data" --server "$(get discovery_url)" \
  --user "$(get user)" --password "$(get password)" \
  live "Front Door" --window --seconds 20 >"$work/cli.log" 2>&1 &
pids+=($!)

# Wait for the first picture, then two screenshots a second apart.
for _ in $(seq 200); do grep -q "lens0 [1-9]" "$work/cli.log" 2>/dev/null && break; sleep 0.1; done
grep -q "lens0 [1-9]" "$work/cli.log" || fail "no video arrived"
sleep 1
DISPLAY=$display import -window root "$work/a.png"
sleep 1
DISPLAY=$display import -window root "$work/b.png"

# Not blank: the picture varies; and it moves between the two shots.
spread=$(convert "$work/a.png" -crop 640x360+0+0 -colorspace Gray -format '%[fx:standard_deviation]' info:)
changed=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
echo "picture spread $spread, pixels changed $changed"
python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) > 0.02 else 1)' "$spread" || fail "the window is blank"
python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) > 500 else 1)' "${changed%% *}" || fail "the picture does not move"
echo "1 passed, 0 failed"
