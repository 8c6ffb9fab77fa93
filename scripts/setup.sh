#!/usr/bin/env bash
# First command of the README: installs what is missing, builds what running needs
# (zolhost and what it links; the tests and benchmarks build with ./scripts/test.sh),
# and runs the example application through a short device-control session.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
step() { printf '\n==> [%s/3] %s\n' "$1" "$2"; }

step 1 "installing missing packages"
"$root/scripts/install-deps.sh"

step 2 "building zolhost into build/ (the tests and benchmarks build with ./scripts/test.sh)"
"$root/scripts/build.sh" build --target zolhost

step 3 "running examples/ZOLMobile.app: describe, then quit"
container=$(mktemp -d)
trap 'rm -rf "$container"' EXIT
# Give the script application a moment to build its views before describing them.
{ sleep 1; printf '%s\n' '{"cmd":"describe"}' '{"cmd":"quit"}'; } |
  "$root/build/zolhost/zolhost" run "$root/examples/ZOLMobile.app" --container "$container" \
    --device-data "$container/device" --control --timeout 30
