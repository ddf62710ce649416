#!/usr/bin/env bash
# Builds the scene reader's libFuzzer target with clang and runs it, seeded with the
# kitchen-sink scene. The reader's own sources are compiled with coverage; the rest of the
# engine comes from the release build's library (build it first: cmake --build --preset release).
#   scripts/fuzz-scenefile.sh [seconds=60] [build folder=build/fuzz] [seed=0, a random one] [release build=build/release]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"
fuzz_engine_libraries "${4:-$root/build/release}" SceneFilesTests

sources=(
  "$root/tests/Scene/Files/fuzz/SceneFileFuzzer.cpp"
  "$root/Engine/Scene/SceneSerializer.cpp"
  "$root/Engine/Utils/YamlValues.cpp"
  "$root"/Engine/Scene/Serialization/*.cpp
)
fuzzer="$out/SceneFileFuzzer"
if fuzz_needs_build "$fuzzer" "${sources[@]}" "$root"/Engine/Scene/Serialization/*.h "$root"/Engine/Scene/SceneSerializer.h "$root"/Engine/Utils/YamlValues.h "$engine"; then
  echo "Building $fuzzer"
  # shellcheck disable=SC2086
  "$cxx" "${fuzz_cxxflags[@]}" \
    -DGLM_FORCE_DEPTH_ZERO_TO_ONE_OFF -DGLFW_INCLUDE_NONE \
    -I"$root/Engine" $(pkg-config --cflags spdlog fmt) \
    "${sources[@]}" -o "$fuzzer" $libraries -pthread
fi

corpus="$out/scene-corpus"
mkdir -p "$corpus"
cp "$root/tests/Scene/Files/fuzz/kitchen-sink.zelvane" "$corpus/"
cd "$out"
exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
