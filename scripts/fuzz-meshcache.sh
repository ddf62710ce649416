#!/usr/bin/env bash
# Builds the mesh cache reader's libFuzzer target with clang (the main build uses GCC) and runs it.
#   scripts/fuzz-meshcache.sh [seconds=60] [build folder=build/fuzz] [seed=0, a random one]
# A single allocation above 256 MiB counts as a crash: cache counts must never size buffers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"

sources=(
  "$root/tests/Content/fuzz/MeshCacheFuzzer.cpp"
  "$root/Engine/Content/MeshCache.cpp"
  "${fuzz_mesh_sources[@]}"
)
headers=("$root"/Engine/Content/*.h "$root"/Engine/Utils/BinaryReader.h "$root"/Engine/Core/Ref.h)
fuzzer="$out/MeshCacheFuzzer"
if fuzz_needs_build "$fuzzer" "${sources[@]}" "${headers[@]}"; then
  echo "Building $fuzzer"
  "$cxx" "${fuzz_cxxflags[@]}" \
    -I"$root/Engine" $(pkg-config --cflags spdlog fmt) \
    "${sources[@]}" -o "$fuzzer" $(pkg-config --libs spdlog fmt) -pthread
fi

corpus="$out/meshcache-corpus"
mkdir -p "$corpus"
cd "$out"
exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -malloc_limit_mb=256 -rss_limit_mb=1024 -print_final_stats=1 "$corpus"
