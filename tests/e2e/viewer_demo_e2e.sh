#!/usr/bin/env bash
# zorvix --demo on a private Xvfb display, with fresh configuration and data
# folders: open a camera, then four in 2x2, a dual-lens camera's PiP and the
# exchange of its lenses, a snapshot with its note and a five-second
# recording, full screen and back, 3x3 with every online camera, 1x1 again,
# then close the window.
#   viewer_demo_e2e.sh path/to/zorvix [keep-dir]
set -u
ZORVIX=${1:?zorvix binary}
KEEP=${2:-}
. "$(dirname "$0")/e2e_lib.sh"

# The skin is drawn: the title bar's background and the control bar.
shot start
case "$(pixel start 600 16)" in srgb\(20,21,24\)|rgb\(20,21,24\)) ;; *) fail "title bar colour $(pixel start 600 16)";; esac

# 1. One camera in 1x1: a moving picture in the tile.
dclick 68 "$(row_y 0)"
sleep 4
shot one_a; sleep 1; shot one_b
TILE1=980x680+290+44
[ "$(changed one_a one_b $TILE1)" -gt 500 ] || fail "the single tile does not move"
awk "BEGIN{exit !($(spread one_a $TILE1) > 0.05)}" || fail "the single tile is flat"

# 2. 2x2 and four more cameras: Garden, Driveway, Car, Living Room.
click 316 764
sleep 1
for r in 1 2 4 5; do dclick 68 "$(row_y $r)"; sleep 2; done
sleep 3
shot four_a; sleep 1; shot four_b
for q in 488x340+290+42 488x340+781+42 488x340+290+386 488x340+781+386; do
  [ "$(changed four_a four_b $q)" -gt 300 ] || fail "tile $q does not move"
done

# 3. The dual-lens Living Room (tile 0, selected) shows its second lens.
click 580 764
sleep 4
shot pip_a; sleep 1; shot pip_b
case "$(pixel pip_a 291 272)" in srgb\(255,0,0\)|rgb\(255,0,0\)) ;; *) fail "no red PiP frame: $(pixel pip_a 291 272)";; esac
[ "$(changed pip_a pip_b 180x100+296+277)" -gt 100 ] || fail "the PiP does not move"

# 3b. The exchange: the cameras tint lens 1 blue-green and lens 2 amber, so
#     the colours tell which lens each window shows before and after.
MAIN=300x150+420+80 PIP=140x60+310+290
lens_of() {  # 1 or 2 by the region's tint
  convert "$WORK/$1.png" -crop "$2" +repage -format "%[fx:mean.b > mean.r ? 1 : 2]" info:
}
[ "$(lens_of pip_a $MAIN)/$(lens_of pip_a $PIP)" = "1/2" ] ||
  fail "before the exchange: main shows lens $(lens_of pip_a $MAIN), PiP lens $(lens_of pip_a $PIP)"
click 620 764
sleep 3
shot exchanged
[ "$(lens_of exchanged $MAIN)/$(lens_of exchanged $PIP)" = "2/1" ] ||
  fail "after the exchange: main shows lens $(lens_of exchanged $MAIN), PiP lens $(lens_of exchanged $PIP)"

# 4. Snapshot and five seconds of recording of the selected tile. The
#    snapshot's note names the file at the foot of the tile.
shot before_note
click 408 764
sleep 1
shot note
NOTE=$(grep -a "TileNote::Show\] Snapshot saved: " "$WORK/cfg/zorvix.log" | tail -1 | sed 's/.*Snapshot saved: //')
[ -n "$NOTE" ] && [ -s "$WORK/data/$NOTE" ] || fail "no note naming a snapshot file that exists ($NOTE)"
[ "$(changed before_note note 440x30+314+340)" -gt 200 ] || fail "the note is not on the tile"
click 448 764
sleep 5
click 448 764
sleep 1
JPG=$(ls "$WORK"/data/*.jpg 2>/dev/null | head -1)
MP4=$(ls "$WORK"/data/*.mp4 2>/dev/null | head -1)
[ -n "$JPG" ] && ffprobe -v error -show_entries stream=width -of csv=p=0 "$JPG" | grep -q '^[1-9]' || fail "no valid snapshot"
if [ -n "$MP4" ]; then
  D=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$MP4")
  awk "BEGIN{exit !($D >= 3.5)}" || fail "recording lasts $D s"
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$MP4" \
    | grep -q '^[1-9]' || fail "recording has no readable video"
else
  fail "no recording"
fi

# 5. F11: the selected tile fills the screen with its moving picture; Escape
#    brings the window back.
xdotool key F11
sleep 2
shot full_a; sleep 1; shot full_b
[ "$(changed full_a full_b 1280x800+0+0)" -gt 1000 ] || fail "the full-screen tile does not move"
case "$(pixel full_a 600 16)" in srgb\(20,21,24\)|rgb\(20,21,24\)) fail "full screen still shows the title bar";; esac
awk "BEGIN{exit !($(spread full_a 1280x700+0+50) > 0.05)}" || fail "the full-screen tile is flat"
xdotool key Escape
sleep 1
shot back
case "$(pixel back 600 16)" in srgb\(20,21,24\)|rgb\(20,21,24\)) ;; *) fail "no title bar after Escape";; esac

# 6. 3x3 (the layout button's next step) with every online camera: the four
#    of 2x2 stay, Front Door and Warehouse fill the next tiles; all move.
click 316 764
sleep 1
dclick 68 "$(row_y 0)"; sleep 2
dclick 68 664; sleep 2  # Warehouse, the last row, half in view
sleep 2
shot nine_a; sleep 1; shot nine_b
for t in 0 1 2 3 4 5; do
  q=300x120+$((302 + 327 * (t % 3)))+$((82 + 229 * (t / 3)))
  [ "$(changed nine_a nine_b $q)" -gt 100 ] || fail "3x3 tile $((t + 1)) ($q) does not move"
done

# 7. Back to 1x1: the other tiles' streams stop and the window keeps
#    answering (the layout button shows its new state at once).
click 316 764
sleep 1
shot one_again
[ "$(changed nine_b one_again 40x40+298+746)" -gt 50 ] || fail "the layout button did not change"

# 8. Closing the window ends the process within a few seconds.
click 1257 16
for _ in $(seq 1 50); do kill -0 $VIEWER_PID 2>/dev/null || break; sleep 0.1; done
if kill -0 $VIEWER_PID 2>/dev/null; then
  fail "still running 5 s after closing"
else
  wait $VIEWER_PID; RC=$?
  [ $RC = 0 ] || fail "exit status $RC"
  VIEWER_PID=""
fi

[ $FAILED = 0 ] && echo "e2e viewer demo: all checks passed"
exit $FAILED
