#!/usr/bin/env bash
# Builds the sanitizer configuration (build-asan/: AddressSanitizer and
# UndefinedBehaviorSanitizer) and feeds mutated files to every reader with
# tools/fuzz_readers. The default run takes a few minutes on two cores.
#
#   bash scripts/fuzz-readers.sh [SCALE] [fuzz_readers options...]
#
# SCALE multiplies the default number of cases per reader (default 1); further
# options go to fuzz_readers (for example --seed 7 for other cases). A failure stops
# the run with the case's seed, a replay command and the input saved under
# build-asan/fuzz-failures/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
scale="${1:-1}"
shift || true
bash "$root/scripts/install-deps.sh"
flags="-O1 -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=all"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORN_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$root/build-asan" --target fuzz_readers
bin="$root/build-asan/tools/fuzz_readers/fuzz_readers"
failures="$root/build-asan/fuzz-failures"

# Cases per reader, sized by how long one case takes under the sanitizers.
for entry in bsp:600 wad:3000 entities:10000 obj:3000 image:5000 gltf:2000 audio:2000 map:600 light:5000; do
  target="${entry%%:*}"
  count="${entry##*:}"
  "$bin" --target "$target" --iterations "$((count * scale))" --failures "$failures" "$@"
done
echo "fuzz-readers: no failures"
