#!/usr/bin/env bash
# Renders one of the real maps in ../shared/testdata/real with mapview.
#   scripts/mapview_real.sh <map.bsp name> <out.png> [mapview options...]
# The real maps name their texture archives by their authors' absolute paths and
# carry no palette, so a scratch game folder is laid out for them: the repository's
# shaders, textures and meshes, an "assets/maps/start.wad" holding palette.lmp, and
# the map beside its archives under the file names the map asks for.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
real="${VORN_TESTDATA_DIR:-$root/../shared/testdata}/real"
if [ $# -lt 2 ]; then
  echo "usage: $0 <map.bsp name> <out.png> [mapview options...]" >&2
  exit 2
fi
map="$1"; out="$2"; shift 2
if [ ! -f "$real/$map" ]; then
  echo "mapview_real: $real/$map not found" >&2
  exit 1
fi
mapview="$root/build/tools/mapview/mapview"
[ -x "$mapview" ] || cmake --build "$root/build" --target mapview >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/game/assets/maps" "$scratch/maps"
for dir in shaders textures meshes; do ln -s "$root/Vorn/assets/$dir" "$scratch/game/assets/$dir"; done
# WAD2 with one palette entry (kind 0x40): header, 768 bytes, one directory entry.
perl -e '
  open(my $in, "<:raw", $ARGV[0]) or die; local $/; my $pal = <$in>;
  length($pal) == 768 or die "palette.lmp must be 768 bytes";
  open(my $out, ">:raw", $ARGV[1]) or die;
  print $out "WAD2", pack("V V", 1, 12 + 768), $pal,
        pack("V V V C C v a16", 12, 768, 768, 0x40, 0, 0, "palette");
' "$real/palette.lmp" "$scratch/game/assets/maps/start.wad"
cp "$real/$map" "$scratch/maps/"
cp "$real/prototype.wad" "$scratch/maps/prototype_1_2.wad"
for wad in lq_squid.wad sq_liquids.wad lq_health.wad; do cp "$real/$wad" "$scratch/maps/"; done

out_abs="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
run=("$mapview" "$scratch/maps/$map" "$out_abs" --game-dir "$scratch/game" "$@")
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}"
else
  "${run[@]}"
fi
