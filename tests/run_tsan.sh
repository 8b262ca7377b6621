#!/usr/bin/env bash
# Builds the key engine's tests with ThreadSanitizer in a build folder of
# their own and runs them.
#   tests/run_tsan.sh [gtest arguments]
# TSAN_BUILD_DIR chooses the folder (default: build-tsan next to the sources).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${TSAN_BUILD_DIR:-$ROOT/build-tsan}
FLAGS="-fsanitize=thread -fno-omit-frame-pointer -g -O1"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVALDRUNE_WERROR=OFF \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$BUILD" --target test_engine -j"$(nproc)"
# Qt itself is not instrumented: its own atomics stay out of the report.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 report_signal_unsafe=0}"
QT_QPA_PLATFORM=offscreen "$BUILD/tests/test_engine" "$@"
