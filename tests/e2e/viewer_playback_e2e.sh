#!/usr/bin/env bash
# Playback in the window, on zorvix --demo under a private Xvfb display with
# real input: a cloud day (bars, marker, a moving picture), a drag of the
# scale, yesterday from the date picker, five seconds recorded from
# playback; then an SD-card day and a camera without a card.
#   viewer_playback_e2e.sh path/to/zorvix [keep-dir]
set -u
ZORVIX=${1:?zorvix binary}
KEEP=${2:-}
. "$(dirname "$0")/e2e_lib.sh"

TILE=980x680+290+44
TIMELINE_BARS=524x22+560+766   # the lower half of the timeline: the recordings
PINK="rgb(255,47,124)"
BLUE="rgb(65,122,238)"
# Pixels of one colour in a region.
count() {
  convert "$WORK/$1.png" -crop "$2" +repage -fuzz 4% -fill white -opaque "$3" -fill black +opaque white \
    -colorspace gray -format "%[fx:round(mean*w*h)]" info:
}
log_lines() { grep -a "$1" "$WORK/cfg/zorvix.log" | wc -l; }
moving() {  # a moving, non-flat picture in the tile
  shot "$1_a"; sleep 1; shot "$1_b"
  [ "$(changed "$1_a" "$1_b" $TILE)" -gt 500 ] || fail "$1: the tile does not move"
  awk "BEGIN{exit !($(spread "$1_a" $TILE) > 0.05)}" || fail "$1: the tile is flat"
}
YESTERDAY=$(date -d yesterday +%F)

# 1. Cloud mode; Front Door has recordings today: within 2 s a moving
#    picture, the day's bars and the marker.
click 268 18
sleep 1
dclick 68 "$(row_y 0)"
sleep 2
moving cloud
[ "$(count cloud_a $TIMELINE_BARS "$PINK")" -gt 20 ] || fail "no event bars on the timeline"
case "$(pixel cloud_a 822 760)" in srgb\(255,255,0\)|rgb\(255,255,0\)) ;; *) fail "no marker: $(pixel cloud_a 822 760)";; esac
grep -aq "PlayCloudDay.*recording(s) on $(date +%F)" "$WORK/cfg/zorvix.log" || fail "no cloud day loaded"

# 2. Dragging the scale 150 px to the left moves playback 750 s on.
BEFORE=$(log_lines "cloud: locate")
xdotool mousemove 900 770 mousedown 1 mousemove 860 770 sleep 0.1 mousemove 800 770 sleep 0.1 \
  mousemove 750 770 sleep 0.4 mouseup 1
sleep 2
[ "$(log_lines "cloud: locate")" -gt "$BEFORE" ] || fail "the drag did not move playback"
grep -a "cloud: locate" "$WORK/cfg/zorvix.log" | tail -1
moving dragged

# 3. The date picker: yesterday (Left, Enter) brings yesterday's bars.
click 1241 764
sleep 1
shot picker
xdotool key Left Return
sleep 3
grep -aq "PlayCloudDay.*recording(s) on $YESTERDAY" "$WORK/cfg/zorvix.log" || fail "yesterday was not loaded"
moving yesterday
[ "$(count yesterday_a $TIMELINE_BARS "$PINK")" -gt 5 ] || fail "no bars yesterday"

# 4. Five seconds recorded from playback: named by the playback time.
click 448 764
sleep 5
click 448 764
sleep 1
MP4=$(ls "$WORK"/data/*-$(date -d yesterday +%Y%m%d)*.mp4 2>/dev/null | head -1)
if [ -n "$MP4" ]; then
  D=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$MP4")
  awk "BEGIN{exit !($D >= 3.5)}" || fail "the playback recording lasts $D s"
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$MP4" \
    | grep -q '^[1-9]' || fail "the playback recording has no readable video"
else
  fail "no recording named by yesterday's playback time: $(ls "$WORK"/data)"
fi

# 5. SD-card mode: the camera's day through its session.
click 180 18
sleep 1
dclick 68 "$(row_y 0)"
sleep 3
moving sd
[ "$(count sd_a $TIMELINE_BARS "$BLUE")" -gt 5 ] || fail "no recording bars in SD mode"
grep -aq "PlaySdDay.*recording(s) on $(date +%F)" "$WORK/cfg/zorvix.log" || fail "no SD day loaded"

# 6. Garden has no card: the message says so.
dclick 68 "$(row_y 1)"
sleep 2
shot no_card
grep -aq "message: The camera has no SD card." "$WORK/cfg/zorvix.log" || fail "no message for a camera without a card"
xdotool key Return
sleep 1

# 7. Closing the window ends the process.
click 1257 16
for _ in $(seq 1 50); do kill -0 $VIEWER_PID 2>/dev/null || break; sleep 0.1; done
if kill -0 $VIEWER_PID 2>/dev/null; then fail "still running 5 s after closing"; else VIEWER_PID=""; fi

[ $FAILED = 0 ] && echo "e2e viewer playback: all checks passed"
exit $FAILED
