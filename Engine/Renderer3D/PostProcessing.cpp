/*
 * Keeps the tone-map and bloom settings in one shared block, uploads that block, and records the
 * bloom and tone-map draws. Each setter that touches the block changes its own fields and then
 * uploads the whole of it, and the draws bind the buffer uploaded last. RenderBloom leaves its
 * result in level 0 of a chain of shrinking framebuffers, which DrawTonemap then samples, so bloom
 * has to be recorded first. RenderBloom opens and ends its own render passes, while DrawTonemap
 * opens none and needs the caller's pass to be active.
 */
#include "Renderer3D/PostProcessing.h"

#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"
#include "Renderer/RendererCapabilities.h"
#include "Renderer/ShaderBindings.h"

#include <utility>

namespace Zelvane {

namespace {
	constexpr uint32_t MaxBloomLevels = 6;
	// Both sides must reach this size. A 640 x 360 scene starts at 320 x 180 and gets five levels,
	// down to 20 x 11, because 10 x 5 is too low.
	constexpr uint32_t MinBloomLevelSize = 8;

	// Sends the whole block, so the fields set by other setters travel along with the changed
	// ones.
	void UploadPostProcess()
	{
		Renderer3DData& data = Renderer3D::GetData();
		// Values set this early are not lost: they stay in the block, and CreatePostProcessing
		// fills the first buffer from it.
		if (!data.MainCommandBuffer)
			return; // before Init
		auto& ring = data.PostProcessUniformBuffers;
		const Ref<UniformBuffer>& buffer = TakeFrameBuffer(ring, sizeof(PostProcessData), ShaderBinding::PostProcess);
		// The ring's position is one past the buffer just taken, so this is the index of that
		// buffer, the one later draws bind.
		data.PostProcessLatest = ring.Position - 1;
		if (buffer)
			buffer->SetData(&data.PostProcess, sizeof(PostProcessData));
	}

	// Whether the tone map's depth of field or motion blur can change a pixel (as the shader
	// tests them; a value that is not a number counts as on).
	bool BlursAnything(const PostProcessData& post)
	{
		const bool depthOfField = !(post.DoFMaxBlur <= 0.0f);
		// Strength and sample count must both allow it: strength 0.5 with 1 sample is off, with 8
		// samples it is on.
		const bool motionBlur = !(post.MotionBlurStrength <= 0.0f || post.MotionBlurSamples < 2.0f);
		return depthOfField || motionBlur;
	}

	// Replaces the whole chain with one framebuffer and one render pass per level, each level half
	// the size of the one before, rounded down. Too small a size leaves the chain empty.
	void BuildBloomChain(uint32_t width, uint32_t height)
	{
		Renderer3DData& data = Renderer3D::GetData();
		data.BloomFramebuffers.clear();
		data.BloomRenderPasses.clear();
		// Stored before the loop halves width and height, because RenderBloom compares this
		// starting size to decide on a rebuild.
		data.BloomSize = { width, height };
		for (uint32_t level = 0; width >= MinBloomLevelSize && height >= MinBloomLevelSize && level < MaxBloomLevels; ++level)
		{
			FramebufferSpecification specification;
			specification.Width = width;
			specification.Height = height;
			specification.Attachments = { FramebufferTextureFormat::RGBA16F };
			Ref<Framebuffer> framebuffer = Framebuffer::Create(specification);

			RenderPassSpecification pass;
			pass.TargetFramebuffer = framebuffer;
			// The same pass serves the way down and the way up. The additive upsample needs the
			// level's earlier content, which a clear would wipe; the downsample covers every pixel
			// anyway.
			pass.ClearColorAttachments = false;
			pass.ClearDepthAttachment = false;
			pass.DebugName = "Bloom";
			data.BloomRenderPasses.push_back(RenderPass::Create(pass));
			data.BloomFramebuffers.push_back(std::move(framebuffer));
			width /= 2;
			height /= 2;
		}
	}

