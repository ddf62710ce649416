#!/usr/bin/env bash
# Builds the import fuzzer with clang and runs it for one reader, seeded past its header. The
# readers' own sources are compiled with coverage; the rest of the engine comes from the release
# build's libraries (build it first: cmake --build --preset release).
#   scripts/fuzz-import.sh READER [seconds=60] [build folder=build/fuzz] [seed=0, a random one] [release build=build/release]
# READER: terrain (the terrain file), settings (a model's ".import" file) or scene (bytes decoded
# into a model scene for the mesh builders and the clip converter).
# A single allocation above 256 MiB counts as a crash: counts from a file must never size buffers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
reader="${1:?reader: terrain, settings or scene}"
shift
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"
fuzz_engine_libraries "${4:-$root/build/release}" ContentTests

sources=(
  "$root/tests/Content/fuzz/ImportFuzzer.cpp"
  "$root/Engine/AssetManager/TerrainAssetSerializer.cpp"
  "$root/Engine/Content/ModelImport/MeshImporter.cpp"
  "$root/Engine/Content/ModelImport/AnimationImporter.cpp"
  "$root/Engine/Content/TerrainAsset.cpp"
  "$root/Engine/Content/LightmapUV.cpp"
  "$root/Engine/Content/Animation.cpp"
  "$root/Engine/Utils/YamlValues.cpp"
)
headers=("$root/Engine/AssetManager/TerrainAssetSerializer.h" "$root"/Engine/Content/ModelImport/*.h "$root/Engine/Content/TerrainAsset.h"
  "$root/Engine/Content/Mesh.h" "$root/Engine/Content/Animation.h" "$root/Engine/Utils/BinaryReader.h" "$root/Engine/Utils/YamlValues.h")
fuzzer="$out/ImportFuzzer"
# One build at a time: the CTest runs of the readers share the binary.
exec 9>"$out/ImportFuzzer.lock"
flock 9
if fuzz_needs_build "$fuzzer" "${sources[@]}" "${headers[@]}" "$engine"; then
  echo "Building $fuzzer"
  fuzz_build "$fuzzer" "-DGLM_FORCE_DEPTH_ZERO_TO_ONE_OFF -DGLFW_INCLUDE_NONE -I$root/Engine $(pkg-config --cflags spdlog fmt)" \
    "$libraries" "${sources[@]}"
fi
flock -u 9

corpus="$out/import-$reader-corpus"
mkdir -p "$corpus"
case "$reader" in
  # "ZVTR" version 3: 2 x 2 heights over 10 units, a 1 x 1 splat map, two layers, the shading
  # values, chunk resolution 3 and two levels.
  terrain) printf 'ZVTR\x03\x00\x00\x00\x02\x00\x00\x00\x00\x00\x20\x41\x00\x00\x80\x3f\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x40\x00\x00\x40\x40\x01\x00\x00\x00\x04\x00\x00\x00\xff\x00\x00\x00\x02\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x42\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x41\x00\x00\x00\x00\x66\x66\x66\x3f\x03\x00\x00\x00\x02\x00\x00\x00' > "$corpus/hill.zvterrain" ;;
  settings) printf 'Scale: 0.5\nPreserveHierarchy: true\nBakeAxisConversion: false\n' > "$corpus/model.obj.import" ;;
  # One mesh "Arm" of three vertices with normals and a triangle, weighted to the bones Arm and
  # Hand; the nodes Root (holding the mesh) > Arm > Hand; a clip of one channel on Arm.
  scene) printf '\x01\x01\x00\x03\x01\x00\x00\x00\x08\x00\x00\x00\x08\x00\x00\x00\x08\x00\x00\x08\x00\x00\x08\x01\x03\x00\x01\x02\x02\x01\x00\x02\x00\x04\x01\x04\x02\x00\x02\x01\x04\x02\x08\x00\x00\x01\x00\x01\x01\x00\x00\x01\x02\x00\x00\x00\x01\x01\x10\x08\x01\x01\x02\x00\x00\x00\x00\x08\x00\x08\x00\x01\x00\x08\x00\x00\x00\x00' > "$corpus/arm.scene" ;;
  *) echo "error: unknown reader '$reader'" >&2; exit 1 ;;
esac
cd "$out"
ZELVANE_FUZZ_READER="$reader" exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=256 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
