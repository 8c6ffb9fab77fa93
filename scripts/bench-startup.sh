#!/usr/bin/env bash
# bench-startup.sh [ZOLHOST]: start-up time and peak memory of zolhost (not part of the
# test run). Times `zolhost help`, a bundle without a web view run to its application
# factory (which exits at once), the example application to its quit, and a bundle
# with one web view run to its first loaded page. Uses hyperfine when installed, else a
# loop timed with date; peak memory comes from /usr/bin/time -v.
set -euo pipefail
if [ "${1:-}" = --example-to-quit ]; then
  # ZOLHOST APP CONTAINER DEVICE: the example until its launch counter line, then quit.
  coproc host { "$2" run "$3" --container "$4" --device-data "$5" --control --timeout 30 2>/dev/null; }
  while IFS= read -r line <&"${host[0]}"; do
    case $line in "launch counter:"*) break ;; esac
  done
  echo '{"cmd":"quit"}' >&"${host[1]}"
  wait "$host_PID"
  exit
fi
root=$(cd "$(dirname "$0")/.." && pwd)
zolhost=${1:-$root/build/zolhost/zolhost}
runs=${RUNS:-30}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

make_bundle() {  # DIR SCRIPT
  mkdir -p "$1"
  cat >"$1/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.zol.bench</string></dict></plist>
PLIST
  printf '%s\n' "$2" >"$1/main.jsbundle"
}
make_bundle "$scratch/plain.app" \
  "AppRegistry.registerComponent('ZOLMobile', () => { DeviceControl.exit(0); });"
make_bundle "$scratch/web.app" "AppRegistry.registerComponent('ZOLMobile', ({rootTag}) => {
  const tag = UIManager.createView('WebContentView', {
    newSource: {html: '<p>start</p>'},
    onShouldStartLoadWithRequest: e => NativeModules.WebContentModule.answerNavigation(true, e.lockIdentifier),
    onLoadingFinish: () => DeviceControl.exit(0),
  });
  UIManager.setChildren(rootTag, [tag]);
  UIManager.setFrame(tag, {x: 0, y: 0, width: 393, height: 852});
});"

device=(--container "$scratch/container" --device-data "$scratch/device")
help_cmd="$zolhost help"
plain_cmd="$zolhost run $scratch/plain.app ${device[*]} --test --timeout 30"
example_cmd="bash $root/scripts/bench-startup.sh --example-to-quit $zolhost $root/examples/ZOLMobile.app $scratch/container $scratch/device"
web_cmd="$zolhost run $scratch/web.app ${device[*]} --test --timeout 60"

time_command() {  # NAME COMMAND
  if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 3 --runs "$runs" --export-json "$scratch/$1.json" "$2" >/dev/null 2>&1 ||
      hyperfine --warmup 3 --runs "$runs" --export-json "$scratch/$1.json" "$2" >/dev/null
    python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results'][0]; \
print('%-28s mean %7.1f ms  median %7.1f ms  min %7.1f ms  user+system %7.1f ms' % (sys.argv[2], r['mean']*1e3, r['median']*1e3, r['min']*1e3, (r['user']+r['system'])*1e3))" \
      "$scratch/$1.json" "$1"
  else
    local total=0 start end
    for _ in $(seq "$runs"); do
      start=$(date +%s%N); eval "$2" >/dev/null 2>&1; end=$(date +%s%N)
      total=$((total + end - start))
    done
    printf '%-28s mean %7.1f ms\n' "$1" "$(echo "$total / $runs / 1000000" | bc -l)"
  fi
}

peak_memory() {  # NAME COMMAND
  local kb
  kb=$(eval "/usr/bin/time -v $2" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}')
  printf '%-28s peak RSS %6.1f MB\n' "$1" "$(echo "$kb / 1024" | bc -l)"
}

echo "zolhost: $zolhost ($(ldd "$zolhost" | wc -l) shared objects at start)"
LD_DEBUG=statistics "$zolhost" help 2>&1 >/dev/null | awk '/final number of relocations:/ {print "relocations at start: " $NF}'
time_command help "$help_cmd"
time_command plain-bundle-to-factory "$plain_cmd"
time_command example-to-quit "$example_cmd"
peak_memory help "$help_cmd"
peak_memory plain-bundle-to-factory "$plain_cmd"
peak_memory example-to-quit "$example_cmd"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  time_command web-bundle-to-first-page "$web_cmd"
  peak_memory web-bundle-to-first-page "$web_cmd"
else
  echo "web-bundle-to-first-page: no display (run under xvfb-run -a)"
fi
