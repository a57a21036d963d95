#!/usr/bin/env bash
# `zorvix-cli live --record` against zorvix-sim, ended from outside:
# - SIGTERM, SIGINT, SIGHUP (and SIGTERM during sd play and cloud play
#   --record): the recording is closed with its index, ffprobe
#   reads the whole file, and the exit status is 128 + the signal;
# - a file that can grow no more: complete, and a non-zero exit status;
# - SIGKILL: the next start of zorvix-cli (`info`) rebuilds the file from
#   what the writer kept beside it; ffprobe reads it and it holds all but
#   (at most) the last 1.5 s of what was recorded; nothing is left beside it.
#   cli_record_stop_e2e.sh ZORVIX_CLI ZORVIX_SIM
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

mkfifo "$work/ready"
"$sim" --port 0 --p2p-port 0 >"$work/ready" 2>"$work/sim.log" &
pids+=($!)
read -r -t 60 ready <"$work/ready" || fail "zorvix-sim did not start"
json=${ready#ready }
get() { python3 -c 'import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$json" "$1"; }
printf '[env]\np2p_init=%s\n' "$(get p2p_init)" >"$work/config.ini"
data=$work/data
mkdir -p "$data"
common=(--config-dir "$work" --data-dir "$data" --server "$(get discovery_url)"
  --user "$(get user)" --password "$(get password)")
now() { date +%s.%N; }
size() { stat -c %s "$1" 2>/dev/null || echo 0; }
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }

# Records into $data/$1.mp4 until $2 seconds after the first sample reached
# the file, then sends signal $3; sets `recorded` (seconds) and `status`.
record_then() {
  local file=$data/$1.mp4 seconds=$2 sig=$3
  "$cli" "${common[@]}" live "Front Door" --seconds 120 --record "$file" >"$work/cli.log" 2>&1 &
  local pid=$!
  pids+=($pid)
  local first=""
  for _ in $(seq 600); do
    if [ "$(size "$file")" -gt 24 ]; then first=$(now); break; fi  # past the 24-byte header
    sleep 0.05
  done
  [ -n "$first" ] || fail "$1: nothing was recorded"
  sleep "$seconds"
  kill "-$sig" "$pid"
  recorded=$(python3 -c "import sys; print(float(sys.argv[1]) - float(sys.argv[2]))" "$(now)" "$first")
  status=0
  wait "$pid" || status=$?
}

check_whole() {  # name, least duration
  local file=$data/$1.mp4 errors
  errors=$(ffmpeg -v error -i "$file" -f null - 2>&1) || fail "$1: ffmpeg cannot read it"
  [ -z "$errors" ] || fail "$1: decoding errors: $errors"
  local d
  d=$(duration "$file")
  echo "$1: recorded ${recorded} s, file holds ${d} s"
  python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) >= float(sys.argv[2]) else 1)' \
    "$d" "$2" || fail "$1: holds ${d} s, less than $2 s"
}

passed=0
for case in "TERM 15" "INT 2" "HUP 1"; do
  set -- $case
  record_then "stop_$1" 3 "$1"
  [ "$status" -eq $((128 + $2)) ] || fail "SIG$1: exit status $status, not $((128 + $2))"
  grep -q "stopped by SIG$1" "$work/cli.log" || fail "SIG$1: no message"
  check_whole "stop_$1" "$(python3 -c "print($recorded - 1.0)")"
  passed=$((passed + 1))
done


# sd play and cloud play with --record, ended by SIGTERM: the first SD and
# cloud recording of today, a few seconds in.
today=$(date +%F)
sd_at=$("$cli" "${common[@]}" sd list "Front Door" "$today" | awk '/ s /{print $2; exit}')
cloud_at=$("$cli" "${common[@]}" records "Front Door" "$today" | awk 'NR>2{print $1; exit}')
[ -n "$sd_at" ] && [ -n "$cloud_at" ] || fail "no SD or cloud recording today"
for what in "sd play" "cloud play"; do
  set -- $what
  at=$sd_at
  [ "$1" = cloud ] && at=$cloud_at
  at=$(date -d "$today $at 5 seconds" '+%F %T')
  "$cli" "${common[@]}" $1 play "Front Door" "$at" --seconds 60 --record "$data/$1.mp4" \
    >"$work/cli.log" 2>&1 &
  pid=$!
  pids+=($pid)
  for _ in $(seq 600); do [ "$(size "$data/$1.mp4")" -gt 24 ] && break; sleep 0.05; done
  sleep 3
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 143 ] || fail "$1 play, SIGTERM: exit status $status"
  recorded="$1 play"
  check_whole "$1" 2.0
  passed=$((passed + 1))
done

record_then killed 5 KILL
[ -e "$data/killed.mp4.journal" ] || fail "SIGKILL: no journal beside the recording"
ffprobe -v error "$data/killed.mp4" >/dev/null 2>&1 && fail "SIGKILL: readable before the repair?"
"$cli" "${common[@]}" info >"$work/info.log" 2>&1 || fail "info failed after SIGKILL: $(cat "$work/info.log")"
grep -q "repaired" "$work/info.log" || fail "info did not say it repaired: $(cat "$work/info.log")"
[ ! -e "$data/killed.mp4.journal" ] || fail "the journal is still there after the repair"
check_whole killed "$(python3 -c "print($recorded - 1.5)")"
passed=$((passed + 1))

# A file that can grow no more (a file-size limit stands in for a full
# disk): the recording ends early but complete, and the exit status says so.
status=0
(trap '' XFSZ; ulimit -f 100; exec "$cli" "${common[@]}" live "Front Door" --seconds 8 \
  --record "$data/full.mp4") >"$work/cli.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "full disk: exit status 0"
grep -q "ended early" "$work/cli.log" || fail "full disk: no message"
# The limit holds back even the closing index (the blocks kept for it do not
# count against a size limit); then the journal stays and the next start,
# with room again, completes the file.
"$cli" "${common[@]}" info >"$work/info.log" 2>&1 || fail "info failed after the full disk"
[ ! -e "$data/full.mp4.journal" ] || fail "full disk: the journal is still there"
recorded=full
check_whole full 1.0
passed=$((passed + 1))
echo "$passed passed, 0 failed"
