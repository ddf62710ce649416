#!/usr/bin/env bash
# Builds the Direct3D 12 tests under ThreadSanitizer (preset "tsan", build/tsan) and runs the test
# of texture uploads on four workers while frames record. Not part of CI: the instrumented build
# of the whole engine and the run take too long there.
#   scripts/tsan-d3d12.sh [gtest filter=ConcurrentUploads.*]
set -euo pipefail
cd "$(dirname "$0")/.."
filter="${1:-ConcurrentUploads.*}"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j3 --target D3D12Tests
# Any report fails the run.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build/tsan/bin/D3D12Tests --gtest_filter="$filter"
