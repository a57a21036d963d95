#!/usr/bin/env bash
# The viewer under load, measured from outside on a private Xvfb display:
# zorvix-sim serves four 1080p25 H.264 cameras (four_1080p25.json), the viewer
# signs in to it, switches to 2x2 and opens the four cameras with real
# double-clicks (xdotool). Printed side by side with their targets:
#   - double-click to first picture of each direct session (the viewer's
#     "first picture painted" log line against the moment of the click; the
#     viewer has already connected to every camera in the background after
#     signing in, so this is the live start on an open direct session);
#   - CPU of the viewer process plus the X server over the measuring window;
#   - pictures converted / handed / painted (the presenter's counters in the
#     log) and the pictures that never reached the screen (gaps in the
#     numbers of the painted pictures), set beside the moments the whole
#     machine stood still (a probe thread that sleeps 5 ms at a time and
#     notes when it woke late: on a shared virtual machine every process
#     stops now and then, the camera included, and frames then arrive in a
#     burst);
#   - a cold double-click: the fifth camera is low-power, so the viewer has
#     not connected it in the background; opening it includes waking it,
#     the direct connection and the sign-in to the camera;
#   - resident memory (VmRSS, peak over the window, and VmHWM);
#   - then 3x3: nine more cameras ("Grid 1" to "Grid 9", found with the
#     filter) at the reduced profile (640x360), and the CPU of the viewer
#     plus the X server over a window of the same length, beside 2x2's.
#
#   bench_ui_viewer.sh ZORVIX ZORVIX_SIM [--seconds N] [--keep DIR]
# --seconds: length of the measuring window (default 20). --keep: leave the
# logs and screenshots in DIR. The screen is 1280x800: without a window
# manager the main window does not grow past that, so the 2x2 tiles are 488x340. The sim encodes the clips once (cached in
# ~/.cache/zorvix-sim): the first run waits for that.
set -u
ZORVIX=${1:?zorvix binary}
SIM=${2:?zorvix-sim binary}
shift 2
SECONDS_WINDOW=20
KEEP=""
SCREEN=1280x800  # the e2e test's screen; the skin's places below are measured on it
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) SECONDS_WINDOW=$2; shift 2;;
    --keep) KEEP=$2; shift 2;;
    *) echo "usage: $0 ZORVIX ZORVIX_SIM [--seconds N] [--keep DIR]"; exit 2;;
  esac
done
HERE=$(cd "$(dirname "$0")" && pwd)
SCENARIO=$HERE/four_1080p25.json
WORK=${KEEP:-$(mktemp -d /tmp/zorvix-benchui.XXXXXX)}
mkdir -p "$WORK"
XVFB_PID="" SIM_PID="" VIEWER_PID=""

cleanup() {
  [ -n "$VIEWER_PID" ] && kill "$VIEWER_PID" 2>/dev/null
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  [ -z "$KEEP" ] && rm -rf "$WORK"
}
trap cleanup EXIT
die() { echo "bench_ui_viewer: $*" >&2; [ -z "$KEEP" ] && KEEP=$WORK && echo "kept $WORK" >&2; exit 1; }

