#!/usr/bin/env bash
# Renderer benchmark: frames per second and CPU milliseconds per frame drawing
# the first level and the real maps at a 1280 x 720 window from fixed cameras
# (info_player_start turned to four headings), with and without the map pass,
# with each map's load and switch times (the real maps need ../shared/testdata
# and are skipped without it), then gamebench: the game itself along a fixed
# route through the first level, its frame split into parts, and R.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh" >/dev/null
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target mapview gamebench >/dev/null
frames="${FRAMES:-60}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# The summary line of each run, and the load and map-switch lines once per map.
summary() { grep '^mapview: [0-9]* frames' | sed 's/^mapview: //'; }
loads() { grep -E '^mapview: (first load|map switch)' | sed 's/^mapview: /  /'; }

run_mapview() {  # <label> <command...>
  local label="$1" mode yaw output
  shift
  for yaw in 0 90 180 270; do
    for mode in "" "--skip-map-pass"; do
      output="$("$@" --size 1280x720 --frames "$frames" --yaw "$yaw" --bench $mode 2>/dev/null)"
      echo "$label yaw $yaw ${mode:-(full frame)}: $(summary <<<"$output")"
      if [ "$yaw" = 0 ] && [ -z "$mode" ]; then loads <<<"$output"; fi
    done
  done
}

mapview=("$root/build/tools/mapview/mapview")
if [ -z "${DISPLAY:-}" ]; then mapview=(xvfb-run -a -s "-screen 0 1920x1080x24" "${mapview[@]}"); fi
run_mapview start.bsp "${mapview[@]}" "$root/Vorn/assets/maps/start.bsp" "$out/frame.png"

real="${VORN_TESTDATA_DIR:-$root/../shared/testdata}/real"
if [ -d "$real" ]; then
  for map in LQ_greenwood.bsp lq_fw1.bsp; do
    run_mapview "$map" bash "$root/scripts/mapview_real.sh" "$map" "$out/frame.png"
  done
else
  echo "bench_render: $real not found; the real maps are skipped"
fi

# Only gamebench's own lines are kept: the engine logs to stderr and the map tools,
# which compile the level at start-up, print to stdout.
gamebench=("$root/build/tools/gamebench/gamebench")
if [ -n "${GAMEBENCH_FRAMES:-}" ]; then gamebench+=(--frames "$GAMEBENCH_FRAMES"); fi
if [ -z "${DISPLAY:-}" ]; then gamebench=(xvfb-run -a -s "-screen 0 1920x1080x24" "${gamebench[@]}"); fi
"${gamebench[@]}" 2> >(grep '^gamebench:' >&2) | grep -E '^(gamebench:|  )'
