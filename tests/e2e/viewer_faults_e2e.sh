#!/usr/bin/env bash
# A camera that stops sending pictures, on zorvix --demo under a private Xvfb
# display: Front Door's video goes quiet after 90 frames of each session
# (stall_channel). The tile must dim its last picture and say so within 4 s,
# its list row must say so too; the tile restarts the stream, then reopens
# the session by itself, and the picture moves again.
#   viewer_faults_e2e.sh path/to/zorvix [keep-dir]
set -u
ZORVIX=${1:?zorvix binary}
KEEP=${2:-}
DEMO_FAULTS='{"Front Door": {"stall_channel": 2, "stall_after_frames": 90}}'
. "$(dirname "$0")/e2e_lib.sh"

PICTURE=900x400+330+150   # inside the 1x1 tile's 16:9 picture
ROW0_TEXT=140x16+124+158  # the third text line of the list's first row
LOG="$WORK/cfg/zorvix.log"
bright() { convert "$WORK/$1.png" -crop "$2" +repage -colorspace gray -format "%[fx:mean]" info:; }
# Pixels of the yellow status colour in a region (antialiased text: fuzzy).
yellow() {
  convert "$WORK/$1.png" -crop "$2" +repage -fuzz 25% -fill black +opaque "rgb(255,255,0)" \
    -fill white -opaque "rgb(255,255,0)" -colorspace gray -format "%[fx:round(mean*w*h)]" info:
}
now() { date +%s.%N; }
since() { awk "BEGIN{printf \"%.1f\", $(now) - $1}"; }

# 1. The camera opens and moves.
dclick 68 "$(row_y 0)"
LIVE=""
for _ in $(seq 1 10); do
  sleep 1; shot live_a; sleep 0.7; shot live_b
  [ "$(changed live_a live_b $PICTURE)" -gt 300 ] && { LIVE=1; break; }
done
[ -n "$LIVE" ] || { fail "Front Door never moved"; exit 1; }
LIVE_BRIGHT=$(bright live_b $PICTURE)

# 2. It stops: the first moment two shots half a second apart are the same.
T_STOP=""
shot prev
for _ in $(seq 1 40); do
  sleep 0.5; shot cur
  if [ "$(changed prev cur $PICTURE)" -lt 30 ]; then T_STOP=$(now); break; fi
  cp "$WORK/cur.png" "$WORK/prev.png"
done
[ -n "$T_STOP" ] || { fail "the picture never stopped"; exit 1; }

# 3. Within 4 s the tile is dimmed and says so in yellow; its row says so too.
DIMMED=""
while awk "BEGIN{exit !($(since "$T_STOP") < 4.0)}"; do
  shot stalled
  b=$(bright stalled $PICTURE)
  if awk "BEGIN{exit !($b < 0.7 * $LIVE_BRIGHT)}" && [ "$(yellow stalled 980x300+290+250)" -gt 40 ]; then
    DIMMED=$(since "$T_STOP"); break
  fi
  sleep 0.3
done
[ -n "$DIMMED" ] || fail "no dimmed tile with its status within 4 s of the stall"
[ -n "$DIMMED" ] && echo "stalled state shown ${DIMMED} s after the pictures stopped"
# The row is selected (white on orange): its third line now holds the state.
[ "$(changed live_b stalled $ROW0_TEXT)" -gt 30 ] || fail "the list row does not show the stall"

# 4. The tile restarts the stream, then reopens the session, by itself.
for _ in $(seq 1 50); do
  grep -aq "ReopenTile\] .*(by itself)" "$LOG" && break
  sleep 0.5
done
grep -aq "RestartStream\]" "$LOG" || fail "no restart on the session"
grep -aq "ReopenTile\] .*(by itself)" "$LOG" || fail "the session was never reopened"

# 5. The picture moves again, undimmed.
AGAIN=""
for _ in $(seq 1 12); do
  shot again_a; sleep 0.7; shot again_b
  if [ "$(changed again_a again_b $PICTURE)" -gt 300 ] &&
     awk "BEGIN{exit !($(bright again_b $PICTURE) > 0.85 * $LIVE_BRIGHT)}"; then AGAIN=1; break; fi
  sleep 0.3
done
[ -n "$AGAIN" ] || fail "no moving picture after the retry"

[ $FAILED = 0 ] && echo "e2e viewer faults: all checks passed"
exit $FAILED
