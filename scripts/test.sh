#!/usr/bin/env bash
# Second command of the README: installs, builds and runs the whole test suite, then
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

run_suite() {
  local dir=$1
  shift
  (cd "$root/$dir" && xvfb-run -a ctest --output-on-failure -j2 "$@")
}

"$root/scripts/build.sh" build -DZOL_SANITIZE=OFF
run_suite build

"$root/scripts/build.sh" build-sanitize -DZOL_SANITIZE=ON -DZOL_BUILD_BENCHMARKS=OFF
# GLib and WebKit keep process-lifetime allocations that LeakSanitizer would report.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_suite build-sanitize
