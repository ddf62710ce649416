/*
 * Gives a render texture its GPU targets and turns asset handles into textures that can be drawn.
 * The targets are three framebuffers of one size, each with its own pass, and a colour texture
 * over the post framebuffer. They are built when a handle is first resolved or by a direct call,
 * and later calls return early, resize or rebuild by comparing against the recorded size and
 * variant.
 */
#include "Content/RenderTextureAsset.h"

#include "Asset/AssetManager.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Texture.h"

#include <algorithm>

namespace Zelvane {

namespace {
	uint32_t ClampDimension(uint32_t value) { return std::clamp(value, RenderTextureAsset::MinSize, RenderTextureAsset::MaxSize); }

	Ref<Framebuffer> CreateTarget(uint32_t width, uint32_t height, std::vector<FramebufferTextureFormat> attachments)
	{
		FramebufferSpecification specification;
		specification.Width = width;
		specification.Height = height;
		specification.Attachments = std::move(attachments);
		return Framebuffer::Create(specification);
	}

	Ref<RenderPass> CreatePass(RenderPassSpecification specification, const Ref<Framebuffer>& target, const char* name)
	{
		specification.TargetFramebuffer = target;
		specification.DebugName = name;
		return RenderPass::Create(specification);
	}
}

RenderTextureAsset::~RenderTextureAsset()
{
	ReleaseTargets();
}

void RenderTextureAsset::ClampSize()
{
	Width = ClampDimension(Width);
	Height = ClampDimension(Height);
}

void RenderTextureAsset::ReleaseTargets()
{
	ColorTexture = nullptr;
	ScenePass = nullptr;
	OITPass = nullptr;
	PostPass = nullptr;
	SceneFramebuffer = nullptr;
	OITFramebuffer = nullptr;
	PostFramebuffer = nullptr;
	TargetWidth = 0;
	TargetHeight = 0;
}

void RenderTextureAsset::CreateTargets(uint32_t width, uint32_t height)
{
	using enum FramebufferTextureFormat;
	// Clamping comes before the comparison, so a repeated request beyond MaxSize matches the
	// recorded size and returns early.
	const uint32_t w = ClampDimension(width), h = ClampDimension(height);
	if (SceneFramebuffer && TargetVariant == TargetVariantAtCreation)
	{
		if (w == TargetWidth && h == TargetHeight)
			return;
		SceneFramebuffer->Resize(w, h);
		OITFramebuffer->Resize(w, h);
		PostFramebuffer->Resize(w, h);
	}
	else
	{
		// A first call or a changed variant starts from nothing, since each pass is tied to the
		// framebuffer it was created with.
		ReleaseTargets();
		SceneFramebuffer = CreateTarget(w, h, { RGBA16F, RED_INTEGER, DEPTH32F });
		OITFramebuffer = CreateTarget(w, h, { RGBA16F, RGBA16F, RED_INTEGER });
		PostFramebuffer = CreateTarget(w, h, { RGBA16F, RED_INTEGER });

		RenderPassSpecification scene;
		scene.ClearColor = ClearColor;
		ScenePass = CreatePass(scene, SceneFramebuffer, "RenderTextureScene");
		RenderPassSpecification transparency;
		// These go by attachment index: zero for the first, one for the second. This framebuffer
		// has no depth attachment to clear.
		transparency.AttachmentClearColors = { glm::vec4(0.0f), glm::vec4(1.0f) };
		transparency.ClearDepthAttachment = false;
		OITPass = CreatePass(transparency, OITFramebuffer, "RenderTextureOIT");
		PostPass = CreatePass(RenderPassSpecification(), PostFramebuffer, "RenderTexturePost");
	}
	TargetWidth = w;
	TargetHeight = h;
	TargetVariantAtCreation = TargetVariant;
	// Made anew after a resize as well as a rebuild, so a texture resolved before either is no
	// longer the current one.
	ColorTexture = PostFramebuffer ? Texture2D::Create(PostFramebuffer, 0) : nullptr;
	if (ColorTexture)
		ColorTexture->Handle = Handle; // a sprite showing it reports the render texture
}

Ref<Texture2D> RenderTextureAsset::ResolveTexture(AssetHandle handle)
{
	if (handle == 0)
		return nullptr;
	Ref<AssetManagerBase> manager = AssetContext::Get().ActiveManager();
	if (!manager)
		return nullptr;
	// Callers may pass a plain texture's handle too; it is fetched directly and needs no targets.
	if (manager->GetAssetType(handle) != AssetType::RenderTexture)
		return AssetManager::GetAsset<Texture2D>(handle);
	Ref<RenderTextureAsset> target = AssetManager::GetAsset<RenderTextureAsset>(handle);
	if (!target)
		return nullptr;
	if (!target->ColorTexture)
		target->CreateTargets(target->Width, target->Height);
	return target->ColorTexture;
}

}
