#!/usr/bin/env bash
# Counts crack pixels in renders of the real map sources compiled by our qbsp: the scene is
# cleared to cyan and every pixel left cyan after drawing the (sealed) map shows the background
# through a seam. Views: up to 16 point entities (player starts first, then items, lights ...)
# spread over the map, each at 24 units above its origin, looking along the four axes level and
# 30 degrees down.
#   scripts/crack_pixels.sh [qbsp options...]      e.g. -notjunc to see the cracks without repair
# Lights (often in the ceiling) are not used; a place where a view has more than 2 % of its
# pixels uncovered looks out of the map (an entity in or outside the walls) and is left out.
# Prints one line per map: views, background pixels in total and in the worst view.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
real="${VORN_TESTDATA_DIR:-$root/../shared/testdata}/real"
[ -f "$real/lqdm2_a6.map" ] || { echo "crack_pixels: $real not found" >&2; exit 1; }
qbsp="${QBSP:-$root/tools/map_compiler/qbsp}"
mapview="$root/build/tools/mapview/mapview"
[ -x "$mapview" ] || cmake --build "$root/build" --target mapview >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/game/assets/maps" "$scratch/maps"
for dir in shaders textures meshes; do ln -s "$root/Vorn/assets/$dir" "$scratch/game/assets/$dir"; done
perl -e '
  open(my $in, "<:raw", $ARGV[0]) or die; local $/; my $pal = <$in>;
  open(my $out, ">:raw", $ARGV[1]) or die;
  print $out "WAD2", pack("V V", 1, 12 + 768), $pal,
        pack("V V V C C v a16", 12, 768, 768, 0x40, 0, 0, "palette");
' "$real/palette.lmp" "$scratch/game/assets/maps/start.wad"
cp "$real/prototype.wad" "$scratch/maps/prototype_1_2.wad"
for wad in lq_squid.wad sq_liquids.wad lq_health.wad; do cp "$real/$wad" "$scratch/maps/"; done
if [ -x "$root/build/tools/map_compiler/bench/mapc_bsp2wad" ]; then
  "$root/build/tools/map_compiler/bench/mapc_bsp2wad" "$real/LQ_greenwood.bsp" "$scratch/maps/texturefreedoom1.wad" >/dev/null
fi

for map in ${MAPS:-b_bh25 lqdm2_a6 lq_greenwood}; do
  cp "$real/$map.map" "$scratch/maps/"
  "$qbsp" -noverbose "$@" "$scratch/maps/$map.map" "$scratch/maps/$map.bsp" >/dev/null 2>&1 || {
    echo "$map: qbsp failed"; continue; }
  # Origins of point entities, player starts first, at most 16 spread over the list.
  mapfile -t starts < <(awk '
    /^\{/ { cls = ""; org = "" }
    /"classname"/ { cls = $0 }
    /"origin"/ { split($0, q, "\""); org = q[4] }
    /^\}/ { if (org != "" && cls !~ /"light/) { if (cls ~ /info_player_/) first[nf++] = org; else rest[nr++] = org } }
    END {
      for (i = 0; i < nf && i < 16; i++) print first[i]
      left = 16 - (nf < 16 ? nf : 16)
      step = nr > left && left > 0 ? nr / left : 1
      for (k = 0; k < left && int(k * step) < nr; k++) print rest[int(k * step)]
    }' "$real/$map.map")
  views=0; total=0; worst=0; outside=0
  for origin in "${starts[@]}"; do
    read -r x y z <<<"$origin"
    counts=()
    for view in "0 0" "90 0" "180 0" "270 0" "0 -30" "90 -30" "180 -30" "270 -30"; do
      read -r yaw pitch <<<"$view"
      n=$("$mapview" "$scratch/maps/$map.bsp" "$scratch/view.png" --game-dir "$scratch/game" --frames 1 \
            --pos "$x" "$y" "$((${z%.*} + 24))" --yaw "$yaw" --pitch "$pitch" --count-background 2>/dev/null |
          awk '/background pixels/ { print $2 }')
      counts+=("${n:-0}")
      if [ -n "${VERBOSE:-}" ]; then echo "  $map at $x $y $z yaw $yaw pitch $pitch: ${n:-0}" >&2; fi
    done
    # A camera out of the map sees large uncovered areas: leave that place out.
    out=0
    for n in "${counts[@]}"; do if [ "$n" -gt 4608 ]; then out=1; fi; done
    if [ "$out" = 1 ]; then outside=$((outside + 1)); continue; fi
    for n in "${counts[@]}"; do
      views=$((views + 1)); total=$((total + n))
      if [ "$n" -gt "$worst" ]; then worst=$n; fi
    done
  done
  echo "$map: $views views, $total background pixels, worst view $worst ($outside places out of the map left out)"
done
