#!/usr/bin/env bash
# Builds the asset-file readers' libFuzzer target with clang and runs it for one reader, seeded
# with a file of that kind. The readers' own sources are compiled with coverage; the rest of the
# engine comes from the release build's library (build it first: cmake --build --preset release).
#   scripts/fuzz-assetfiles.sh READER [seconds=60] [build folder=build/fuzz] [seed=0, a random one] [release build=build/release]
# READER: registry, stringtable, tile, palette, tilemap, runtimeregistry, project, settings,
# material, mixer or image.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
reader="${1:?reader: registry, stringtable, tile, palette, tilemap, runtimeregistry, project, settings, material, mixer or image}"
shift
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"
fuzz_engine_libraries "${4:-$root/build/release}" AssetTests

sources=(
  "$root/tests/AssetManager/fuzz/AssetFileFuzzer.cpp"
  "$root/Engine/AssetManager/EditorAssetManager.cpp"
  "$root/Engine/Content/StringTable.cpp"
  "$root/Engine/AssetManager/StringTableSerializer.cpp"
  "$root/Engine/AssetManager/TileSerializers.cpp"
  "$root/Engine/AssetManager/YamlAssetFile.cpp"
  "$root/Engine/AssetManager/RuntimeAssetManager.cpp"
  "$root/Engine/Project/ProjectSerializer.cpp"
  "$root/Engine/Project/ApplicationSettings.cpp"
  "$root/Engine/Content/MaterialSerializer.cpp"
  "$root/Engine/Audio/AudioMixerSerializer.cpp"
  "$root/Engine/Files/ImageLoad.cpp"
  "$root/Engine/Utils/YamlValues.cpp"
)
headers=("$root"/Engine/Asset/*.h "$root"/Engine/AssetManager/*.h "$root"/Engine/Content/Tile*Asset.h "$root/Engine/Utils/BinaryReader.h" "$root/Engine/Utils/YamlValues.h"
  "$root"/Engine/Project/*.h "$root"/Engine/Content/Material*.h "$root"/Engine/Audio/AudioMixer*.h "$root"/Engine/Files/*.h)
fuzzer="$out/AssetFileFuzzer"
# One build at a time: the CTest runs of the readers share the binary.
exec 9>"$out/AssetFileFuzzer.lock"
flock 9
if fuzz_needs_build "$fuzzer" "${sources[@]}" "${headers[@]}" "$engine"; then
  echo "Building $fuzzer"
  fuzz_build "$fuzzer" "-DGLM_FORCE_DEPTH_ZERO_TO_ONE_OFF -DGLFW_INCLUDE_NONE -I$root/Engine $(pkg-config --cflags spdlog fmt)" \
    "$libraries" "${sources[@]}"
fi
flock -u 9

corpus="$out/$reader-corpus"
mkdir -p "$corpus"
seeds="$root/tests/AssetManager/fuzz"
case "$reader" in
  registry) cp "$seeds/assets.zvreg" "$seeds/assets-rooted-path.zvreg" "$corpus/" ;;
  stringtable) cp "$seeds/table.zvstringtable" "$seeds/table-quoted-overlong.zvstringtable" "$corpus/" ;;
  tile) cp "$seeds/tile.zvtile" "$corpus/" ;;
  palette) cp "$seeds/palette.zvtilepalette" "$corpus/" ;;
  runtimeregistry) cp "$root/Samples/Game/zvreg" "$seeds/assets.zvreg" "$corpus/" ;;
  project) cp "$root/Samples/Game/gameproj" "$corpus/" ;;
  settings) cp "$seeds/ApplicationSettings.yaml" "$corpus/" ;;
  material) cp "$root/Samples/Game/Assets/Materials/Crate.zvmaterial" "$seeds/textured.zvmaterial" "$corpus/" ;;
  mixer) cp "$seeds/groups.zvmixer" "$corpus/" ;;
  image) cp "$root"/Samples/Game/Assets/Textures/*.png "$corpus/" ;;
  # "ZVTM", version 1, two cells: (-1, 2) and (3, 0)
  tilemap) printf 'ZVTM\x01\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\xff\xff\xff\xff\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x09\x00\x00\x00\x00\x00\x00\x00' > "$corpus/map.zvtilemap" ;;
  *) echo "error: unknown reader '$reader'" >&2; exit 1 ;;
esac
cd "$out"
# The project reader starts the audio manager, whose SDL probe holds a D-Bus buffer.
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
ZELVANE_FUZZ_READER="$reader" exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
