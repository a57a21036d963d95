#!/usr/bin/env bash
# package_test.sh BUILD_DIR SOURCE_DIR
set -u
BUILD=${1:?build dir}
SRC=${2:?source dir}
WORK=$(mktemp -d /tmp/zorvix-package.XXXXXX)
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
XVFB_PID=""
VIEWER_PID=""
cleanup() {
  [ -n "$VIEWER_PID" ] && kill "$VIEWER_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  [ "$FAILED" = 0 ] && rm -rf "$WORK" || echo "kept $WORK"
}
trap cleanup EXIT

EXPECTED="/usr/bin/zorvix /usr/bin/zorvix-cli /usr/bin/zorvix-sim /usr/bin/zorvix-p2pd
/usr/share/zorvix/gui/gui.desc /usr/share/applications/zorvix.desktop
/usr/share/metainfo/example.zorvix.Viewer.metainfo.xml
/usr/share/icons/hicolor/scalable/apps/zorvix.svg /usr/share/icons/hicolor/48x48/apps/zorvix.png
/usr/share/icons/hicolor/256x256/apps/zorvix.png /usr/share/man/man1/zorvix.1
/usr/share/man/man1/zorvix-cli.1 /usr/share/man/man1/zorvix-sim.1 /usr/share/man/man1/zorvix-p2pd.1
/usr/share/bash-completion/completions/zorvix-cli"

# 1. cmake --install into a temporary prefix.
DESTDIR="$WORK/root" cmake --install "$BUILD" --prefix /usr >"$WORK/install.log" 2>&1 || fail "install failed"
for f in $EXPECTED; do [ -f "$WORK/root$f" ] || fail "not installed: $f"; done

# 2. The validators.
desktop-file-validate "$WORK/root/usr/share/applications/zorvix.desktop" || fail "desktop entry invalid"
appstreamcli validate --no-net "$WORK/root/usr/share/metainfo/example.zorvix.Viewer.metainfo.xml" \
  >"$WORK/appstream.log" 2>&1 || { cat "$WORK/appstream.log"; fail "metainfo invalid"; }
for m in "$WORK"/root/usr/share/man/man1/*.1; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$m" >/dev/null 2>"$WORK/man.err" || fail "man page $m"
  [ -s "$WORK/man.err" ] && { cat "$WORK/man.err"; fail "man page warnings: $m"; }
done
bash -n "$WORK/root/usr/share/bash-completion/completions/zorvix-cli" || fail "completion script"

# 3. The installed programs run from the prefix.
"$WORK/root/usr/bin/zorvix-cli" --config-dir "$WORK/cfg-cli" info >"$WORK/info.txt" 2>&1 \
  || fail "installed zorvix-cli info"
grep -q "^Zorvix V" "$WORK/info.txt" || fail "zorvix-cli info: $(cat "$WORK/info.txt")"

for n in $(seq 141 190); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then DISPLAY_NUM=$n; break; fi
done
export DISPLAY=:$DISPLAY_NUM
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$DISPLAY_NUM ] && break; sleep 0.1; done
mkdir -p "$WORK/cfg" "$WORK/data"
ZORVIX_KEYRING=off LANGUAGE=en ZORVIX_VIDEO_PATH=raster ZORVIX_SOUND=null \
  "$WORK/root/usr/bin/zorvix" --demo --config-dir "$WORK/cfg" --data-dir "$WORK/data" >"$WORK/viewer.out" 2>&1 &
VIEWER_PID=$!
for _ in $(seq 1 600); do
  grep -q "Main window created and shown" "$WORK/cfg/zorvix.log" 2>/dev/null && break
  kill -0 $VIEWER_PID 2>/dev/null || break
  sleep 0.2
done
grep -q "skin: $WORK/root/usr/bin/../share/zorvix/gui/gui.desc" "$WORK/cfg/zorvix.log" \
  || fail "the installed viewer did not take the installed skin: $(grep -a 'skin:' "$WORK/cfg/zorvix.log")"
sleep 2
# Double-click the first camera; a moving picture is the first picture.
xdotool mousemove 68 148 click --repeat 2 --delay 80 1
sleep 4
import -window root "$WORK/a.png"; sleep 1; import -window root "$WORK/b.png"
CHANGED=$(compare -metric AE -fuzz 3% -extract 980x680+290+44 "$WORK/a.png" "$WORK/b.png" null: 2>&1 | cut -d' ' -f1)
[ "${CHANGED:-0}" -gt 500 ] || fail "no moving picture from the installed viewer ($CHANGED)"
kill "$VIEWER_PID"; wait "$VIEWER_PID" 2>/dev/null; VIEWER_PID=""

# 4. cpack builds a Debian package holding the same files.
(cd "$BUILD" && cpack -G DEB -B "$WORK/deb" >"$WORK/cpack.log" 2>&1) || { tail -20 "$WORK/cpack.log"; fail "cpack"; }
DEB=$(ls "$WORK"/deb/zorvix_*.deb 2>/dev/null | head -1)
if [ -n "$DEB" ]; then
  dpkg-deb -c "$DEB" >"$WORK/deb.txt"
  for f in $EXPECTED; do grep -q " \.$f\$" "$WORK/deb.txt" || fail "not in the package: $f"; done
  dpkg-deb -f "$DEB" Depends | grep -q "libqt6widgets6" || fail "no computed dependencies: $(dpkg-deb -f "$DEB" Depends)"
else
  fail "no .deb made"
fi

[ $FAILED = 0 ] && echo "package: all checks passed"
exit $FAILED
