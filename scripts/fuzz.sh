#!/usr/bin/env bash
# Coverage-guided fuzzing of every outside input with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Builds build-fuzz/ with clang, seeds each target's corpus from the
# shipped assets, the test fixtures and ../shared/testdata/real (copied at run time, never
# committed), then runs the targets in turn and stops at the first crash, with the reproducer
# saved under build-fuzz/artifacts/<target>/.
#
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default 60 seconds, every target)
#
# Replay a reproducer: FUZZ_TARGET=<target> build-fuzz/tools/fuzz_readers/fuzz_coverage <file>
# (FUZZ_VERBOSE=1 prints the engine's log lines and the tools' refusals.)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bsp wad entities obj image gltf audio ini map light portals save progress)

bash "$root/scripts/install-deps.sh"
if ! command -v clang++ >/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get install -y clang
fi

build="$root/build-fuzz"
flags="-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCHMARKS=OFF -DFUZZ_WITH_LIBFUZZER=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target fuzz_coverage

bin="$build/tools/fuzz_readers/fuzz_coverage"
dictionaries="$root/tools/fuzz_readers/dictionaries"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  seeds="$build/seeds/$target"
  mkdir -p "$corpus" "$artifacts" "$seeds"
  options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=8192 -max_len=4000000
           -artifact_prefix="$artifacts/" -print_final_stats=1)
  case "$target" in
    map) options+=(-dict="$dictionaries/map.dict") ;;
    entities) options+=(-dict="$dictionaries/entities.dict") ;;
    gltf) options+=(-dict="$dictionaries/gltf.dict") ;;
    ini) options+=(-dict="$dictionaries/ini.dict") ;;
    obj) options+=(-dict="$dictionaries/obj.dict") ;;
  esac
  echo "== $target: ${seconds} s"
  # Leaks are by design in the engine (the arena and resource objects live as long as the
  # process); memory faults and undefined behaviour stop the run.
  status=0
  # The entry point writes the target's seeds into $seeds before libFuzzer reads the corpora.
  FUZZ_TARGET="$target" FUZZ_SEEDS_DIR="$seeds" ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1" \
    "$bin" "${options[@]}" "$corpus" "$seeds" >"$build/$target.log" 2>&1 || status=$?
  grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|^Done|stat::(number_of_executed_units|average_exec_per_sec|peak_rss)|ERROR|SUMMARY|artifact" \
    "$build/$target.log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $target failed; reproducer in $artifacts/, log in $build/$target.log"
    exit 1
  fi
done
echo "fuzz: no failures"
