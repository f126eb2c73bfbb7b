#!/usr/bin/env bash
# Times qbsp, vis and light on the largest real map source (when the shared test data is present)
# and on a generated map of 5,000 brushes, and qbsp on pillar fields. Prints one line per run; for
# lq_greenwood also how much each leaf sees with our vis (fast, full, and full without a budget, in
# that order) and with the public build's own visibility.
# LEAF_SWEEP=1 also prints the leaves qbsp makes on pillar fields across pitches and heights.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target qbsp vis light mapc_genmap mapc_bsp2wad mapc_visshare mapc_leafsweep >/dev/null
tools="$root/tools/map_compiler"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

time_run() {  # label, command...
  local label="$1"; shift
  local start end ms note=""
  start=$(date +%s%N)
  # A map over the version-29 limits fails: its time is still shown, with the tool's reason.
  "$@" >"$work/run.log" 2>&1 || note="  (failed: $(grep -v '^\s*$' "$work/run.log" | tail -1))"
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  printf '%-34s %d.%03d s%s\n' "$label" $((ms / 1000)) $((ms % 1000)) "$note"
}

real="$root/../shared/testdata/real"
if [ -f "$real/lq_greenwood.map" ]; then
  cp "$real/lq_greenwood.map" "$work/"
  # Its own archives are not in the test data: take the textures from the reference build.
  "$root/build/tools/map_compiler/bench/mapc_bsp2wad" "$real/LQ_greenwood.bsp" "$work/texturefreedoom1.wad"
  time_run "qbsp lq_greenwood.map" "$tools/qbsp" -noverbose "$work/lq_greenwood.map" "$work/lq_greenwood.bsp"
  share="$root/build/tools/map_compiler/bench/mapc_visshare"
  cp "$work/lq_greenwood.bsp" "$work/greenwood_fast.bsp"
  cp "$work/lq_greenwood.prt" "$work/greenwood_fast.prt"
  time_run "vis -fast lq_greenwood.bsp" "$tools/vis" -fast "$work/greenwood_fast.bsp"
  time_run "vis lq_greenwood.bsp" "$tools/vis" "$work/lq_greenwood.bsp"
  "$share" "$work/greenwood_fast.bsp" "$work/lq_greenwood.bsp" "$real/LQ_greenwood.bsp"
  if [ "${VIS_UNBOUNDED:-0}" = 1 ]; then  # minutes: the flow without a budget, for tightness
    cp "$work/greenwood_fast.bsp" "$work/greenwood_exact.bsp"
    cp "$work/lq_greenwood.prt" "$work/greenwood_exact.prt"
    time_run "vis -budget 0 lq_greenwood.bsp" "$tools/vis" -budget 0 "$work/greenwood_exact.bsp"
    "$share" "$work/greenwood_exact.bsp"
  fi
  time_run "light lq_greenwood.bsp" "$tools/light" "$work/lq_greenwood.bsp"
  reference="$root/../shared/testdata/reference/lq_greenwood.bsp"
  if [ -f "$reference" ]; then
    # The standard tools' build, re-lit: their own light took 0.13 s on it (reference/README.md).
    cp "$reference" "$work/reference_greenwood.bsp"
    time_run "light standard lq_greenwood.bsp" "$tools/light" "$work/reference_greenwood.bsp"
  fi
else
  echo "shared/testdata/real not found: skipping the real map"
fi

"$root/build/tools/map_compiler/bench/mapc_genmap" "$work/generated.map" 5000
time_run "qbsp generated (5000 brushes)" "$tools/qbsp" -noverbose "$work/generated.map" "$work/generated.bsp"
time_run "vis generated (5000 brushes)" "$tools/vis" "$work/generated.bsp"
time_run "light generated (5000 brushes)" "$tools/light" "$work/generated.bsp"

"$root/build/tools/map_compiler/bench/mapc_genmap" "$work/pillars.map" pillars 4900 >/dev/null
time_run "qbsp pillar grid (4900 pillars)" "$tools/qbsp" -noverbose "$work/pillars.map" "$work/pillars.bsp"
"$root/build/tools/map_compiler/bench/mapc_genmap" "$work/mixed.map" pillars 4900 --pitch 64 --heights 64,96,128,160 \
  --ceiling 384 >/dev/null
time_run "qbsp mixed pillars (4900, pitch 64)" "$tools/qbsp" -noverbose "$work/mixed.map" "$work/mixed.bsp"

if [ -n "${LEAF_SWEEP:-}" ]; then
  "$root/build/tools/map_compiler/bench/mapc_leafsweep" 4900
fi

# The game's compile step on the first level (qbsp, vis -fast, light), as the reload key runs it.
cp "$root/Vorn/assets/maps/start.map" "$root/Vorn/assets/maps/start.wad" "$work/"
start_ns=$(date +%s%N)
"$tools/qbsp" -noverbose "$work/start.map" "$work/start.bsp" >/dev/null 2>&1
"$tools/vis" -fast -noverbose "$work/start.bsp" >/dev/null 2>&1
"$tools/light" -noverbose "$work/start.bsp" >/dev/null 2>&1
printf '%-34s %d ms\n' "compile start.map (qbsp+vis+light)" $(( ($(date +%s%N) - start_ns) / 1000000 ))
