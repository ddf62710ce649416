#!/usr/bin/env bash
# Builds the Direct3D 12 shader cache's libFuzzer target with clang and runs it.
#   scripts/fuzz-dx12-shader-cache.sh [seconds=60] [build folder=build/fuzz] [seed=0, a random one]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"

sources=(
  "$root/tests/Devices/DirectX12/fuzz/Dx12ShaderCacheFuzzer.cpp"
  "$root/Engine/Renderer/ShaderCache.cpp"
  "$root/Engine/Renderer/ShaderReflection.cpp"
  "$root/Engine/Renderer/ShaderSource.cpp"
  "$root/Engine/Files/VFS.cpp"
  "$root/Engine/Files/PackFile.cpp"
  "$root/Engine/OS/FileSystem.cpp"
  "$root/Engine/Utils/StringUtils.cpp"
  "$root/Engine/Devices/DirectX12/D3D12ShaderObject.cpp"
  "$root/D3D12StandIn/Source/ShaderObject.cpp"
  "$root/Engine/Core/Log.cpp"
  "$root/Engine/Core/ConsoleSink.cpp"
)
fuzzer="$out/Dx12ShaderCacheFuzzer"
if fuzz_needs_build "$fuzzer" "${sources[@]}" "$root"/Engine/Renderer/ShaderCache.h "$root"/Engine/Renderer/ShaderReflection.h; then
  echo "Building $fuzzer"
  fuzz_build "$fuzzer" "-I$root/Engine -I$root/D3D12StandIn/Include $(pkg-config --cflags spdlog fmt)" \
    "$(pkg-config --libs spdlog fmt) -lspirv-cross-reflect -lspirv-cross-glsl -lspirv-cross-core -lSPIRV-Tools-opt -lSPIRV-Tools" \
    "${sources[@]}"
fi

corpus="$out/dx12-corpus"
mkdir -p "$corpus"
# A valid fragment stage in both files: [SPIR-V size, u16] [SPIR-V] ["ZDXL", stage 1, SPIR-V].
spirv="$out/dx12-seed.spv"
fuzz_spirv_stage frag "$root/tests/Renderer/Shaders/fuzz/Textured.frag" "$spirv"
size=$(stat -c %s "$spirv")
{
  printf "\x$(printf %02x $((size & 255)))\x$(printf %02x $((size >> 8)))"
  cat "$spirv"
  printf 'ZDXL\x01\x00\x00\x00'
  cat "$spirv"
} > "$corpus/textured-stage"
rm -f "$spirv"
cd "$out"
exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -malloc_limit_mb=256 -rss_limit_mb=1024 -print_final_stats=1 "$corpus"
