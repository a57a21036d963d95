#!/usr/bin/env bash
# Runs the libFuzzer drivers for a while each:
#
#   scripts/fuzz.sh [driver|all] [seconds]     (default: all, 60 s each)
#
# Configures and builds build/fuzz (clang 14, the `fuzz` preset; only the
# drivers asked for), then runs one driver at a time, never two: the machine
# is shared. Each run starts from the committed seeds in fuzz/corpus/<driver>
# and keeps what it finds in build/fuzz/corpus/<driver>; a crashing input
# lands in build/fuzz/artifacts/<driver>/. To keep a new input for good,
# copy it into fuzz/corpus/<driver>/ (the replay tests then run it in CI), or
# merge the finds with FUZZ_MERGE=1, which adds to the committed folder only
# the inputs that reach new code.
set -euo pipefail
cd "$(dirname "$0")/.."

which="${1:-all}"
seconds="${2:-60}"
lock=/tmp/zorvix-build.lock

drivers=$(sed -n 's/^ *zorvix_fuzz_driver(NAME \([a-z0-9_]*\) .*/\1/p' fuzz/*/CMakeLists.txt | sort)
if [[ "$which" != all ]]; then
  if ! grep -qx "$which" <<<"$drivers"; then
    echo "unknown driver '$which'; drivers:" $drivers >&2
    exit 2
  fi
  drivers="$which"
fi

bash scripts/bootstrap.sh
if [[ ! -f build/fuzz/build.ninja ]]; then
  cmake --preset fuzz >/dev/null
fi
targets=()
for d in $drivers; do targets+=("fuzz_$d"); done
flock "$lock" nice cmake --build build/fuzz --target "${targets[@]}"

# The drivers that read files write their inputs under TMPDIR; in memory the
# INI writer's fsync costs nothing; on disk it makes that driver a hundred times slower.
if [[ -z "${TMPDIR:-}" && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
status=0
for d in $drivers; do
  bin=$(find build/fuzz/fuzz -type f -name "fuzz_$d" -perm -u+x | head -n 1)
  seeds="fuzz/corpus/$d"
  work="build/fuzz/corpus/$d"
  artifacts="build/fuzz/artifacts/$d"
  mkdir -p "$seeds" "$work" "$artifacts"
  echo "== $d: ${seconds}s"
  # -timeout: one input taking this long is a hang; -rss_limit_mb: a runaway allocation.
  rc=0
  nice "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" "$seeds" >"$artifacts/last.log" 2>&1 || rc=$?
  grep -E "DONE|^stat::(average_exec_per_sec|new_units_added)|ERROR|SUMMARY|artifact" \
    "$artifacts/last.log" || true
  if [[ $rc -ne 0 ]]; then
    echo "== $d: FAILED (exit $rc), see $artifacts/last.log" >&2
    status=1
  fi
  if [[ "${FUZZ_MERGE:-0}" == 1 ]]; then
    nice "$bin" -merge=1 "$seeds" "$work" >/dev/null 2>&1
  fi
done
exit $status