# --- helpers ---------------------------------------------------------------
TICKS=$(getconf CLK_TCK)
# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
hwm_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
# Milliseconds since local midnight, now and from a log line's stamp.
now_ms() { date +%H:%M:%S.%N | awk -F'[:.]' '{ printf "%d\n", ($1*3600 + $2*60 + $3)*1000 + substr($4,1,3) }'; }
stamp_ms() { sed -E 's/^\[[0-9]+-[0-9]+ ([0-9:.]+)\].*/\1/' | awk -F'[:.]' '{ printf "%d\n", ($1*3600 + $2*60 + $3)*1000 + substr($4,1,3) }'; }
LOG=$WORK/cfg/zorvix.log
count_lines() { local n; n=$(grep -c "$1" "$LOG" 2>/dev/null); echo "${n:-0}"; }
shot() { import -window root "$WORK/$1.png" 2>/dev/null; }
changed() { compare -metric AE -fuzz 3% -extract "$3" "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 | cut -d' ' -f1; }
dclick() { xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1; }
click() { xdotool mousemove "$1" "$2" click 1; }

# --- the display -------------------------------------------------------------
for n in $(seq 141 190); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then DISPLAY_NUM=$n; break; fi
done
export DISPLAY=:$DISPLAY_NUM
SCREEN_W=${SCREEN%x*} SCREEN_H=${SCREEN#*x}
Xvfb "$DISPLAY" -screen 0 ${SCREEN_W}x${SCREEN_H}x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$DISPLAY_NUM ] && break; sleep 0.1; done
[ -e /tmp/.X11-unix/X$DISPLAY_NUM ] || die "Xvfb did not start"

# --- the simulated cloud, its own process (not counted in the viewer's CPU) ----
echo "starting zorvix-sim (the first run encodes four 1080p clips, please wait) ..."
ZORVIX_SIM_LOG_SENDS=1 "$SIM" --scenario "$SCENARIO" --port 0 --p2p-port 0 \
  >"$WORK/sim.out" 2>"$WORK/sim.err" &
SIM_PID=$!
for _ in $(seq 1 1800); do
  grep -q '^ready ' "$WORK/sim.out" 2>/dev/null && break
  kill -0 $SIM_PID 2>/dev/null || die "zorvix-sim ended: $(tail -3 "$WORK/sim.err")"
  sleep 0.2
done
READY=$(sed -n 's/^ready //p' "$WORK/sim.out")
[ -n "$READY" ] || die "zorvix-sim never became ready"
# The sim encodes the clips not yet cached in the background: wait until it is
# idle, so no stream start waits for an encoder.
idle=0 prev=$(cpu_ticks $SIM_PID)
for _ in $(seq 1 900); do
  sleep 1
  now=$(cpu_ticks $SIM_PID)
  if [ $((now - prev)) -lt $((TICKS / 20)) ]; then idle=$((idle + 1)); else idle=0; fi
  prev=$now
  [ $idle -ge 2 ] && break
done
field() { python3 -c 'import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$READY" "$1"; }

mkdir -p "$WORK/cfg" "$WORK/data"
cat >"$WORK/cfg/config.ini" <<EOF
[env]
dbg=1
discovery_url=$(field discovery_url)
discovery_url_test=$(field discovery_url)/test
p2p_init=$(field p2p_init)
[login]
user=$(field user)
password=$(field password)
EOF
chmod 600 "$WORK/cfg/config.ini"

# --- the viewer --------------------------------------------------------------
export ZORVIX_KEYRING=off LANGUAGE=en ZORVIX_VIDEO_PATH=raster ZORVIX_SOUND=null
"$ZORVIX" --config-dir "$WORK/cfg" --data-dir "$WORK/data" >"$WORK/viewer.out" 2>&1 &
VIEWER_PID=$!
for _ in $(seq 1 300); do
  grep -q "Main window created and shown" "$LOG" 2>/dev/null && break
  kill -0 $VIEWER_PID 2>/dev/null || break
  sleep 0.2
done
grep -q "Main window created and shown" "$LOG" 2>/dev/null || die "no main window"
sleep 2

# --- 2x2, then the four cameras, each double-click timed -------------------
# The skin's places: camera list rows from y 80, 76 pixels a row; the 2x2
# button of the control bar 36 pixels above the bottom; the close button 23
# pixels left of the right edge; the 2x2 tiles right of the list.
BAR_Y=$((SCREEN_H - 36)) CLOSE_X=$((SCREEN_W - 23))
TILE_W=$(((SCREEN_W - 304) / 2)) TILE_H=$(((SCREEN_H - 120) / 2))
TILE_X1=$((290 + TILE_W + 3)) TILE_Y1=$((42 + TILE_H + 4))
click 316 $BAR_Y
sleep 1
OPEN_MS=()
for r in 0 1 2 3; do
  before=$(count_lines "first picture painted")
  dclick 68 $((80 + 76 * r + 38))
  t_click=$(now_ms)  # xdotool has returned: the second click is in the server
  line=""
  for _ in $(seq 1 100); do
    if [ "$(count_lines "first picture painted")" -gt "$before" ]; then
      line=$(grep "first picture painted" "$LOG" | sed -n "$((before + 1))p")
      break
    fi
    sleep 0.05
  done
  if [ -n "$line" ]; then
    OPEN_MS+=($(( $(echo "$line" | stamp_ms) - t_click )))
  else
    OPEN_MS+=("none")
  fi
  sleep 1.5
done

# --- the measuring window ------------------------------------------------------
sleep 3
shot four_a
last_counts() { grep "pictures converted" "$LOG" | tail -1; }
C0=$(last_counts)
V0=$(cpu_ticks $VIEWER_PID) X0=$(cpu_ticks $XVFB_PID) S0=$(cpu_ticks $SIM_PID)
T0=$(now_ms) U0=$(date +%s%6N)
# The machine's own stalls: wake-up lateness of a 5 ms sleep, over 40 ms noted.
python3 - "$SECONDS_WINDOW" >"$WORK/stalls.txt" <<'PROBE' &
import sys, time
end = time.monotonic() + float(sys.argv[1])
while time.monotonic() < end:
    t = time.monotonic(); time.sleep(0.005); late = (time.monotonic() - t - 0.005) * 1000
    if late > 40: print(int(time.time() * 1e6), round(late), flush=True)
PROBE
PROBE_PID=$!
RSS_PEAK=0
for _ in $(seq 1 "$SECONDS_WINDOW"); do
  sleep 1
  r=$(rss_kb $VIEWER_PID)
  [ "${r:-0}" -gt "$RSS_PEAK" ] && RSS_PEAK=$r
done
V1=$(cpu_ticks $VIEWER_PID) X1=$(cpu_ticks $XVFB_PID) S1=$(cpu_ticks $SIM_PID)
T1=$(now_ms) U1=$(date +%s%6N)
wait $PROBE_PID 2>/dev/null
sleep 2.2  # one more counter line
C1=$(last_counts)
RSS_END=$(rss_kb $VIEWER_PID) HWM=$(hwm_kb $VIEWER_PID)
shot four_b
MOVING=0
for q in ${TILE_W}x${TILE_H}+290+42 ${TILE_W}x${TILE_H}+$TILE_X1+42 \
         ${TILE_W}x${TILE_H}+290+$TILE_Y1 ${TILE_W}x${TILE_H}+$TILE_X1+$TILE_Y1; do
  [ "$(changed four_a four_b $q 2>/dev/null || echo 0)" -gt 300 ] 2>/dev/null && MOVING=$((MOVING + 1))
done

# --- a cold double-click: the low-power camera replaces the first tile -------
click 330 80  # selects the first tile
sleep 0.5
before=$(count_lines "first picture painted")
dclick 68 $((80 + 76 * 4 + 38))
t_click=$(now_ms)
COLD_MS="none"
for _ in $(seq 1 200); do
  if [ "$(count_lines "first picture painted")" -gt "$before" ]; then
    line=$(grep "first picture painted" "$LOG" | sed -n "$((before + 1))p")
    COLD_MS=$(( $(echo "$line" | stamp_ms) - t_click ))
    break
  fi
  sleep 0.05
done
sleep 1

# --- 3x3: nine cameras at the reduced profile ---------------------------------
# The 2x2 tiles are closed first (1x1 closes three, the close button the
# fourth), then the layout button goes 1x1 -> 2x2 -> 3x3 and the nine "Grid"
# cameras are found with the filter (Ctrl+F) and opened with a double-click,
# one per tile, in turn.
click 316 $BAR_Y; sleep 1            # 2x2 -> 3x3
click 316 $BAR_Y; sleep 1            # 3x3 -> 1x1: tiles 2 to 4 close
click 528 $BAR_Y; sleep 1            # the first tile closes
click 316 $BAR_Y; sleep 0.5
click 316 $BAR_Y; sleep 1            # 1x1 -> 2x2 -> 3x3
NINE_W=$(((SCREEN_W - 298) / 3)) NINE_H=$(((SCREEN_H - 114) / 3))
grep -c "first picture painted" "$LOG" >"$WORK/nine_first.txt"
for i in 1 2 3 4 5 6 7 8 9; do
  xdotool key ctrl+f; sleep 0.2
  xdotool type --delay 20 "Grid $i"; sleep 0.6
  dclick 68 148; sleep 1.2
done
sleep 4
shot nine_a
N_V0=$(cpu_ticks $VIEWER_PID) N_X0=$(cpu_ticks $XVFB_PID) N_T0=$(now_ms)
sleep "$SECONDS_WINDOW"
N_V1=$(cpu_ticks $VIEWER_PID) N_X1=$(cpu_ticks $XVFB_PID) N_T1=$(now_ms)
shot nine_b
NINE_MOVING=0
for t in 0 1 2 3 4 5 6 7 8; do
  q=$((NINE_W - 30))x$((NINE_H / 2))+$((304 + NINE_W * (t % 3)))+$((42 + NINE_H / 4 + NINE_H * (t / 3)))
  [ "$(changed nine_a nine_b $q 2>/dev/null || echo 0)" -gt 100 ] 2>/dev/null && NINE_MOVING=$((NINE_MOVING + 1))
done
NINE_SIZES=$(grep "first picture painted" "$LOG" | tail -n +$(( $(cat "$WORK/nine_first.txt") + 1 )) |
  sed -E 's/.*\(([0-9]+x[0-9]+)\).*/\1/' | sort | uniq -c | awk '{printf "%s%s x%s", sep, $2, $1; sep=", "}')

# --- close the viewer ----------------------------------------------------------
click $CLOSE_X 16
for _ in $(seq 1 50); do kill -0 $VIEWER_PID 2>/dev/null || break; sleep 0.1; done
kill -0 $VIEWER_PID 2>/dev/null || { wait $VIEWER_PID 2>/dev/null; VIEWER_PID=""; }

# --- figures -------------------------------------------------------------------
counts() { echo "$1" | sed -E 's/.*converted ([0-9]+), handed ([0-9]+), painted ([0-9]+).*/\1 \2 \3/'; }
read -r CV0 HD0 PT0 <<<"$(counts "$C0")"
read -r CV1 HD1 PT1 <<<"$(counts "$C1")"
CT0=$(echo "$C0" | stamp_ms) CT1=$(echo "$C1" | stamp_ms)
python3 - "$TICKS" "$V0" "$V1" "$X0" "$X1" "$S0" "$S1" "$T0" "$T1" \
  "${CV0:-0}" "${HD0:-0}" "${PT0:-0}" "${CV1:-0}" "${HD1:-0}" "${PT1:-0}" "${CT0:-0}" "${CT1:-0}" \
  "$RSS_PEAK" "$RSS_END" "$HWM" "$MOVING" "$U0" "$U1" "$WORK/sim.err" "$LOG" "$SCREEN" \
  "$WORK/stalls.txt" "$COLD_MS" "${OPEN_MS[@]}" >"$WORK/table.txt" <<'EOF'
import re, sys, statistics
a = sys.argv[1:]
tck = float(a[0]); v0, v1, x0, x1, s0, s1 = map(float, a[1:7]); t0, t1 = map(float, a[7:9])
cv0, hd0, pt0, cv1, hd1, pt1, ct0, ct1 = map(float, a[9:17])
rss_peak, rss_end, hwm = map(float, a[17:20]); moving = int(a[20])
u0, u1 = int(a[21]), int(a[22]); sim_log, viewer_log, screen = a[23], a[24], a[25]
stall_file, cold = a[26], a[27]
opens = a[28:]
stalls = [tuple(map(int, l.split())) for l in open(stall_file) if l.strip()]

# Glass-to-glass: the sim's send time of frame N of a session against the
# paint time of picture N of the tile showing it (sessions and tiles paired
# in the order their first frame was sent / painted).
sent = {}
for m in re.finditer(r"session (-?\d+) channel 2 frame (\d+) sent at (\d+) us", open(sim_log, errors="replace").read()):
    sent.setdefault(m.group(1), {})[int(m.group(2))] = int(m.group(3))
painted = {}
for m in re.finditer(r"picture (\d+) of (\S+) painted at (\d+) us", open(viewer_log, errors="replace").read()):
    painted.setdefault(m.group(2), []).append((int(m.group(1)), int(m.group(3))))
sessions = sorted(sent, key=lambda k: min(sent[k].values()))
widgets = sorted(painted, key=lambda k: painted[k][0][1])
g2g, g2g_spans = [], []
for s_id, w in zip(sessions, widgets):
    for n, t in painted[w]:
        if u0 <= t <= u1 and n in sent[s_id]:
            g2g.append((t - sent[s_id][n]) / 1000.0)
            g2g_spans.append((g2g[-1], sent[s_id][n], t))
g2g.sort()
pct = lambda p: g2g[min(len(g2g) - 1, int(p / 100.0 * len(g2g)))]
wall = (t1 - t0) / 1000.0
viewer = (v1 - v0) / tck / wall * 100
xsrv = (x1 - x0) / tck / wall * 100
sim = (s1 - s0) / tck / wall * 100
cwall = (ct1 - ct0) / 1000.0 or 1
conv, hand, paint = cv1 - cv0, hd1 - hd0, pt1 - pt0
ok = lambda good: "ok" if good else "MISSED"
rows = []
print()
print("Zorvix viewer, four cameras 1080p25 H.264 in 2x2 (raster path, Xvfb " + screen + "), "
      f"window {wall:.1f} s")
print(f"{'figure':<48}{'measured':>14}  {'target':<14}{'':>6}")
print("-" * 84)
def row(name, value, target, good):
    print(f"{name:<48}{value:>14}  {target:<14}{ok(good) if good is not None else '':>6}")
both = viewer + xsrv
# The 2x2 cameras' first pictures (the 3x3 part's come after them).
sizes = re.findall(r"first picture painted \((\d+x\d+)\)", open(viewer_log, errors="replace").read())[:4]
row("picture size of the tiles' streams", ", ".join(sorted(set(sizes))) or "none", "1920x1080", sizes and set(sizes) == {"1920x1080"})
row("CPU viewer + X server (% of one core)", f"{both:.1f} %", "< 60 %", both < 60)
row("  viewer process", f"{viewer:.1f} %", "", None)
row("  X server (Xvfb)", f"{xsrv:.1f} %", "", None)
row("  (zorvix-sim, not counted)", f"{sim:.1f} %", "", None)
expected = 4 * 25 * cwall
row(f"pictures converted in {cwall:.1f} s (4 x 25 fps = {expected:.0f})", f"{conv:.0f}", "", None)
row("pictures painted", f"{paint:.0f} ({paint / cwall:.1f}/s)", "", None)
# Dropped pictures: gaps in the numbers of each tile's painted pictures.
gaps = []
for w, seq in painted.items():
    prev = None
    for n, t in seq:
        if u0 <= t <= u1 and prev is not None and n > prev + 1:
            gaps.append((t, n - prev - 1))
        prev = n
dropped = sum(c for _, c in gaps)
after_stall = sum(c for t, c in gaps if any(0 <= t - end <= 1_000_000 for end, _ in stalls))
row("pictures dropped (converted, never painted)", f"{dropped}", "", None)
row("  while the machine ran smoothly", f"{dropped - after_stall}", "0", dropped == after_stall)
row("  within 1 s after the machine stood still", f"{after_stall}", "", None)
row("machine stalls > 40 ms (probe) / longest",
    f"{len(stalls)} / {max((l for _, l in stalls), default=0)} ms", "", None)
row("tiles with a moving picture", f"{moving} of 4", "4", moving == 4)
row("resident memory, peak in window (VmRSS)", f"{rss_peak / 1024:.0f} MB", "< 250 MB", rss_peak / 1024 < 250)
row("  VmRSS at the end / VmHWM", f"{rss_end / 1024:.0f} / {hwm / 1024:.0f} MB", "", None)
nums = [float(o) for o in opens if o != "none"]
for i, o in enumerate(opens):
    row(f"double-click to first picture, camera {i + 1}", "no picture" if o == "none" else f"{float(o):.0f} ms",
        "< 500 ms", o != "none" and float(o) < 500)
print("  (direct P2P sessions on loopback, connected in the background after sign-in)")
if nums:
    row("  median / worst", f"{statistics.median(nums):.0f} / {max(nums):.0f} ms", "", None)
row("double-click to first picture, cold (camera 5)", "no picture" if cold == "none" else f"{float(cold):.0f} ms",
    "< 500 ms", cold != "none" and float(cold) < 500)
print("  (a low-power camera not connected before: waking, the direct connection and the")
print("   camera sign-in are included)")
if g2g:
    p50, p99 = pct(50), pct(99)
    row("glass-to-glass p50", f"{p50:.1f} ms", "< 60 ms", p50 < 60)
    row("glass-to-glass p99", f"{p99:.1f} ms", "< 120 ms", p99 < 120)
    row(f"  pictures paired / min / max", f"{len(g2g)} / {g2g[0]:.0f} / {g2g[-1]:.0f} ms", "", None)
    # The same without the frames on their way while the machine stood
    # still, or within a second after (those wait for the machine, not the
    # viewer).
    calm = sorted(d for d, s_us, p_us in g2g_spans
                  if not any(s_us - 1_000_000 <= end <= p_us + late * 1000 for end, late in stalls))
    if calm:
        q = lambda p: calm[min(len(calm) - 1, int(p / 100.0 * len(calm)))]
        row("  p50 / p99 away from the machine's stalls", f"{q(50):.1f} / {q(99):.1f} ms", "", None)
else:
    row("glass-to-glass", "no pairs", "< 60 / 120 ms", False)
EOF
cat "$WORK/table.txt"
# 3x3 beside 2x2: the same CPU figure over a window of the same length.
awk -v tck="$TICKS" -v v0="$V0" -v v1="$V1" -v x0="$X0" -v x1="$X1" -v t0="$T0" -v t1="$T1" \
    -v nv0="$N_V0" -v nv1="$N_V1" -v nx0="$N_X0" -v nx1="$N_X1" -v nt0="$N_T0" -v nt1="$N_T1" \
    -v moving="$NINE_MOVING" -v sizes="$NINE_SIZES" 'BEGIN {
  four = ((v1 - v0) + (x1 - x0)) / tck / ((t1 - t0) / 1000) * 100
  nine_v = (nv1 - nv0) / tck / ((nt1 - nt0) / 1000) * 100
  nine_x = (nx1 - nx0) / tck / ((nt1 - nt0) / 1000) * 100
  printf "\nZorvix viewer, nine cameras in 3x3 at the reduced profile, window %.1f s\n", (nt1 - nt0) / 1000
  printf "%-48s%14s  %-14s\n", "figure", "measured", "beside"
  for (i = 0; i < 84; i++) printf "-"; printf "\n"
  printf "%-48s%14s  %-14s\n", "picture size of the tiles\047 streams", sizes == "" ? "none" : sizes, "640x360"
  printf "%-48s%12.1f %%  %-14s\n", "CPU viewer + X server (% of one core)", nine_v + nine_x, sprintf("2x2: %.1f %%", four)
  printf "%-48s%12.1f %%\n", "  viewer process", nine_v
  printf "%-48s%12.1f %%\n", "  X server (Xvfb)", nine_x
  printf "%-48s%14s  %-14s\n", "tiles with a moving picture", moving " of 9", "9"
}'
