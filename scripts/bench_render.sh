#!/usr/bin/env bash
# Benchmark of scale: one table of maps from small to very large. For each map: its faces,
# leaves and layout (version 29 or BSP2), the faces drawn per frame (mean), frames per second
# from fixed views (info_player_start turned to four headings; median and worst) culled and with
# --no-cull, mapview's load and GPU upload milliseconds, the seconds qbsp / vis / light took to
# compile it, and the game's own load time split into read, upload, collision and entities.
# Rows: generated mazes of about 1k, 10k, 100k and 300k faces, generated pillar fields, the
# public maps (../shared/testdata/real, skipped when absent) and our three levels.
# Frame rates are also given as a ratio to F0, the frames/s of start.bsp drawn without the map
# pass in the same run, since machines of this kind differ by up to 2x.
# Tools and options that this build lacks (vis, mapview --no-cull, mapview's faces drawn, the
# game's load split) show as "-".
# Each view is drawn REPEATS times (2) and its best rate kept, F0's as the maps': on machines of
# this kind a passing slowdown of the host can halve one run's rate, and the worst heading would
# show the host rather than the map.
# Environment: FRAMES (frames per view, 60), REPEATS (runs per view, 2), SIZES (maze sizes, "1k 10k 100k 300k"; "" none),
# BENCH_NO_BUILD=1 (use the build as it is), BENCH_KEEP=<dir> (keep the compiled maps there),
# BENCH_PREBUILT="label=path.bsp ..." (maps compiled beforehand, measured without compiling
# them; their compile seconds come from a times.txt beside them, lines "<tool> rc=0 <ms> ms",
# or show "-"). For example SIZES="1k 10k" BENCH_PREBUILT="maze_100k=/tmp/m100/maze.bsp".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
tools="$root/tools/map_compiler"
if [ -z "${BENCH_NO_BUILD:-}" ]; then
  bash "$root/scripts/install-deps.sh" >/dev/null
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  targets=(mapview gamebench qbsp light mapc_genmap)
  if ninja -C "$build" -t targets all 2>/dev/null | grep -q '^vis:'; then targets+=(vis); fi
  cmake --build "$build" --target "${targets[@]}" >/dev/null
