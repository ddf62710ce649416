#pragma once

#include "Asset/Asset.h"
#include "Core/Ref.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Texture.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace Zelvane {

// An off-screen target that a scene camera draws into: the settings of its asset file and, from
// its first use, its scene, transparency and post targets and a texture view of the picture.
class RenderTextureAsset : public Asset
{
public:
	static constexpr uint32_t MinSize = 16;
	static constexpr uint32_t MaxSize = 8192;

	~RenderTextureAsset() override;

	static AssetType GetStaticType() { return AssetType::RenderTexture; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	void ClampSize();
	// Makes the targets at the size (clamped), resizes them in place when only the size changed,
	// and makes them anew when TargetVariant changed.
	void CreateTargets(uint32_t width, uint32_t height);
	void ReleaseTargets();

	// The texture a handle shows: a render texture's picture (its targets made on first use) or
	// an image; null for 0, an unknown handle or another kind.
	static Ref<Texture2D> ResolveTexture(AssetHandle handle);

	uint32_t Width = 512;
	uint32_t Height = 512;
	uint32_t TargetVariant = 0;
	uint32_t FollowViewport = 0; // 1: the targets take the size of the view being rendered
	glm::vec4 ClearColor = glm::vec4(0.1f, 0.1f, 0.1f, 1.0f);
	Ref<Framebuffer> SceneFramebuffer;
	Ref<Framebuffer> OITFramebuffer;
	Ref<Framebuffer> PostFramebuffer;
	Ref<RenderPass> ScenePass;
	Ref<RenderPass> OITPass;
	Ref<RenderPass> PostPass;
	Ref<Texture2D> ColorTexture; // colour attachment 0 of PostFramebuffer
	uint32_t TargetWidth = 0;
	uint32_t TargetHeight = 0;
	uint32_t TargetVariantAtCreation = 0;
};

}
