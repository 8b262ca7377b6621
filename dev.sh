#!/usr/bin/env bash
# Set-up, build, run and test on a Debian machine.
#   ./dev.sh deps    install the Debian packages that are missing (and any named after it)
#   ./dev.sh build   configure and build (build/)
#   ./dev.sh run     deps + build, then start the stand-in host with both plug-ins
#                    (without a display: a short demonstration under Xvfb)
#   ./dev.sh test    deps + build, then run every test, then again under the sanitizers
#                    (SKIP_TSAN=1, SKIP_ASAN=1 skip the ThreadSanitizer and Address/UB runs)
#   ./dev.sh bench   deps + build, then run the benchmarks
#   ./dev.sh fuzz    deps + clang, builds fuzz/ (<build>-fuzz), runs each target FUZZ_SECONDS (30)
#                    in FUZZ_JOBS worker processes (nproc), and prints each one's executions
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD=${BUILD_DIR:-$ROOT/build}

PACKAGES=(
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools
  zlib1g-dev libminizip-dev libembree-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
)
# Only the fuzz targets need these.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# deps [EXTRA...]: the packages above and the extra ones.
deps() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "dev.sh: all packages present"
    return
  fi
  echo "dev.sh: installing ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
  local werror=${WERROR:-OFF}
  if [ -n "${CI:-}" ]; then werror=ON; fi
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} -DVALDRUNE_WERROR=$werror >/dev/null
  cmake --build "$BUILD" -j"$(nproc)"
}

