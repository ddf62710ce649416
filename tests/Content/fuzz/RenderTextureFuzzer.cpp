// libFuzzer target for the render-texture file reader: any bytes either fail or give an asset
// whose size lies in 16..8192 and which has made no render targets.

#include "Content/RenderTextureSerializer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const Zelvane::Ref<Zelvane::RenderTextureAsset> asset = Zelvane::DeserializeRenderTexture(data, size, 1);
	if (!asset)
		return 0;
	using Zelvane::RenderTextureAsset;
	if (asset->Width < RenderTextureAsset::MinSize || asset->Width > RenderTextureAsset::MaxSize || asset->Height < RenderTextureAsset::MinSize ||
		asset->Height > RenderTextureAsset::MaxSize || asset->SceneFramebuffer || asset->ColorTexture || size < 24)
		__builtin_trap();
	return 0;
}
