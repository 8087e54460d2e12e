#!/usr/bin/env bash
# Builds the project (installing what it needs) and runs the whole test suite.
# With KR_SANITIZE=address,undefined (or thread) it builds into its own folder
# with those sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${KR_SANITIZE:-}" ]; then
  export BUILD_DIR=${BUILD_DIR:-build-$(echo "$KR_SANITIZE" | tr ',' '-')}
  export BUILD_TYPE=${BUILD_TYPE:-Debug}
  export CMAKE_EXTRA_ARGS="${CMAKE_EXTRA_ARGS:-} -DKR_SANITIZE=$KR_SANITIZE -DKR_BUILD_BENCH=OFF"
fi
BUILD_DIR=${BUILD_DIR:-build}
scripts/setup.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 suppressions=$PWD/Tests/tsan-suppressions.txt}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" ${CTEST_EXTRA_ARGS:-}