# Builds the libFuzzer targets with clang's sanitizers and runs each one
# for a bounded time from its seed corpus (kept in the fuzz build folder).
fuzz() {
  local fuzz_build=${FUZZ_BUILD_DIR:-$BUILD-fuzz}
  local seconds=${FUZZ_SECONDS:-30}
  # Worker processes per target (libFuzzer's fork mode), one per processor
  # unless FUZZ_JOBS says otherwise; FUZZ_JOBS=1 runs a target in one process.
  local jobs=${FUZZ_JOBS:-$(nproc)}
  cmake -S "$ROOT/fuzz" -B "$fuzz_build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
  cmake --build "$fuzz_build" -j"$(nproc)"
  local failed=() totals=()
  for target in "$fuzz_build"/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    local name corpus artifacts log
    name=$(basename "$target")
    corpus="$fuzz_build/corpus/$name"
    artifacts="$fuzz_build/artifacts/$name/"
    log="$fuzz_build/logs/$name.log"
    mkdir -p "$corpus" "$artifacts" "$fuzz_build/logs"
    # Each target's own seeds (fuzz/seeds/<target>/) and those made at build
    # time (the cipher target's, <build>/seeds/<target>/).
    cp -n "$ROOT/fuzz/seeds/$name"/* "$corpus"/ 2>/dev/null || true
    cp -n "$fuzz_build/seeds/$name"/* "$corpus"/ 2>/dev/null || true
    echo "dev.sh: fuzzing $name for $seconds s ($jobs worker(s))"
    # -detect_leaks=0: the readers keep caches across inputs, so every run
    # would be run again for a leak check (about 17 times slower); leaks are
    # the sanitizer run of the test suite's to find. -max_len=4096: settings
    # files of a few hundred bytes to a few kilobytes cover every reader's
    # branches (long texts are the unit tests' work). malloc_context_size=0:
    # no stack recorded at each allocation (a fifth of the time); an
    # artifact run again by hand shows them. -fork: the workers share the
    # corpus, and the first fault any of them finds stops the run.
    local mode=()
    if [ "$jobs" -gt 1 ]; then mode=(-fork="$jobs"); fi
    local status=0
    ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0} "$target" "${mode[@]}" -max_total_time="$seconds" \
        -max_len=4096 -detect_leaks=0 -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" \
        >"$log" 2>&1 || status=$?
    tail -n 20 "$log"
    # Executions of the run, all workers together: the last status line's
    # count in fork mode ("#N: cov: ..."), else the final statistics.
    local runs
    if [ "$jobs" -gt 1 ]; then
      runs=$(grep -aoE '^#[0-9]+: cov:' "$log" | tail -n 1 | tr -dc '0-9')
    else
      runs=$(grep -aoE 'stat::number_of_executed_units: *[0-9]+' "$log" | tail -n 1 | tr -dc '0-9')
    fi
    totals+=("$name ${runs:-?}")
    if [ "$status" -ne 0 ]; then
      failed+=("$name")
    fi
  done
  echo "dev.sh: executions per target in $seconds s (full output in $fuzz_build/logs/):"
  printf '  %s\n' "${totals[@]}"
  if [ ${#failed[@]} -ne 0 ]; then
    echo "dev.sh: fuzzing found faults in ${failed[*]} (inputs in $fuzz_build/artifacts/)" >&2
    return 1
  fi
  echo "dev.sh: fuzzing found no fault"
}

# Runs every benchmark program (regular executable files only: CMake's
# *_autogen folders match the same pattern) and fails when one of them
# reports a figure over its bar or fails to run.
run_benches() {
  local failed=() ran=0
  for b in "$BUILD"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    ran=$((ran + 1))
    echo "dev.sh: running $(basename "$b")"
    if ! "$b" "$@"; then
      failed+=("$(basename "$b")")
    fi
  done
  if [ "$ran" -eq 0 ]; then
    echo "dev.sh: no benchmark program in $BUILD/bench" >&2
    return 1
  fi
  if [ ${#failed[@]} -ne 0 ]; then
    echo "dev.sh: over the bar or failed: ${failed[*]}" >&2
    return 1
  fi
  echo "dev.sh: every benchmark figure is within its bar"
}

# With a display: the host's window. Without one a window would open on
# nobody's screen, so the sample keys run as a short demonstration under
# Xvfb instead: the listener lines go to the terminal and a screenshot is
# saved.
run_host() {
  local host="$BUILD/hostapp/valdrune-host"
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$host" "$@"
  fi
  local demo="$ROOT/hostapp/demo/demo.txt"
  local shot="$BUILD/valdrune-demo.png"
  echo "dev.sh: no display: running the sample keys as a demonstration under Xvfb ($demo)"
  echo "dev.sh: the listener's lines follow"
  local status=0
  xvfb-run -a -s "-screen 0 1600x1000x24" "$host" --script "$demo" --screenshot "$shot" "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "dev.sh: the demonstration failed (exit code $status)" >&2
    return "$status"
  fi
  echo "dev.sh: screenshot of the window after the demonstration: $shot"
  echo "dev.sh: to drive the host yourself, write key presses and listener lines in a file"
  echo "        and run: xvfb-run -a $host --script FILE --screenshot OUT.png"
  echo "        (line format: $host --help)"
}

cmd=${1:-}
shift || true
case "$cmd" in
  deps) deps "$@" ;;
  build) deps; build ;;
  run) deps; build; run_host "$@" ;;
  test)
    deps; build
    cd "$BUILD"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
    cd "$ROOT"
    # The key engine's tests again, under ThreadSanitizer.
    if [ -x tests/run_tsan.sh ] && [ "${SKIP_TSAN:-}" != 1 ]; then
      TSAN_BUILD_DIR="$BUILD-tsan" tests/run_tsan.sh
    fi
    # The whole suite again, under AddressSanitizer and
    # UndefinedBehaviorSanitizer with leak detection.
    if [ -x tests/run_asan.sh ] && [ "${SKIP_ASAN:-}" != 1 ]; then
      ASAN_BUILD_DIR="$BUILD-asan" tests/run_asan.sh
    fi
    ;;
  bench)
    deps; build
    run_benches "$@"
    ;;
  fuzz) deps "${FUZZ_PACKAGES[@]}"; fuzz ;;
  *)
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 1
    ;;
esac
