#!/usr/bin/env bash
# Builds and runs the benchmarks; prints each figure and the load / read ratio.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target kelvar_benchmarks
out="$(mktemp)"
"$root/build/Kelvar/benchmarks/kelvar_benchmarks" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=console | tee "$out"
read_ms="$(awk '/BM_ReadMapBytes_median/ {print $2}' "$out")"
load_ms="$(awk '/BM_LoadMapThroughResourceManager_median/ {print $2}' "$out")"
rm -f "$out"
if [ -n "$read_ms" ] && [ -n "$load_ms" ]; then
  awk -v r="$read_ms" -v l="$load_ms" 'BEGIN { printf "map load %.3f ms, bytes read %.3f ms, ratio %.1f\n", l, r, l / r }'
fi
