#!/usr/bin/env bash
# Measures reload on save: runs the game under Xvfb on a copy of its assets, saves a
# level's source as an editor would (a temporary file renamed over it, then a save in
# place), and prints the game's own timing lines: from the save to the first frame of
# the new map, and the longest frame while the background compile ran.
# With SAVES=N, N more saves follow, alternating a broken source and the good one,
# and the count of maps shown, errors reported and the game's memory before, every
# 20 saves and after are printed.
# MAP is one of the levels (start, yard, depot), or the path of any map source: then its folder
# (the source with its texture archives) is copied and the game plays it with --map.
# Usage: [SAVES=N] scripts/measure-reload.sh [BUILD_DIR] [MAP]   (default: build start)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
map="${2:-start}"
work="$(mktemp -d)"
game=""
trap '[ -n "$game" ] && kill "$game" 2>/dev/null; rm -rf "$work"' EXIT

mkdir -p "$work/Vorn" "$work/tools" "$work/home"
cp -r "$root/Vorn/assets" "$work/Vorn/assets"
ln -s "$root/tools/map_compiler" "$work/tools/map_compiler"
game_args=()
if [ -f "$map" ]; then
    # Any map source: compiled once beside itself, then played from the command line.
    mkdir -p "$work/map"
    cp "$(dirname "$map")"/*.map "$(dirname "$map")"/*.wad "$work/map/" 2>/dev/null || true
    source_file="$work/map/$(basename "$map")"
    compiled="${source_file%.map}.bsp"
    "$root/tools/map_compiler/qbsp" -noverbose "$source_file" "$compiled" >/dev/null
    "$root/tools/map_compiler/vis" -fast "$compiled" >/dev/null
    "$root/tools/map_compiler/light" "$compiled" >/dev/null
    game_args=(--map "$compiled")
else
    # The level to watch is the start-up map, loaded from its compiled file.
    sed -i "s|^map = .*|map = assets/maps/$map.bsp|" "$work/Vorn/assets/Game.ini"
    source_file="$work/Vorn/assets/maps/$map.map"
fi
log="$work/game.log"

cd "$work/Vorn"
# The shell hands its process id to the game, so that the game itself is stopped
# at the end and xvfb-run then takes its display down.
HOME="$work/home" XDG_CONFIG_HOME="$work/home" \
    xvfb-run -a -s "-screen 0 1280x720x24" sh -c 'pid="$1"; shift; echo $$ > "$pid"; exec "$@"' sh "$work/game.pid" "$build/Vorn/Vorn" "${game_args[@]}" \
    >"$log" 2>&1 &
runner=$!
for _ in $(seq 1 100); do [ -s "$work/game.pid" ] && break; sleep 0.1; done
game="$(cat "$work/game.pid")"

wait_for() {  # pattern, count
    for _ in $(seq 1 600); do
        [ "$(grep -c "$1" "$log" || true)" -ge "$2" ] && return 0
        sleep 0.1
    done
    echo "timed out waiting for: $1; the game's log:" >&2
    tail -20 "$log" >&2
    return 1
}

wait_for "Watching" 1
sleep 1
cp "$source_file" "$source_file.tmp" && mv "$source_file.tmp" "$source_file"  # renamed over
wait_for "Reload:" 1
sleep 1
cat "$source_file" > "$source_file.copy" && cat "$source_file.copy" > "$source_file"  # in place
wait_for "Reload:" 2
sleep 1

saves="${SAVES:-0}"
if [ "$saves" -gt 0 ]; then
    cp "$source_file" "$work/good.map"
    { cat "$work/good.map"; echo "this is not a map"; } >"$work/broken.map"
    rss_before="$(awk '/VmRSS/ {print $2}' "/proc/$game/status")"
    shown=2
    reported=0
    for i in $(seq 1 "$saves"); do
        if [ $((i % 2)) -eq 1 ]; then
            cat "$work/broken.map" >"$source_file"
            reported=$((reported + 1))
            wait_for "background compile of .* failed" "$reported"
        else
            cat "$work/good.map" >"$source_file"
            shown=$((shown + 1))
            wait_for "Reload:" "$shown"
        fi
        if [ $((i % 20)) -eq 0 ]; then
            echo "after $i saves: resident memory $(awk '/VmRSS/ {print $2}' "/proc/$game/status") kB"
        fi
    done
    rss_after="$(awk '/VmRSS/ {print $2}' "/proc/$game/status")"
    echo "$saves saves: $((shown - 2)) good ones shown, $reported broken ones reported;" \
        "resident memory ${rss_before} kB before, ${rss_after} kB after"
fi
kill "$game" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
game=""
grep "Reload:" "$log"
