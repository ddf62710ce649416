#!/usr/bin/env bash
# Builds the render-texture file reader's libFuzzer target with clang (the main build uses GCC)
# and runs it.
#   scripts/fuzz-rendertexture.sh [seconds=60] [build folder=build/fuzz] [seed=0, a random one]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"

# The reader with the file access it really uses; the asset's render targets come from the
# shared device stand-ins.
sources=(
  "$root/tests/Content/fuzz/RenderTextureFuzzer.cpp"
  "$root/Engine/Content/RenderTextureSerializer.cpp"
  "$root/Engine/Content/RenderTextureAsset.cpp"
  "$root/Engine/Asset/AssetSerializer.cpp"
  "$root/Engine/Asset/AssetContext.cpp"
  "$root/Engine/Files/VFS.cpp"
  "$root/Engine/Files/PackFile.cpp"
  "$root/Engine/OS/FileSystem.cpp"
  "$root/Engine/Utils/StringUtils.cpp"
  "$root/Engine/Core/Ref.cpp"
  "$root/Engine/Core/Log.cpp"
  "$root/Engine/Core/ConsoleSink.cpp"
  "$fuzz_device_stubs"
)
headers=("$root"/Engine/Content/RenderTexture*.h "$root"/Engine/Asset/*.h "$root"/Engine/Utils/BinaryReader.h "$root"/Engine/Core/Ref.h)
fuzzer="$out/RenderTextureFuzzer"
if fuzz_needs_build "$fuzzer" "${sources[@]}" "${headers[@]}"; then
  echo "Building $fuzzer"
  fuzz_build "$fuzzer" "-I$root/Engine $(pkg-config --cflags spdlog fmt)" "$(pkg-config --libs spdlog fmt)" "${sources[@]}"
fi

# A whole file: 300 x 200, target key 2, following the viewport, a blue clear colour.
corpus="$out/rendertexture-corpus"
mkdir -p "$corpus"
printf 'ZVRT\x01\x00\x00\x00\x2c\x01\x00\x00\xc8\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x80\x3f' > "$corpus/blue.zvrendertexture"
cd "$out"
exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -malloc_limit_mb=256 -rss_limit_mb=1024 -print_final_stats=1 "$corpus"
