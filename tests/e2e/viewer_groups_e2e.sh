#!/usr/bin/env bash
# Camera groups on zorvix --demo under a private Xvfb display with real
# input: the tree from the settings menu, a group added from the right-click
# menu, a camera dragged into it, the group file in the configuration
# folder; then a restart that brings back the tree and the live tile, a
# double click in the tree, a drag from the tree onto the tile and the filter.
#   viewer_groups_e2e.sh path/to/zorvix [keep-dir]
set -u
ZORVIX=${1:?zorvix binary}
KEEP=${2:-}
. "$(dirname "$0")/e2e_lib.sh"

GROUP_FILE="$WORK/cfg/demo@zorvix.test-group.txt"
TILE=980x680+290+44
tree_y() { echo $((121 + 22 * $1)); }  # row i of the tree (below the filter box)
flat() { awk "BEGIN{exit !($(spread "$1" "$2") < 0.001)}"; }  # one colour only
log_has() { grep -aq "$1" "$WORK/cfg/zorvix.log" 2>/dev/null; }
moving() {
  shot "$1_a"; sleep 1; shot "$1_b"
  [ "$(changed "$1_a" "$1_b" $TILE)" -gt 500 ] || fail "$1: the tile does not move"
}
# Pixels of one colour in a region of a shot.
count() {
  convert "$WORK/$1.png" -crop "$2" +repage -fuzz 6% -fill black +opaque "$3" -fill white -opaque "$3" \
    -colorspace gray -format "%[fx:round(mean*w*h)]" info:
}
SELECTED="rgb(255,127,39)"
DROP="rgb(140,80,38)"   # the orange tint over the tree's background
FOLDER="rgb(245,185,74)"

# 1. Garden live from the list (it should come back after the restart).
dclick 68 "$(row_y 1)"
sleep 3
log_has "OpenDevice\] ZVX0000000001002" || fail "Garden was not opened"

# 2. The tree from the settings menu; [env] devview follows.
click 888 16
sleep 1
xdotool key t
sleep 1
shot tree
grep -q "^devview=1" "$WORK/cfg/config.ini" || fail "devview not written: $(cat "$WORK/cfg/config.ini")"
# Eight short rows, then the tree's empty background where the list had thumbnails.
flat tree 250x200+20+320 || fail "the tree is not shown"

# 3. Right click on empty space: Add Group..., a name, Enter.
xdotool mousemove 140 450 click 3
sleep 1
shot menu
xdotool key a
sleep 1
xdotool type --delay 50 "Yard"
xdotool key Return
sleep 1
grep -q "^+Yard" "$GROUP_FILE" 2>/dev/null || fail "no group in the file"

# 4. Front Door (row 0) dragged onto Yard (row 8, the last): highlighted, then moved.
xdotool mousemove 100 "$(tree_y 0)" mousedown 1 sleep 0.2 mousemove 100 "$(($(tree_y 0) + 12))" sleep 0.2 \
  mousemove 100 200 sleep 0.2 mousemove 100 "$(tree_y 8)" sleep 0.5
shot drop
xdotool mouseup 1
sleep 1
[ "$(count drop 240x18+30+$(($(tree_y 8) - 9)) "$DROP")" -gt 1500 ] || fail "no drop highlight on the group"
tr -d '\r' <"$GROUP_FILE" | grep -A1 "^+Yard" | grep -q "^	ZVX0000000001001$" ||
  fail "the camera is not in the group: $(cat -A "$GROUP_FILE")"
shot moved

# 5. Quit and start again: the tree, [env] devview and Garden's tile come back.
click 1257 16
for _ in $(seq 1 50); do kill -0 "$VIEWER_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$VIEWER_PID" 2>/dev/null && { fail "still running 5 s after closing"; exit 1; }
wait "$VIEWER_PID" || fail "exit status $?"
mv "$WORK/cfg/zorvix.log" "$WORK/cfg/zorvix.first.log"
"$ZORVIX" --demo --config-dir "$WORK/cfg" --data-dir "$WORK/data" >"$WORK/viewer2.out" 2>&1 &
VIEWER_PID=$!
for _ in $(seq 1 300); do
  log_has "Main window created and shown" && break
  kill -0 $VIEWER_PID 2>/dev/null || break
  sleep 0.2
done
log_has "Main window created and shown" || { fail "no main window after the restart"; exit 1; }
sleep 4
grep -q "^devview=1" "$WORK/cfg/config.ini" || fail "devview lost"
log_has "LoadGroups\] 1 group(s), 8 camera row(s)" || fail "the groups were not read back"
log_has "RestoreTiles\] tile 0: ZVX0000000001002" || fail "Garden's tile was not reopened"
moving restored
shot restarted
# Yard's folder on row 7, nothing selected yet.
[ "$(count restarted 16x16+30+$(($(tree_y 7) - 8)) "$FOLDER")" -gt 40 ] || fail "no group on row 7 after the restart"
[ "$(count restarted 264x200+12+110 "$SELECTED")" = 0 ] || fail "a row is selected after the restart"

# 6. A double click on Front Door in its group (row 8) opens it in the tile.
dclick 120 "$(tree_y 8)"
sleep 3
log_has "OpenDevice\] ZVX0000000001001, tile -1" || fail "the double click did not open Front Door"
moving opened

# 7. Driveway (row 1) dragged out of the tree onto the tile opens there.
xdotool mousemove 100 "$(tree_y 1)" mousedown 1 sleep 0.2 mousemove 110 "$(($(tree_y 1) + 10))" sleep 0.2 \
  mousemove 400 300 sleep 0.2 mousemove 700 400 sleep 0.5 mouseup 1
sleep 3
log_has "OpenDevice\] ZVX0000000001003, tile 0" || fail "the drag onto the tile did not open Driveway"
moving dropped

# 8. Ctrl+F and "GAR": Garden and Garage remain, the rest of the tree is empty.
xdotool key ctrl+f
xdotool type --delay 50 "GAR"
sleep 1
shot filtered
flat filtered 200x36+40+"$(tree_y 0)" && fail "no match shown"
flat filtered 250x200+20+"$(($(tree_y 2) - 10))" || fail "cameras that do not match are shown"
xdotool key Escape
sleep 1
shot unfiltered
flat unfiltered 250x40+20+"$(($(tree_y 3) - 10))" && fail "Escape did not bring the cameras back"

click 1257 16
for _ in $(seq 1 50); do kill -0 "$VIEWER_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$VIEWER_PID" 2>/dev/null; then
  fail "still running 5 s after closing"
else
  wait "$VIEWER_PID" || fail "exit status $?"
  VIEWER_PID=""
fi

[ $FAILED = 0 ] && echo "e2e viewer groups: all checks passed"
exit $FAILED
