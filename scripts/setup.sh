#!/usr/bin/env bash
# First command of the README: installs what is missing, builds, and runs the example
# application through a short device-control session.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build
container=$(mktemp -d)
trap 'rm -rf "$container"' EXIT
# Give the script application a moment to build its views before describing them.
{ sleep 1; printf '%s\n' '{"cmd":"describe"}' '{"cmd":"quit"}'; } |
  "$root/build/zolhost/zolhost" run "$root/examples/ZOLMobile.app" --container "$container" \
    --device-data "$container/device" --control --timeout 30
