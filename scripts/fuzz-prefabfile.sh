#!/usr/bin/env bash
# Builds the prefab reader's libFuzzer target with clang and runs it, seeded with a small prefab.
# The readers' own sources are compiled with coverage; the rest of the engine comes from the
# release build's library (build it first: cmake --build --preset release).
#   scripts/fuzz-prefabfile.sh [seconds=60] [build folder=build/fuzz] [seed=0, a random one] [release build=build/release]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"
fuzz_engine_libraries "${4:-$root/build/release}" SceneFilesTests

sources=(
  "$root/tests/Scene/Files/fuzz/PrefabFileFuzzer.cpp"
  "$root/Engine/Scene/PrefabSerializer.cpp"
  "$root/Engine/Scene/Prefab.cpp"
  "$root/Engine/Scene/SceneSerializer.cpp"
  "$root/Engine/Utils/YamlValues.cpp"
  "$root"/Engine/Scene/Serialization/*.cpp
)
fuzzer="$out/PrefabFileFuzzer"
if fuzz_needs_build "$fuzzer" "${sources[@]}" "$root"/Engine/Scene/Serialization/*.h "$root"/Engine/Scene/PrefabSerializer.h \
  "$root"/Engine/Scene/Prefab.h "$root"/Engine/Scene/SceneSerializer.h "$root"/Engine/Utils/YamlValues.h "$engine"; then
  echo "Building $fuzzer"
  fuzz_build "$fuzzer" "-DGLM_FORCE_DEPTH_ZERO_TO_ONE_OFF -DGLFW_INCLUDE_NONE -I$root/Engine $(pkg-config --cflags spdlog fmt)" \
    "$libraries" "${sources[@]}"
fi

corpus="$out/prefab-corpus"
mkdir -p "$corpus"
cp "$root/tests/Scene/Files/fuzz/slider.zvprefab" "$corpus/"
cd "$out"
exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
