#!/usr/bin/env bash
# Set-up, build, run and test on a Debian machine.
#   ./dev.sh deps    install the Debian packages that are missing (and any named after it)
#   ./dev.sh build   configure and build (build/)
#   ./dev.sh run     deps + build, then start the stand-in host with both plug-ins
#   ./dev.sh test    deps + build, then run every test
#   ./dev.sh bench   deps + build, then run the benchmarks
#   ./dev.sh fuzz    deps + clang, builds fuzz/ (<build>-fuzz), runs each target FUZZ_SECONDS (30)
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
  cmake -S "$ROOT/fuzz" -B "$fuzz_build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$fuzz_build" -j"$(nproc)"
  local failed=()
  for target in "$fuzz_build"/fuzz_*; do
    [ -x "$target" ] || continue
    local name corpus artifacts
    name=$(basename "$target")
    corpus="$fuzz_build/corpus/$name"
    artifacts="$fuzz_build/artifacts/$name/"
    mkdir -p "$corpus" "$artifacts"
    cp -n "$fuzz_build"/seeds/* "$corpus"/ 2>/dev/null || true
    echo "dev.sh: fuzzing $name for $seconds s"
    if ! "$target" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$corpus"; then
      failed+=("$name")
    fi
  done
  if [ ${#failed[@]} -ne 0 ]; then
    echo "dev.sh: fuzzing found faults in ${failed[*]} (inputs in $fuzz_build/artifacts/)" >&2
    return 1
  fi
  echo "dev.sh: fuzzing found no fault"
}

run_host() {
  local args=("$@")
  local host="$BUILD/hostapp/valdrune-host"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$host" "${args[@]}"
  fi
  exec "$host" "${args[@]}"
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
    ;;
  bench)
    deps; build
    for b in "$BUILD"/bench/bench_*; do
      [ -x "$b" ] && "$b" "$@"
    done
    ;;
  fuzz) deps "${FUZZ_PACKAGES[@]}"; fuzz ;;
  *)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 1
    ;;
esac
