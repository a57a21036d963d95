# What the viewer's end-to-end scripts share: a private Xvfb display, zorvix
# --demo with fresh configuration and data folders, and helpers that judge
# screenshots. Sourced after ZORVIX (and KEEP, DEMO_FAULTS) are set.
WORK=$(mktemp -d /tmp/zorvix-e2e.XXXXXX)
FAILED=0
XVFB_PID=""
VIEWER_PID=""

fail() { echo "FAIL: $*"; FAILED=1; }
cleanup() {
  [ -n "$VIEWER_PID" ] && kill "$VIEWER_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  if [ "$FAILED" = 0 ] && [ -z "$KEEP" ]; then rm -rf "$WORK"; else echo "kept $WORK"; fi
}
trap cleanup EXIT

# A free display number.
for n in $(seq 91 140); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then DISPLAY_NUM=$n; break; fi
done
export DISPLAY=:$DISPLAY_NUM
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$DISPLAY_NUM ] && break; sleep 0.1; done

mkdir -p "$WORK/cfg" "$WORK/data"
export ZORVIX_KEYRING=off LANGUAGE=en ZORVIX_VIDEO_PATH=raster ZORVIX_SOUND=null
# DEMO_FAULTS (JSON, optional): demo cameras that start with faults (sim/README.md).
"$ZORVIX" --demo ${DEMO_FAULTS:+--demo-faults "$DEMO_FAULTS"} --config-dir "$WORK/cfg" \
  --data-dir "$WORK/data" >"$WORK/viewer.out" 2>&1 &
VIEWER_PID=$!

# The window is up once the log says so (the first run encodes the clips).
for _ in $(seq 1 600); do
  grep -q "Main window created and shown" "$WORK/cfg/zorvix.log" 2>/dev/null && break
  kill -0 $VIEWER_PID 2>/dev/null || break
  sleep 0.2
done
grep -q "Main window created and shown" "$WORK/cfg/zorvix.log" 2>/dev/null || { fail "no main window"; exit 1; }
sleep 2

shot() { import -window root "$WORK/$1.png"; }
# Pixels that differ between two shots in a region WxH+X+Y.
changed() { compare -metric AE -fuzz 3% -extract "$3" "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 | cut -d' ' -f1; }
# Standard deviation (0..1) of a region: a picture is not a flat colour.
spread() { convert "$WORK/$1.png" -crop "$2" +repage -colorspace gray -format "%[fx:standard_deviation]" info:; }
pixel() { convert "$WORK/$1.png" -format "%[pixel:p{$2,$3}]" info:; }
dclick() { xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1; }
click() { xdotool mousemove "$1" "$2" click 1; }
# Row i of the camera list (the skin puts the list at y 80, below the
# 30-pixel filter box, 76 pixels a row).
row_y() { echo $((110 + 76 * $1 + 38)); }

