#!/usr/bin/env bash
# Set-up, build, run and test on a Debian machine.
#   ./dev.sh deps    install the Debian packages that are missing
#   ./dev.sh build   configure and build (build/)
#   ./dev.sh run     deps + build, then start the stand-in host with both plug-ins
#   ./dev.sh test    deps + build, then run every test
#   ./dev.sh bench   deps + build, then run the benchmarks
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

deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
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
  deps) deps ;;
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
  *)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 1
    ;;
esac
