#!/usr/bin/env bash
# Builds the animator graph reader's libFuzzer target with clang and runs it, seeded with a graph
# file. The reader's own sources are compiled with coverage; the rest of the engine comes from the
# release build's library (build it first: cmake --build --preset release).
#   scripts/fuzz-animatorgraph.sh [seconds=60] [build folder=build/fuzz] [seed=0, a random one] [release build=build/release]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"
fuzz_engine_libraries "${4:-$root/build/release}" AssetTests

sources=(
  "$root/tests/AssetManager/fuzz/AnimatorGraphFuzzer.cpp"
  "$root/Engine/AssetManager/AnimatorGraphSerializer.cpp"
  "$root/Engine/AssetManager/YamlAssetFile.cpp"
  "$root/Engine/Content/AnimatorGraph.cpp"
  "$root/Engine/Utils/YamlValues.cpp"
)
headers=("$root"/Engine/AssetManager/AnimatorGraph*.h "$root/Engine/AssetManager/YamlAssetFile.h" "$root/Engine/Content/AnimatorGraph.h"
  "$root/Engine/Content/AnimationComponents.h" "$root/Engine/Utils/YamlValues.h")
fuzzer="$out/AnimatorGraphFuzzer"
exec 9>"$out/AnimatorGraphFuzzer.lock"
flock 9
if fuzz_needs_build "$fuzzer" "${sources[@]}" "${headers[@]}" "$engine"; then
  echo "Building $fuzzer"
  fuzz_build "$fuzzer" "-DGLM_FORCE_DEPTH_ZERO_TO_ONE_OFF -DGLFW_INCLUDE_NONE -I$root/Engine $(pkg-config --cflags spdlog fmt)" \
    "$libraries" "${sources[@]}"
fi
flock -u 9

corpus="$out/animatorgraph-corpus"
mkdir -p "$corpus"
cp "$root/tests/AssetManager/fuzz/graph.zvanimator" "$corpus/"
cd "$out"
exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
