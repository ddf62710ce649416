#!/usr/bin/env bash
# Builds the render-texture file reader's libFuzzer target with clang (the main build uses GCC)
# and runs it.
#   scripts/fuzz-rendertexture.sh [seconds=60] [build folder=build/fuzz] [seed=0, a random one]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"

# The reader alone: the asset's targets and the file access are stubbed out below.
sources=(
  "$root/tests/Content/fuzz/RenderTextureFuzzer.cpp"
  "$root/Engine/Content/RenderTextureSerializer.cpp"
  "$root/Engine/Content/RenderTextureAsset.cpp"
  "$root/Engine/Core/Ref.cpp"
)
headers=("$root"/Engine/Content/RenderTexture*.h "$root"/Engine/Utils/BinaryReader.h "$root"/Engine/Core/Ref.h)
fuzzer="$out/RenderTextureFuzzer"
stubs="$out/RenderTextureFuzzerStubs.cpp"
cat > "$stubs" <<'CPP'
#include "Asset/AssetContext.h"
#include "Asset/AssetSerializer.h"
#include "OS/FileSystem.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Texture.h"
#include "Files/VFS.h"
namespace Zelvane {
Ref<Framebuffer> Framebuffer::Create(const FramebufferSpecification&) { return nullptr; }
Ref<RenderPass> RenderPass::Create(const RenderPassSpecification&) { return nullptr; }
Ref<Texture2D> Texture2D::Create(const Ref<Framebuffer>&, uint32_t) { return nullptr; }
AssetContext& AssetContext::Get() { static AssetContext context; return context; }
std::filesystem::path ResolveAssetPath(const AssetMetadata&) { return {}; }
bool WriteAssetFile(const AssetMetadata&, std::string_view) { return false; }
uint8_t* FileSystem::ReadBytes(const std::string&, uint64_t&) { return nullptr; }
VFS& VFS::Get() { __builtin_trap(); }
bool VFS::CopyToDisk(const std::string&, bool) const { return false; }
}
CPP
if fuzz_needs_build "$fuzzer" "${sources[@]}" "${headers[@]}"; then
  echo "Building $fuzzer"
  "$cxx" "${fuzz_cxxflags[@]}" \
    -I"$root/Engine" $(pkg-config --cflags spdlog fmt) \
    "${sources[@]}" "$stubs" -o "$fuzzer" $(pkg-config --libs spdlog fmt) -pthread
fi

corpus="$out/rendertexture-corpus"
mkdir -p "$corpus"
cd "$out"
exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -malloc_limit_mb=256 -rss_limit_mb=1024 -print_final_stats=1 "$corpus"
