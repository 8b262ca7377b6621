#!/usr/bin/env bash
# dev.sh's bench runner and its start on a machine without a display. The
# functions under test are read out of dev.sh itself, so no build or package
# step runs here. Arguments: the source root and the build folder.
set -u
ROOT=$1
REAL_BUILD=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
eval "$(sed -n '/^run_benches() {/,/^}/p' "$ROOT/dev.sh")"
eval "$(sed -n '/^run_host() {/,/^}/p' "$ROOT/dev.sh")"
failures=0
expect() {
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# A bench folder with three programs, one of them over its bar, and the
# folder CMake's automoc leaves with a matching name.
make_bench() {
  local dir=$1/bench name
  mkdir -p "$dir/bench_alpha_autogen"
  for name in alpha beta gamma; do
    printf '#!/bin/sh\necho %s >> "%s/ran"\nexit %s\n' "$name" "$1" "${2:-0}" > "$dir/bench_$name"
    chmod +x "$dir/bench_$name"
  done
}

BUILD=$tmp/passing
make_bench "$BUILD"
out=$(run_benches 2>&1); status=$?
expect "every bench within its bar passes" test "$status" -eq 0
expect "every program runs, not only the first" test "$(sort "$BUILD/ran" | tr '\n' ' ')" = "alpha beta gamma "

BUILD=$tmp/failing
make_bench "$BUILD"
printf '#!/bin/sh\necho beta >> "%s/ran"\necho "figure over its bar" >&2\nexit 1\n' "$BUILD" > "$BUILD/bench/bench_beta"
out=$(run_benches 2>&1); status=$?
expect "a figure over its bar fails the run" test "$status" -ne 0
expect "the programs after the failing one still run" grep -qx gamma "$BUILD/ran"
expect "the failing program is named" grep -q "over the bar or failed: bench_beta" <<<"$out"

BUILD=$tmp/empty
mkdir -p "$BUILD/bench/bench_alpha_autogen"
out=$(run_benches 2>&1); status=$?
expect "a build without bench programs fails" test "$status" -ne 0

# Without a display the sample keys run as a demonstration under Xvfb with
# the real host program: its listener lines reach the terminal and the
# screenshot is where the message says.
BUILD=$REAL_BUILD
rm -f "$BUILD/valdrune-demo.png"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY bash -c "$(declare -f run_host); ROOT='$ROOT' BUILD='$BUILD' run_host" 2>&1); status=$?
expect "the demonstration succeeds" test "$status" -eq 0
expect "the demonstration's listener lines are printed" grep -q '"F: two taps"' <<<"$out"
expect "a context variant ran" grep -q '"H: Editable Poly, two vertices"' <<<"$out"
expect "the screenshot is saved" test -s "$BUILD/valdrune-demo.png"
expect "the screenshot's place is told" grep -q "screenshot of the window after the demonstration: $BUILD/valdrune-demo.png" <<<"$out"

# A host that fails is reported as a failure, not as a demonstration.
BUILD=$tmp/broken
mkdir -p "$BUILD/hostapp"
printf '#!/bin/sh\nexit 3\n' > "$BUILD/hostapp/valdrune-host"
chmod +x "$BUILD/hostapp/valdrune-host"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY bash -c "$(declare -f run_host); ROOT='$ROOT' BUILD='$BUILD' run_host" 2>&1); status=$?
expect "a failing demonstration exits with the host's code" test "$status" -eq 3
expect "a failing demonstration says so" grep -q "the demonstration failed" <<<"$out"

# With a display the host's window opens directly, with the given arguments.
printf '#!/bin/sh\necho "$@" > "%s/args"\n' "$tmp" > "$BUILD/hostapp/valdrune-host"
(DISPLAY=:123 ROOT=$ROOT BUILD=$BUILD run_host --settings /x) >/dev/null 2>&1
expect "with a display the host starts without the demonstration" test "$(cat "$tmp/args" 2>/dev/null)" = "--settings /x"

[ "$failures" -eq 0 ]
