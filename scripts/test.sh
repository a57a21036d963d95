#!/usr/bin/env bash
# Runs the whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer:
# installs what is missing, configures, builds, then runs ctest.
# Extra arguments go to ctest (e.g. -L unit, -R Log).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
# The structure first: an include across the folder table fails at once.
python3 scripts/check_layers.py
# ... and unformatted code.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "format: every file as .clang-format has it"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan --parallel 2 "$@"