	// Expects an open render pass with the pipeline and its inputs already bound; the six indices
	// are the quad's two triangles.
	void DrawFullscreenQuad(CommandBuffer& commands, const Renderer3DData& data)
	{
		commands.BindVertexBuffer(data.FullscreenQuadVertexBuffer);
		commands.BindIndexBuffer(data.FullscreenQuadIndexBuffer);
		commands.DrawIndexed(6, 0, 0);
	}
}

PostProcessData MakePostProcessData(const PostProcessSettings& settings)
{
	// Value-initialised, so what is not assigned below starts at 0. That includes the motion blur
	// strength and sample count, which BlursAnything reads as off.
	PostProcessData post{};
	post.BloomThreshold = settings.BloomThreshold;
	post.BloomKnee = settings.BloomKnee;
	post.BloomIntensity = settings.BloomIntensity;
	post.Exposure = settings.Exposure;
	// The mode travels as a float; DrawTonemap adds 0.5 and truncates to get the integer back.
	post.TonemapMode = float(settings.TonemapMode);
	const ColorGradingSettings grading = ColorGradingOf(settings);
	post.VignetteIntensity = grading.VignetteIntensity;
	post.VignetteRadius = grading.VignetteRadius;
	post.VignetteSoftness = grading.VignetteSoftness;
	post.Saturation = grading.Saturation;
	post.Contrast = grading.Contrast;
	post.Temperature = grading.Temperature;
	post.Tint = grading.Tint;
	post.ColorFilter = settings.ColorFilter;
	post.DoFFocusDistance = settings.DoFFocusDistance;
	post.DoFFocusRange = settings.DoFFocusRange;
	post.DoFMaxBlur = settings.DoFMaxBlur;
	post.CameraNear = 0.1f;
	post.CameraFar = 1000.0f;
	post.InverseViewProjection = glm::mat4(1.0f);
	post.PreviousViewProjection = glm::mat4(1.0f);
	return post;
}

ColorGradingSettings ColorGradingOf(const PostProcessSettings& settings)
{
	// Filled by position, so the order must follow the struct's fields. They are all floats, and a
	// swapped pair would still compile.
	return { settings.VignetteIntensity, settings.VignetteRadius, settings.VignetteSoftness, settings.Saturation, settings.Contrast,
		settings.Temperature, settings.Tint, settings.ColorFilter.r, settings.ColorFilter.g, settings.ColorFilter.b };
}

SSAOParams SSAOParamsOf(const PostProcessSettings& settings)
{
	// Also by position: radius, bias, intensity, power.
	return { settings.SSAORadius, settings.SSAOBias, settings.SSAOIntensity, settings.SSAOPower };
}

// Exposure and the tone curve are set along with bloom, so a caller changing only bloom must pass
// their current values again.
void Renderer3D::SetBloomParams(float threshold, float knee, float intensity, float exposure, int tonemapMode)
{
	PostProcessData& post = GetData().PostProcess;
	post.BloomThreshold = threshold;
	post.BloomKnee = knee;
	post.BloomIntensity = intensity;
	post.Exposure = exposure;
	post.TonemapMode = float(tonemapMode);
	UploadPostProcess();
}

void Renderer3D::SetColorGrading(const ColorGradingSettings& settings)
{
	PostProcessData& post = GetData().PostProcess;
	post.VignetteIntensity = settings.VignetteIntensity;
	post.VignetteRadius = settings.VignetteRadius;
	post.VignetteSoftness = settings.VignetteSoftness;
	post.Saturation = settings.Saturation;
	post.Contrast = settings.Contrast;
	post.Temperature = settings.Temperature;
	post.Tint = settings.Tint;
	post.ColorFilter = { settings.ColorFilterR, settings.ColorFilterG, settings.ColorFilterB };
	post.Padding0 = 0.0f;
	UploadPostProcess();
}

void Renderer3D::SetDepthOfField(float focusDistance, float focusRange, float maxBlur, float nearPlane, float farPlane)
{
	PostProcessData& post = GetData().PostProcess;
	post.DoFFocusDistance = focusDistance;
	post.DoFFocusRange = focusRange;
	post.DoFMaxBlur = maxBlur;
	post.CameraNear = nearPlane;
	post.CameraFar = farPlane;
	// Set only by this call; until then the block keeps the 0 from MakePostProcessData.
	post.DepthRangeMinusOneToOne = GetRendererCapabilities().DepthRangeMinusOneToOne ? 1.0f : 0.0f;
	post.Padding1[0] = post.Padding1[1] = 0.0f;
	UploadPostProcess();
}

// The matrices matter only with a strength above 0 and at least 2 samples; otherwise DrawTonemap
// does not count motion blur as a reason for the full pipeline.
void Renderer3D::SetMotionBlur(const glm::mat4& inverseViewProjection, const glm::mat4& previousViewProjection, float strength, float samples)
{
	PostProcessData& post = GetData().PostProcess;
	post.InverseViewProjection = inverseViewProjection;
	post.PreviousViewProjection = previousViewProjection;
	post.MotionBlurStrength = strength;
	post.MotionBlurSamples = samples;
	post.Padding2[0] = post.Padding2[1] = 0.0f;
	UploadPostProcess();
}

// The SSAO and viewport setters only store their values; they are not part of the post-process
// block, so nothing is uploaded.
void Renderer3D::SetSSAOEnabled(bool enabled)
{
	GetData().SSAOEnabled = enabled;
}

void Renderer3D::SetSSAOParams(float radius, float bias, float intensity, float power)
{
	GetData().SSAO = { radius, bias, intensity, power };
}

void Renderer3D::SetViewportTarget(const Ref<Framebuffer>& target)
{
	GetData().ViewportTarget = target;
}

// Filters the scene into level 0, shrinks it level by level, then adds the levels back together
// from the smallest up.
void Renderer3D::RenderBloom(const Ref<Framebuffer>& sceneTarget)
{
	Renderer3DData& data = GetData();
	if (!sceneTarget || !data.MainCommandBuffer)
		return;
	const FramebufferSpecification& target = sceneTarget->GetSpecification();
	if (target.Width < 2 || target.Height < 2)
		return;

	const glm::uvec2 half(target.Width / 2, target.Height / 2);
	// Compares half sizes, so going from 1920 x 1080 to 1921 x 1081 keeps the chain: both halve to
	// 960 x 540.
	if (data.BloomFramebuffers.empty() || half != data.BloomSize)
		BuildBloomChain(half.x, half.y);
	const size_t levels = data.BloomFramebuffers.size();
	// Happens when a scene side is under 16 pixels: 15 / 2 is 7, below the minimum level size.
	// DrawTonemap then binds black as the bloom.
	if (levels == 0)
		return;

	CommandBuffer& commands = *data.MainCommandBuffer;
	for (size_t level = 0; level < levels; ++level)
	{
		commands.BeginRenderPass(data.BloomRenderPasses[level]);
		if (level == 0)
		{
			commands.BindPipeline(data.BloomPrefilterPipeline);
			// Only the prefilter gets the settings block; the later steps work on its output
			// alone.
			commands.BindUniformBuffer(data.LatestPostProcessBuffer(), ShaderBinding::PostProcess);
			commands.BindFramebufferColor(sceneTarget, 0, 1);
		}
		else
		{
			commands.BindPipeline(data.BloomDownsamplePipeline);
			commands.BindFramebufferColor(data.BloomFramebuffers[level - 1], 0, 1);
		}
		DrawFullscreenQuad(commands, data);
		commands.EndRenderPass();
	}
	// Each level adds the upsampled level below it to its own content; level 0 ends as the bloom.
	for (size_t level = levels - 1; level-- > 0;)
	{
		// With six levels this runs for 4, 3, 2, 1 and 0; with a single level it does not run, and
		// the prefiltered image is the bloom.
		commands.BeginRenderPass(data.BloomRenderPasses[level]);
		commands.BindPipeline(data.BloomUpsamplePipeline);
		commands.BindFramebufferColor(data.BloomFramebuffers[level + 1], 0, 1);
		DrawFullscreenQuad(commands, data);
		commands.EndRenderPass();
	}
}

void Renderer3D::DrawTonemap(const Ref<Framebuffer>& sceneTarget, const Ref<Framebuffer>& oitTarget, bool /*auxiliaryInput*/, bool bloom)
{
	Renderer3DData& data = GetData();
	if (!sceneTarget || !data.MainCommandBuffer)
		return;
	CommandBuffer& commands = *data.MainCommandBuffer;
	// The full tone map also serves a blurred frame without transparency: its layers then hold
	// their clear values, under which it composites the scene colour itself.
	const bool transparency = std::exchange(data.TransparentDrawn, false);
	// The transparency flag was cleared as it was read, so each frame that draws transparent
	// surfaces must set it again before this call.
	const bool full = transparency || BlursAnything(data.PostProcess);
	if (full)
		PrepareTransparentTonemap();
	// The curve and the vignette as the shader reads them (rounded in float: a mode out of an
	// int's range is unknown, as is one that is not a number).
	const float rounded = data.PostProcess.TonemapMode + 0.5f;
	// The range is checked before the cast, and NaN fails both tests. A stored 2.6 becomes 3.1 and
	// gives mode 3, while 3.5 becomes 4.0 and gives 0.
	const int mode = rounded >= 1.0f && rounded < 4.0f ? int(rounded) : 0;
	const bool vignette = data.PostProcess.VignetteIntensity > 0.0f;
	commands.BindPipeline(full ? data.TonemapPipeline : OpaqueTonemapPipeline(mode, vignette));
	commands.BindUniformBuffer(data.LatestPostProcessBuffer(), ShaderBinding::PostProcess);
	commands.BindFramebufferColor(sceneTarget, 0, 1);
	// Accumulation and revealage, the transparent target's first two attachments, go to slots 2
	// and 3 whichever pipeline was chosen.
	commands.BindFramebufferColor(oitTarget, 0, 2);
	commands.BindFramebufferColor(oitTarget, 1, 3);
	// Slot 4 gets a texture either way; black adds nothing when bloom is off or has no level.
	if (bloom && !data.BloomFramebuffers.empty())
		commands.BindFramebufferColor(data.BloomFramebuffers[0], 0, 4);
	else
		commands.BindTexture(data.BlackTexture, 4);
	commands.BindFramebufferDepth(sceneTarget, 5, 0);
	// No auxiliary input exists in this renderer.
	commands.BindTexture(data.BlackTexture, 6);
	DrawFullscreenQuad(commands, data);
}

}
