#!/usr/bin/env bash
# Regenerates the game's pictures, models, sounds, texture archive and Game.ini under Vorn/assets,
# and the level editor's game icon tools/trenchbroom/Vorn/Icon.png, with tools/art_gen (fixed
# seeds: the same files every run). With --level it also writes the level sources
# Vorn/assets/maps/start.map, yard.map and depot.map from their descriptions in tools/art_gen
# (the levels' source); compile them afterwards with scripts/compile-levels.sh.
#
#   bash scripts/generate-art.sh [--level] [--contact-sheet <png>]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
if [ ! -f "$root/build/build.ninja" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$root/build" --target art_gen
"$root/build/tools/art_gen/art_gen" "$root/Vorn/assets" --editor "$root/tools/trenchbroom/Vorn" "$@"
echo "generate-art: assets written to Vorn/assets, the editor icon to tools/trenchbroom/Vorn"
