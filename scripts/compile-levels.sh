#!/usr/bin/env bash
# Rebuilds the committed levels Vorn/assets/maps/*.bsp from their sources with the map tools:
# qbsp, vis in its full mode without a budget (these levels are small, so the flow runs to
# the end, on one thread so that a rebuild gives the same rows; the game's own compile step uses
# the fast mode), then light.
# Companion files (.prt, .pts, .log, .minlight) are removed afterwards.
#
#   bash scripts/compile-levels.sh [level ...]      e.g. start yard; default: every level
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --target qbsp vis light >/dev/null
tools="$root/tools/map_compiler"
maps="$root/Vorn/assets/maps"
levels=("$@")
if [ ${#levels[@]} -eq 0 ]; then
  for source in "$maps"/*.map; do levels+=("$(basename "$source" .map)"); done
fi
for level in "${levels[@]}"; do
  base="$maps/$level"
  "$tools/qbsp" -noverbose "$base.map" "$base.bsp"
  "$tools/vis" -budget 0 -threads 1 "$base.bsp"
  "$tools/light" "$base.bsp"
  rm -f "$base.prt" "$base.pts" "$base.log" "$base.minlight"
done