fi
frames="${FRAMES:-60}"
repeats="${REPEATS:-2}"
[ "$repeats" -ge 1 ] 2>/dev/null || repeats=1
sizes="${SIZES-1k 10k 100k 300k}"  # SIZES="" leaves the mazes out
work="${BENCH_KEEP:-$(mktemp -d)}"
mkdir -p "$work"
[ -n "${BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

mapview=("$build/tools/mapview/mapview")
gamebench=("$build/tools/gamebench/gamebench")
if [ -z "${DISPLAY:-}" ]; then
  mapview=(xvfb-run -a -s "-screen 0 1920x1080x24" "${mapview[@]}")
  gamebench=(xvfb-run -a -s "-screen 0 1920x1080x24" "${gamebench[@]}")
fi
# What this build offers: each is used when present and shown as "-" when not.
usage="$("$build/tools/mapview/mapview" 2>&1 || true)"
has_no_cull=""; grep -q -- '--no-cull' <<<"$usage" && has_no_cull=1
vis_tool=""; vis_fast=()
if [ -x "$tools/vis" ]; then
  vis_tool="$tools/vis"
  # Its fast mode, as its usage text names it (the game's compile step uses that mode).
  vis_usage="$("$vis_tool" 2>&1 || true)"
  if grep -q -- '--fast' <<<"$vis_usage"; then vis_fast=(--fast); elif grep -q -- '-fast' <<<"$vis_usage"; then vis_fast=(-fast); fi
fi
game_usage="$("$build/tools/gamebench/gamebench" --help 2>&1 || true)"
has_game_map=""; grep -q -- '--map' <<<"$game_usage" && has_game_map=1

# Seconds a command took; "fail(seconds)" when it failed, its last line of output (or its exit
# status) in $work/last_error.
timed() {
  local start end status=0 seconds
  start=$(date +%s%N)
  "$@" >"$work/tool.log" 2>&1 || status=$?
  end=$(date +%s%N)
  seconds="$(awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }')"
  if [ "$status" = 0 ]; then
    echo "$seconds"
    return 0
  fi
  grep -v '^\s*$' "$work/tool.log" | tail -1 >"$work/last_error"
  [ -s "$work/last_error" ] || echo "${1##*/} exited with status $status" >"$work/last_error"
  echo "fail($seconds)"
}

# Faces, leaves and layout read from the file's header (version 29 or BSP2).
header_stats() {
  python3 - "$1" <<'PY'
import struct, sys
with open(sys.argv[1], "rb") as f:
    head = f.read(4 + 15 * 8)
ident = head[:4]
lumps = [struct.unpack_from("<ii", head, 4 + 8 * i) for i in range(15)]
if ident == b"BSP2":
    layout, face_size, leaf_size = "BSP2", 28, 44
elif struct.unpack_from("<i", head)[0] == 29:
    layout, face_size, leaf_size = "v29", 20, 28
else:
    print("? ? ?"); sys.exit()
print(lumps[7][1] // face_size, lumps[10][1] // leaf_size, layout)
PY
}

# Median and worst of a list of numbers ("-" when empty).
median_worst() {
  python3 -c '
import statistics, sys
v = [float(x) for x in sys.argv[1:]]
print(f"{statistics.median(v):.1f} {min(v):.1f}" if v else "- -")' "$@"
}

mean() {
  python3 -c '
import sys
v = [float(x) for x in sys.argv[1:]]
print(f"{sum(v) / len(v):.0f}" if v else "-")' "$@"
}

# The best frames/s of $repeats runs of a mapview command ("" when none printed a rate); the
# first run's output stays in $work/view.out.
best_rate() {
  local best="" rate run output
  for ((run = 0; run < repeats; ++run)); do
    output="$("$@" 2>/dev/null || true)"
    [ "$run" = 0 ] && printf '%s\n' "$output" >"$work/view.out"
    rate="$(sed -n 's/^mapview: [0-9]* frames, \([0-9.]*\) frames\/s.*/\1/p' <<<"$output")"
    if [ -n "$rate" ] && { [ -z "$best" ] || awk -v a="$rate" -v b="$best" 'BEGIN { exit !(a > b) }'; }; then best="$rate"; fi
  done
  echo "$best"
}

# mapview at four headings. Sets: fps_med fps_min (culled, or everything drawn when the build
# does not cull), drawn, nocull_med nocull_min, load_ms upload_ms.
# Arguments: the command that runs mapview for the map, without the view options.
measure_views() {
  local yaw output fps=() nocull=() drawn_list=()
  load_ms="-"; upload_ms="-"
  for yaw in 0 90 180 270; do
    local rate
    rate="$(best_rate "$@" --size 1280x720 --frames "$frames" --yaw "$yaw" --bench)"
    output="$(cat "$work/view.out")"
    [ -n "$rate" ] && fps+=("$rate")
    local d
    d="$(sed -n 's/.* \([0-9.]*\) faces drawn.*/\1/p' <<<"$output" | head -1)"
    [ -n "$d" ] && drawn_list+=("$d")
    if [ "$yaw" = 0 ]; then
      local first
      first="$(grep '^mapview: first load' <<<"$output" || true)"
      if [ -n "$first" ]; then
        load_ms="$(sed 's/.*(read \([0-9.]*\) ms.*/\1/' <<<"$first")"
        upload_ms="$(sed 's/.*GPU upload \([0-9.]*\) ms.*/\1/' <<<"$first")"
      fi
    fi
    if [ -n "$has_no_cull" ]; then
      rate="$(best_rate "$@" --size 1280x720 --frames "$frames" --yaw "$yaw" --bench --no-cull)"
      [ -n "$rate" ] && nocull+=("$rate")
    fi
  done
  read -r fps_med fps_min <<<"$(median_worst "${fps[@]+"${fps[@]}"}")"
  read -r nocull_med nocull_min <<<"$(median_worst "${nocull[@]+"${nocull[@]}"}")"
  drawn="$(mean "${drawn_list[@]+"${drawn_list[@]}"}")"
}

# The game's load of the map split into its parts, when gamebench can load a given map and
# reports "load ... read A ms ... upload B ms ... collision C ms ... entities D ms".
game_load() {  # <bsp>
  game_split="-"
  [ -n "$has_game_map" ] || return 0
  local line
  line="$("${gamebench[@]}" --map "$1" --frames 1 --warm-up 0 2>&1 | grep -m1 '^gamebench: load' | grep 'collision' || true)"
  [ -n "$line" ] || return 0
  game_split="$(sed -E 's/.*read ([0-9.]+) ms.*upload ([0-9.]+) ms.*collision ([0-9.]+) ms.*entities ([0-9.]+) ms.*/\1\/\2\/\3\/\4/' <<<"$line")"
}

row_format='%-24s %7s %7s %-5s %7s %13s %6s %13s %8s %8s %12s %6s %12s %s\n'
print_header() {
  # shellcheck disable=SC2059
  printf "$row_format" map faces leaves fmt drawn "fps med/worst" "xF0" "no-cull m/w" "load ms" "upld ms" \
    "qbsp s" "vis s" "light s" "game read/upload/collision/entities ms"
}
ratio() { python3 -c 'import sys; print("-" if sys.argv[1] == "-" else f"{float(sys.argv[1]) / float(sys.argv[2]):.2f}")' "$1" "$2"; }

# One row. Arguments: label, bsp, qbsp s, vis s, light s, mapview command...
print_row() {
  local label="$1" bsp="$2" qbsp_s="$3" vis_s="$4" light_s="$5"
  shift 5
  local faces leaves layout
  read -r faces leaves layout <<<"$(header_stats "$bsp")"
  measure_views "$@"
  game_load "$bsp"
  # shellcheck disable=SC2059
  printf "$row_format" "$label" "$faces" "$leaves" "$layout" "$drawn" "$fps_med/$fps_min" "$(ratio "$fps_med" "$f0")" \
    "$nocull_med/$nocull_min" "$load_ms" "$upload_ms" "$qbsp_s" "$vis_s" "$light_s" "$game_split${note:+ $note}"
}

# A row for a map whose compile failed: what the tool said.
print_failed_row() {  # label, qbsp s, reason
  # shellcheck disable=SC2059
  printf "$row_format" "$1" - - - - - - - - - "$2" - - "($3)"
}

# Compiles <map> with qbsp, vis (fast mode) when present, then light. Sets qbsp_s vis_s light_s.
compile_map() {
  local map="$1" bsp="${1%.map}.bsp"
  qbsp_s="$(timed "$tools/qbsp" "$map" "$bsp")"
  vis_s="-"; light_s="-"; note=""
  [[ $qbsp_s == fail* ]] && return 0
  if [ -n "$vis_tool" ]; then
    vis_s="$(timed "$vis_tool" "${vis_fast[@]+"${vis_fast[@]}"}" "$bsp")"
    [[ $vis_s == fail* ]] && note="(vis: $(cat "$work/last_error"))"
  fi
  light_s="$(timed "$tools/light" "$bsp")"
  if [[ $light_s == fail* ]]; then note="${note:+$note }(light: $(cat "$work/last_error"))"; fi
  return 0
}

# F0: start.bsp with no map pass, median of the four headings.
start_bsp="$root/Vorn/assets/maps/start.bsp"
f0_rates=()
for yaw in 0 90 180 270; do
  rate="$(best_rate "${mapview[@]}" "$start_bsp" "$work/frame.png" --size 1280x720 --frames "$frames" --yaw "$yaw" \
    --bench --skip-map-pass)"
  [ -n "$rate" ] && f0_rates+=("$rate")
done
read -r f0 _ <<<"$(median_worst "${f0_rates[@]+"${f0_rates[@]}"}")"
echo "F0 (start.bsp without the map pass, median of four headings): $f0 frames/s; $frames frames per view," \
  "1280 x 720; vis: ${vis_tool:+present}${vis_tool:-absent}, --no-cull: ${has_no_cull:+present}${has_no_cull:-absent}"
print_header

genmap="$build/tools/map_compiler/bench/mapc_genmap"
for size in $sizes; do
  mkdir -p "$work/maze_$size"
  map="$work/maze_$size/maze.map"
  "$genmap" "$map" maze --size "$size" >/dev/null
  compile_map "$map"
  if [[ $qbsp_s == fail* ]]; then
    print_failed_row "maze $size" "$qbsp_s" "$(cat "$work/last_error")"
    continue
  fi
  print_row "maze $size" "${map%.map}.bsp" "$qbsp_s" "$vis_s" "$light_s" "${mapview[@]}" "${map%.map}.bsp" "$work/frame.png"
done

# Seconds of one tool from the times.txt beside a prebuilt map ("-" when not recorded).
recorded_seconds() {  # <times.txt> <tool>
  [ -f "$1" ] || { echo "-"; return 0; }
  awk -v tool="$2" '$1 == tool && $2 == "rc=0" { printf "%.2f", $3 / 1000; found = 1; exit }
                    END { if (!found) print "-" }' "$1"
}

for prebuilt in ${BENCH_PREBUILT:-}; do
  label="${prebuilt%%=*}"
  bsp="${prebuilt#*=}"
  if [ ! -f "$bsp" ]; then
    print_failed_row "$label" - "$bsp not found"
    continue
  fi
  times="$(dirname "$bsp")/times.txt"
  note=""
  print_row "$label" "$bsp" "$(recorded_seconds "$times" qbsp)" "$(recorded_seconds "$times" vis)" \
    "$(recorded_seconds "$times" light)" "${mapview[@]}" "$bsp" "$work/frame.png"
done

# Pillar fields: the default 70 x 70 grid (one height, pitch 96) and the mixed-height grid at a
# 64-unit pitch under a 384-unit ceiling.
for field in "p96:4900" "p64mixed:4900 --pitch 64 --heights 64,96,128,160 --ceiling 384"; do
  name="${field%%:*}"
  mkdir -p "$work/pillars_$name"
  map="$work/pillars_$name/pillars.map"
  # shellcheck disable=SC2086
  "$genmap" "$map" pillars ${field#*:} >/dev/null
  compile_map "$map"
  if [[ $qbsp_s == fail* ]]; then
    print_failed_row "pillars $name" "$qbsp_s" "$(cat "$work/last_error")"
    continue
  fi
  print_row "pillars $name" "${map%.map}.bsp" "$qbsp_s" "$vis_s" "$light_s" "${mapview[@]}" "${map%.map}.bsp" \
    "$work/frame.png"
done

real="${VORN_TESTDATA_DIR:-$root/../shared/testdata}/real"
if [ -d "$real" ]; then
  for map in LQ_greenwood.bsp lq_fw1.bsp lqdm13_a3.bsp; do
    [ -f "$real/$map" ] || continue
    # Their own builds: compiled elsewhere, so no compile times.
    note=""
    print_row "$map" "$real/$map" - - - bash "$root/scripts/mapview_real.sh" "$map" "$work/frame.png"
  done
else
  echo "($real not found: the public maps are skipped)"
fi

# Our levels: compile times from their sources, the committed builds drawn.
for level in start yard depot; do
  mkdir -p "$work/level_$level"
  cp "$root/Vorn/assets/maps/$level.map" "$root/Vorn/assets/maps/start.wad" "$work/level_$level/"
  compile_map "$work/level_$level/$level.map"
  print_row "$level.bsp" "$root/Vorn/assets/maps/$level.bsp" "$qbsp_s" "$vis_s" "$light_s" \
    "${mapview[@]}" "$root/Vorn/assets/maps/$level.bsp" "$work/frame.png"
done
