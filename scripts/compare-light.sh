#!/usr/bin/env bash
# Re-lights the standard tools' builds of the public sources with our lighting and prints,
# per map, the ratio of mean face brightness (ours / standard) and the sample correlation.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target mapc_lightcompare >/dev/null
reference="$root/../shared/testdata/reference"
if [ ! -d "$reference" ]; then
  echo "shared/testdata/reference not found: nothing to compare"
  exit 0
fi
"$root/build/tools/map_compiler/bench/mapc_lightcompare" --sources "$root/../shared/testdata/real" \
  "$reference/b_bh25.bsp" "$reference/lqdm2_a6.bsp" "$reference/lq_greenwood.bsp"
