/*
 * Tests bloom, tone mapping and the uniform block that feeds them, from the settings to finished
 * pixels. The fixture puts a recorder in place of the renderer's command buffer; it lists each
 * call as text and passes it on, so one test can compare the order of calls while another reads
 * real pixels. The renderer's data is shared state: the bloom chain, the transparency flag, the
 * tone-map variants and the settings carry over from call to call within a test. Tests therefore
 * clear the recorded calls and set their parameters again before each case. Init and Shutdown run
 * around each test of the fixture.
 */
#include "GLTestSupport.h"
#include "support/RecordingCommandBuffer.h"
#include "support/ScratchFolder.h"

#include "Devices/OpenGL/Buffers/GLUniformBuffer.h"
#include "Devices/OpenGL/GLFramebuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer3D/PostProcessing.h"
#include "Renderer/RenderPass.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;
	namespace fs = std::filesystem;

	// The 3D renderer started in a scratch folder holding the engine's shaders; its recordings
	// go through a recorder that hands them on to OpenGL.
	class PostProcessingTest : public WithGLContext<ScratchFolderTest>
	{
	protected:
		void SetUp() override
		{
			WithGLContext<ScratchFolderTest>::SetUp();
			// The shaders must be in place before Init, which compiles them from the scratch
			// folder.
			fs::create_directories("Assets");
			fs::copy(fs::path(ZELVANE_OUTPUT_DIR) / "Assets/Shaders", "Assets/Shaders", fs::copy_options::recursive);
			Renderer3D::Init();
			Renderer3DData& data = Renderer3D::GetData();
			// A fatal failure here skips the test body, so a shader that did not compile is
			// reported once and not as a string of odd pixels and calls.
			ASSERT_TRUE(data.TonemapOpaqueShader && data.TonemapOpaqueShader->Compiled);
			ASSERT_TRUE(data.BloomPrefilterShader->Compiled && data.BloomDownsampleShader->Compiled && data.BloomUpsampleShader->Compiled);
			m_Recorder = Ref<RecordingCommandBuffer>::Create();
			// Inner has to take the renderer's own buffer before the recorder replaces it below;
			// the other way round the recorder would forward to itself.
			m_Recorder->Inner = data.MainCommandBuffer;
			m_Recorder->Black = data.BlackTexture;
			data.MainCommandBuffer = m_Recorder;
		}
		void TearDown() override
		{
			// The fixture's reference goes first, so that it does not keep the command buffer
			// alive past Shutdown and the end of the context.
			m_Recorder = nullptr;
			Renderer3D::Shutdown();
			WithGLContext<ScratchFolderTest>::TearDown();
		}

		static Ref<Framebuffer> Target(uint32_t width, uint32_t height)
		{
			return Framebuffer::Create({ width, height, { F::RGBA16F, F::RED_INTEGER, F::DEPTH32F } });
		}
		static std::vector<std::string> LevelSizes()
		{
			std::vector<std::string> sizes;
			for (const auto& level : Renderer3D::GetData().BloomFramebuffers)
				sizes.push_back(RecordingCommandBuffer::Size(level));
			return sizes;
		}
		// Reads one float from the buffer on the GPU, at a byte offset into the block, so it
		// proves the upload and not just the copy in memory. It starts at -1, which a failed read
		// would leave.
		float UniformAt(uint32_t offset)
		{
			float value = -1.0f;
			const auto& buffer = Renderer3D::GetData().LatestPostProcessBuffer();
			glGetNamedBufferSubData(buffer.As<GLUniformBuffer>()->GetRendererID(), offset, sizeof(float), &value);
			return value;
		}

		Ref<RecordingCommandBuffer> m_Recorder;
	};

	// A reference on the CPU for the shader's curves, before any grading: 1 is x / (x + 1), 2 the
	// Uncharted 2 curve, 3 a plain clamp, and any other mode ACES. For x = 2 they give about 0.667
	// in mode 1, 1 in mode 3 after the clamp, and 10.1 / 11.04 = 0.915 for ACES.
	float Tonemapped(float x, int mode)
	{
		auto uncharted = [](float v) {
			// These names are the curve's own constants; the local F hides the texture format
			// alias of the same name.
			const float A = 0.15f, B = 0.50f, C = 0.10f, D = 0.20f, E = 0.02f, F = 0.30f;
			return ((v * (A * v + C * B) + D * E) / (v * (A * v + B) + D * F)) - E / F;
		};
		float y = 0.0f;
		switch (mode)
		{
			case 1: y = x / (x + 1.0f); break;
			// Dividing by the curve's value at 11.2 maps that input to 1. As x is doubled first, a
			// scene value of 5.6 already reaches white.
			case 2: y = uncharted(x * 2.0f) / uncharted(11.2f); break;
			case 3: y = x; break;
			default: y = (x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f); break;
		}
		return std::clamp(y, 0.0f, 1.0f);
	}
}

TEST_F(PostProcessingTest, BloomChainHalvesUpToSixLevelsAndRebuildsOnlyForANewHalfSize)
{
	Renderer3D::RenderBloom(Target(1280, 720));
	// The first level is half the target, and each halving rounds down, as 45 to 22 here.
	EXPECT_EQ(LevelSizes(), (std::vector<std::string>{ "640x360", "320x180", "160x90", "80x45", "40x22", "20x11" }));
	const Ref<Framebuffer> first = Renderer3D::GetData().BloomFramebuffers[0];
	Renderer3D::RenderBloom(Target(1280, 720));
	EXPECT_EQ(Renderer3D::GetData().BloomFramebuffers[0], first) << "the same size builds nothing new";

	Renderer3D::RenderBloom(Target(100, 100));
	// The chain ends at 12x12, as the next level would be only 6x6. It is rebuilt as a whole, with
	// no level left from the larger size.
	EXPECT_EQ(LevelSizes(), (std::vector<std::string>{ "50x50", "25x25", "12x12" }));
	const Ref<Framebuffer> built = Renderer3D::GetData().BloomFramebuffers[0];
	Renderer3D::RenderBloom(Target(101, 101));
	EXPECT_EQ(Renderer3D::GetData().BloomFramebuffers[0], built) << "101 halves to 50 again";
	Renderer3D::RenderBloom(Target(102, 102));
	EXPECT_EQ(LevelSizes(), (std::vector<std::string>{ "51x51", "25x25", "12x12" }));

	// Half of 1 is 0, so there is no size to build for. This target and the null one return before
	// they touch the chain or record a call.
	m_Recorder->Calls.clear();
	Renderer3D::RenderBloom(Target(1, 1));
	Renderer3D::RenderBloom(nullptr);
	EXPECT_TRUE(m_Recorder->Calls.empty());
	EXPECT_EQ(LevelSizes().size(), 3u) << "a target too small to halve leaves the chain as it was";

	// Unlike 1x1, this target has a half size, 7x360, so the chain is rebuilt for it. Its first
	// level is already too small, which leaves the chain empty rather than as it was.
	Renderer3D::RenderBloom(Target(15, 720));
	EXPECT_TRUE(LevelSizes().empty());
	EXPECT_TRUE(m_Recorder->Calls.empty()) << "no level, no draw";
}

TEST_F(PostProcessingTest, BloomDownsamplesEveryLevelThenAddsEachBackUp)
{
	Renderer3D::RenderBloom(Target(100, 100));
	// Three levels take 2 * 3 - 1 = 5 passes: one prefilter, two down and two up. Each pass reads
	// a different level from the one it draws to, since sampling a texture that is also the render
	// target is undefined in OpenGL. The uniform block is bound for the prefilter alone.
	const std::vector<std::string> expected = {
		"BeginRenderPass Bloom 50x50", "BindPipeline BloomPrefilter", "BindUniformBuffer 0", "BindFramebufferColor 1 100x100#0", "DrawIndexed 6", "EndRenderPass",
		"BeginRenderPass Bloom 25x25", "BindPipeline BloomDownsample", "BindFramebufferColor 1 50x50#0", "DrawIndexed 6", "EndRenderPass",
		"BeginRenderPass Bloom 12x12", "BindPipeline BloomDownsample", "BindFramebufferColor 1 25x25#0", "DrawIndexed 6", "EndRenderPass",
		"BeginRenderPass Bloom 25x25", "BindPipeline BloomUpsample", "BindFramebufferColor 1 12x12#0", "DrawIndexed 6", "EndRenderPass",
		"BeginRenderPass Bloom 50x50", "BindPipeline BloomUpsample", "BindFramebufferColor 1 25x25#0", "DrawIndexed 6", "EndRenderPass",
	};
	EXPECT_EQ(m_Recorder->Calls, expected);
	// The way up draws onto levels that already hold their downsampled image, so without additive
	// blending it would replace that image instead of adding to it.
	EXPECT_EQ(Renderer3D::GetData().BloomUpsamplePipeline->GetSpecification().Blend, BlendMode::Additive);
}

TEST_F(PostProcessingTest, TonemapBindsItsInputsAndBlackWithoutBloom)
{
	const auto scene = Target(64, 32);
	const auto oit = Framebuffer::Create({ 64, 32, { F::RGBA16F, F::RGBA16F, F::RED_INTEGER } });
	Renderer3D::DrawTonemap(nullptr, oit, false, true);
	EXPECT_TRUE(m_Recorder->Calls.empty()) << "a null scene target records nothing";

	Renderer3D::DrawTonemap(scene, oit, false, true);
	// Slot 1 is the scene's colour, 2 and 3 the two transparency layers, 4 the bloom and 5 the
	// scene's depth. Slots with nothing to show get the black texture, so the shader does not
	// sample a texture left over from another draw.
	const std::vector<std::string> expected = {
		"BindPipeline Tonemap-Opaque-ACES", "BindUniformBuffer 0", "BindFramebufferColor 1 64x32#0", "BindFramebufferColor 2 64x32#0",
		"BindFramebufferColor 3 64x32#1", "BindTexture 4 black", "BindFramebufferDepth 5 64x32", "BindTexture 6 black", "DrawIndexed 6",
	};
	EXPECT_EQ(m_Recorder->Calls, expected) << "no chain yet: black at 4";

	Renderer3D::RenderBloom(scene);
	// The bloom passes are dropped from the list, so that index 5 is again the tone map's binding
	// of slot 4. Half of 64x32 is the 32x16 expected there.
	m_Recorder->Calls.clear();
	Renderer3D::DrawTonemap(scene, oit, false, true);
	EXPECT_EQ(m_Recorder->Calls[5], "BindFramebufferColor 4 32x16#0");
	m_Recorder->Calls.clear();
	Renderer3D::DrawTonemap(scene, oit, false, false);
	EXPECT_EQ(m_Recorder->Calls[5], "BindTexture 4 black") << "a render texture's pass ignores the main chain";
}

// The transparency layers are composited only after a transparent submission, by the next tone
// map alone; without one they hold their clear values and the opaque tone map leaves them unread.
TEST_F(PostProcessingTest, TonemapCompositesTransparencyOnlyAfterATransparentDraw)
{
	const auto scene = Target(64, 32);
	const auto oit = Framebuffer::Create({ 64, 32, { F::RGBA16F, F::RGBA16F, F::RED_INTEGER } });
	// The first tone map uses the flag up, which is why the second call, with no submission
	// between, is expected to be opaque.
	Renderer3D::GetData().TransparentDrawn = true; // as a transparent mesh's submission leaves it
	Renderer3D::DrawTonemap(scene, oit, false, false);
	Renderer3D::DrawTonemap(scene, oit, false, false);
	// One tone map records nine calls, so index 9 is the first call of the second one.
	ASSERT_GE(m_Recorder->Calls.size(), 10u);
	EXPECT_EQ(m_Recorder->Calls[0], "BindPipeline Tonemap");
	EXPECT_EQ(m_Recorder->Calls[9], "BindPipeline Tonemap-Opaque-ACES") << "the next frame drew nothing transparent";
}

// Depth of field and motion blur are in the full tone map only, so a frame with either on takes it
// although it drew nothing transparent; a blur that cannot change a pixel keeps the opaque one.
TEST_F(PostProcessingTest, TonemapOfABlurringFrameIsTheFullOne)
{
	const auto scene = Target(64, 32);
	const auto oit = Framebuffer::Create({ 64, 32, { F::RGBA16F, F::RGBA16F, F::RED_INTEGER } });
	const float notANumber = std::numeric_limits<float>::quiet_NaN();
	// Depth of field counts as on when its blur is above 0. Motion blur needs a strength above 0
	// and at least 2 samples: with 0.7, two samples take the full tone map and one does not.
	// Negative values are off. Not a number fails every comparison, and here it has to end up on
	// the full tone map, so a plain test for greater than 0 would choose wrongly.
	const struct
	{
		float MaxBlur, Strength, Samples;
		const char* Pipeline;
	} cases[] = {
		{ 0.0f, 0.0f, 0.0f, "BindPipeline Tonemap-Opaque-ACES" },
		{ 2.0f, 0.0f, 0.0f, "BindPipeline Tonemap" },
		{ 0.0f, 0.7f, 12.0f, "BindPipeline Tonemap" },
		{ 0.0f, 0.7f, 2.0f, "BindPipeline Tonemap" },
		{ 0.0f, 0.7f, 1.0f, "BindPipeline Tonemap-Opaque-ACES" },
		{ -1.0f, -0.5f, 12.0f, "BindPipeline Tonemap-Opaque-ACES" },
		{ notANumber, 0.0f, 0.0f, "BindPipeline Tonemap" },
		{ 0.0f, notANumber, 4.0f, "BindPipeline Tonemap" },
	};
	for (const auto& c : cases)
	{
		// Both effects are set for each case, so nothing remains of the case before.
		Renderer3D::SetDepthOfField(10.0f, 5.0f, c.MaxBlur, 0.1f, 100.0f);
		Renderer3D::SetMotionBlur(glm::mat4(1.0f), glm::mat4(1.0f), c.Strength, c.Samples);
		m_Recorder->Calls.clear();
		Renderer3D::DrawTonemap(scene, oit, false, true);
		ASSERT_FALSE(m_Recorder->Calls.empty());
		EXPECT_EQ(m_Recorder->Calls[0], c.Pipeline) << c.MaxBlur << " " << c.Strength << " " << c.Samples;
	}
}

// The opaque tone map is the variant of the settings' curve and vignette, as the shader reads them:
// an unknown mode is ACES, a vignette of no intensity (or not a number) is none. A variant that
// cannot be made leaves the general one.
TEST_F(PostProcessingTest, OpaqueTonemapIsTheVariantOfTheCurveAndVignette)
{
	const auto scene = Target(64, 32);
	const auto oit = Framebuffer::Create({ 64, 32, { F::RGBA16F, F::RGBA16F, F::RED_INTEGER } });
	const float notANumber = std::numeric_limits<float>::quiet_NaN();
	// Modes 7 and -1 lie outside the four curves and fall to ACES. The vignette counts only when
	// it is greater than 0, so -0.5 and not a number both give the variant without it, the
	// opposite of how the blurs treat not a number.
	const struct
	{
		int Mode;
		float Vignette;
		const char* Pipeline;
	} cases[] = {
		{ 0, 0.0f, "BindPipeline Tonemap-Opaque-ACES" },
		{ 1, 0.0f, "BindPipeline Tonemap-Opaque-Reinhard" },
		{ 2, 0.5f, "BindPipeline Tonemap-Opaque-Uncharted2_Vignette" },
		{ 3, 1.0f, "BindPipeline Tonemap-Opaque-Clamp_Vignette" },
		{ 7, -0.5f, "BindPipeline Tonemap-Opaque-ACES" },
		{ -1, notANumber, "BindPipeline Tonemap-Opaque-ACES" },
		{ 0, 0.25f, "BindPipeline Tonemap-Opaque-ACES_Vignette" },
	};
	for (const auto& c : cases)
	{
		Renderer3D::SetBloomParams(1.0f, 0.5f, 0.6f, 1.0f, c.Mode);
		Renderer3D::SetColorGrading({ c.Vignette, 0.75f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f });
		m_Recorder->Calls.clear();
		Renderer3D::DrawTonemap(scene, oit, false, true);
		ASSERT_FALSE(m_Recorder->Calls.empty());
		EXPECT_EQ(m_Recorder->Calls[0], c.Pipeline) << c.Mode << " " << c.Vignette;
	}

	// Slot 0 is ACES without a vignette. It is filled as a failed attempt would leave it, with the
	// flag set and both pointers null, so the draw below must not try again or bind a null
	// pipeline but use the general opaque one.
	Renderer3D::GetData().TonemapCurveVariants[0] = { true, nullptr, nullptr };
	Renderer3D::SetBloomParams(1.0f, 0.5f, 0.6f, 1.0f, 0);
	Renderer3D::SetColorGrading({ 0.0f, 0.75f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f });
	m_Recorder->Calls.clear();
	Renderer3D::DrawTonemap(scene, oit, false, true);
	EXPECT_EQ(m_Recorder->Calls[0], "BindPipeline Tonemap-Opaque");
}

// Before any camera the block holds the settings, the planes of an orthographic view, the depth
// flag off and no motion blur; the renderer's first block is the one of the default settings.
TEST(PostProcessBlock, MadeFromTheSettings)
{
	// A plain TEST without the fixture: the block is computed from the settings alone, and no
	// renderer is started.
	PostProcessSettings settings;
	settings.BloomKnee = 0.25f;
	settings.TonemapMode = 3;
	settings.Tint = -0.5f;
	settings.ColorFilter = { 0.1f, 0.2f, 0.3f };
	settings.DoFMaxBlur = 2.0f;
	settings.MotionBlurStrength = 0.7f;
	settings.MotionBlurSamples = 12;
	const PostProcessData post = MakePostProcessData(settings);
	EXPECT_EQ(post.BloomKnee, 0.25f);
	EXPECT_EQ(post.TonemapMode, 3.0f);
	EXPECT_EQ(post.Tint, -0.5f);
	EXPECT_EQ(post.ColorFilter, glm::vec3(0.1f, 0.2f, 0.3f));
	// In the uniform layout a three-float vector is followed by a fourth float to fill 16 bytes;
	// it must hold a fixed value for the byte comparison below.
	EXPECT_EQ(post.Padding0, 0.0f);
	EXPECT_EQ(post.DoFMaxBlur, 2.0f);
	EXPECT_EQ(post.CameraNear, 0.1f);
	EXPECT_EQ(post.CameraFar, 1000.0f);
	EXPECT_EQ(post.DepthRangeMinusOneToOne, 0.0f);
	EXPECT_EQ(post.InverseViewProjection, glm::mat4(1.0f));
	EXPECT_EQ(post.PreviousViewProjection, glm::mat4(1.0f));
	// The settings above ask for 0.7 and 12 samples, but without a previous camera there is no
	// motion to blur along. The values reach the block through SetMotionBlur, which brings the
	// matrices with them.
	EXPECT_EQ(post.MotionBlurStrength, 0.0f);
	EXPECT_EQ(post.MotionBlurSamples, 0.0f);

	const ColorGradingSettings grading = ColorGradingOf(settings);
	EXPECT_EQ(grading.Tint, -0.5f);
	EXPECT_EQ(grading.ColorFilterR, 0.1f);
	EXPECT_EQ(grading.ColorFilterB, 0.3f);

	const auto fresh = std::make_unique<Renderer3DData>();
	const PostProcessData initial = MakePostProcessData(PostProcessSettings());
	// Compares the raw bytes, padding included, so a field added to the block without an initial
	// value can fail here.
	EXPECT_EQ(std::memcmp(&fresh->PostProcess, &initial, sizeof(PostProcessData)), 0);
	EXPECT_EQ(fresh->PostProcess.BloomIntensity, 0.6f);
	EXPECT_EQ(fresh->PostProcess.VignetteRadius, 0.75f);
	EXPECT_EQ(fresh->PostProcess.DoFFocusDistance, 10.0f);
	EXPECT_EQ(fresh->SSAO.Radius, 0.5f);
	EXPECT_EQ(fresh->SSAO.Bias, 0.025f);
	EXPECT_EQ(fresh->SSAO.Power, 1.5f);
}

TEST_F(PostProcessingTest, SettersUploadTheWholeBlock)
{
	Renderer3D::SetBloomParams(0.8f, 0.4f, 0.3f, 1.5f, 2);
	// Offsets are in bytes and four apart for each float, so they pin the order the shader
	// expects. The mode is the fifth value, at 4 * 4 = 16, and is converted from int; its raw
	// integer bits would read as a tiny float.
	EXPECT_EQ(UniformAt(16), 2.0f) << "the mode reaches the shader as a float";
	EXPECT_EQ(UniformAt(12), 1.5f);
	Renderer3D::SetColorGrading({ 0.1f, 0.7f, 0.4f, 1.1f, 0.9f, 0.2f, -0.2f, 0.5f, 0.6f, 0.7f });
	EXPECT_EQ(UniformAt(20), 0.1f);
	// The ten grading floats start at 20, so the last one lies at 20 + 9 * 4 = 56.
	EXPECT_EQ(UniformAt(56), 0.7f);
	Renderer3D::SetDepthOfField(12.0f, 3.0f, 2.0f, 0.5f, 500.0f);
	EXPECT_EQ(UniformAt(84), 1.0f) << "OpenGL depth runs from -1 to 1";
	// The depth of field values start at 64, which puts the far plane, the fifth, at 64 + 4 * 4 =
	// 80.
	EXPECT_EQ(UniformAt(80), 500.0f);
	// This constructor puts 2 on the diagonal, so the matrix's first float, at 96, is 2. Two
	// matrices of 64 bytes end at 224, where the strength lies, with the samples at 228.
	glm::mat4 inverse(2.0f);
	Renderer3D::SetMotionBlur(inverse, glm::mat4(1.0f), 0.5f, 8.0f);
	EXPECT_EQ(UniformAt(96), 2.0f);
	EXPECT_EQ(UniformAt(228), 8.0f);
	// Set by the first call and still there after three other setters: each changes its own fields
	// in the kept copy and uploads all of it.
	EXPECT_EQ(UniformAt(0), 0.8f) << "earlier values stay";

	Renderer3D::SetSSAOEnabled(true);
	Renderer3D::SetSSAOParams(1.0f, 0.1f, 2.0f, 3.0f);
	EXPECT_TRUE(Renderer3D::GetData().SSAOEnabled);
	EXPECT_EQ(Renderer3D::GetData().SSAO.Power, 3.0f);
}

TEST_F(PostProcessingTest, TonemappedFrameOfAKnownColourForEachMode)
{
	const auto scene = Target(32, 32);
	const auto oit = Framebuffer::Create({ 32, 32, { F::RGBA16F, F::RGBA16F, F::RED_INTEGER } });
	const auto post = Framebuffer::Create({ 32, 32, { F::RGBA16F, F::RED_INTEGER } });
	// Blue lies above 1 on purpose, so each curve has to compress or clamp it; the other two
	// channels test the lower part of the curve.
	const glm::vec3 color(0.5f, 0.25f, 2.0f);

	// The passes run on a buffer of the test's own, while DrawTonemap records through the
	// renderer's. Both act on the same OpenGL context, so the target bound by one is the one the
	// other draws to.
	auto commands = CommandBuffer::Create();
	RenderPassSpecification scenePass;
	scenePass.TargetFramebuffer = scene;
	scenePass.ClearColor = glm::vec4(color, 1.0f);
	// The transparency targets as the runtime clears them: nothing accumulated, all revealed.
	RenderPassSpecification oitPass;
	oitPass.TargetFramebuffer = oit;
	oitPass.AttachmentClearColors = { glm::vec4(0.0f), glm::vec4(1.0f) };
	oitPass.ClearDepthAttachment = false;
	RenderPassSpecification postPass;
	postPass.TargetFramebuffer = post;
	// An empty pass is enough to fill the scene, because beginning it clears the target to the
	// known colour.
	commands->BeginRenderPass(RenderPass::Create(scenePass));
	commands->EndRenderPass();
	commands->BeginRenderPass(RenderPass::Create(oitPass));
	commands->EndRenderPass();

	for (int mode = 0; mode < 4; ++mode)
	{
		Renderer3D::SetBloomParams(1.0f, 0.5f, 0.6f, 1.0f, mode);
		commands->BeginRenderPass(RenderPass::Create(postPass));
		// With the last argument false no bloom is mixed in, so the pixel depends on the clear
		// colour and the curve.
		Renderer3D::DrawTonemap(scene, oit, false, false);
		commands->EndRenderPass();

		// The middle of the 32 x 32 target. The tolerance of 0.01 leaves room for the half-float
		// target and the GPU's arithmetic.
		const glm::vec4 pixel = post->ReadPixelFloat(0, 16, 16);
		for (int channel = 0; channel < 3; ++channel)
			EXPECT_NEAR(pixel[channel], Tonemapped(color[channel], mode), 0.01f) << "mode " << mode << " channel " << channel;
		EXPECT_EQ(pixel.a, 1.0f);
		EXPECT_EQ(post->ReadPixel(1, 16, 16), -1) << "the tone-map pass names no entity";
	}
}

// Each curve's variant, with the vignette and without, draws the pixels of the general opaque
// tone map: the same frame drawn through both is compared pixel for pixel.
TEST_F(PostProcessingTest, TonemapVariantsDrawTheGeneralOnesPixels)
{
	constexpr uint32_t Size = 32;
	const auto scene = Target(Size, Size);
	const auto oit = Framebuffer::Create({ Size, Size, { F::RGBA16F, F::RGBA16F, F::RED_INTEGER } });
	const auto post = Framebuffer::Create({ Size, Size, { F::RGBA16F, F::RED_INTEGER } });
	auto commands = CommandBuffer::Create();
	RenderPassSpecification scenePass;
	scenePass.TargetFramebuffer = scene;
	scenePass.ClearColor = glm::vec4(0.5f, 0.25f, 2.0f, 1.0f);
	RenderPassSpecification postPass;
	postPass.TargetFramebuffer = post;
	commands->BeginRenderPass(RenderPass::Create(scenePass));
	commands->EndRenderPass();

	// Draws one tone map and returns the whole colour attachment as floats, so that the two
	// results can be compared without rounding to bytes. The read binding is reset afterwards, so
	// it does not leak into the next pass.
	auto draw = [&] {
		commands->BeginRenderPass(RenderPass::Create(postPass));
		Renderer3D::DrawTonemap(scene, oit, false, false);
		commands->EndRenderPass();
		std::vector<float> pixels(Size * Size * 4);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(post.As<GLFramebuffer>()->GetRendererID()));
		glReadBuffer(GL_COLOR_ATTACHMENT0);
		glReadPixels(0, 0, Size, Size, GL_RGBA, GL_FLOAT, pixels.data());
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		return pixels;
	};
	Renderer3DData& data = Renderer3D::GetData();
	for (int mode = 0; mode < 4; ++mode)
	{
		for (const float vignette : { 0.0f, 0.8f })
		{
			// The grading values are set away from neutral, so a grading step missing from a
			// variant would change its pixels.
			Renderer3D::SetBloomParams(1.0f, 0.5f, 0.6f, 1.3f, mode);
			Renderer3D::SetColorGrading({ vignette, 0.5f, 0.3f, 1.2f, 0.9f, 0.3f, -0.2f, 1.0f, 0.9f, 0.8f });
			const std::vector<float> variant = draw();
			// Two slots for each mode, the second with the vignette: mode 2 with 0.8 is slot 2 * 2
			// + 1 = 5.
			auto& slot = data.TonemapCurveVariants[size_t(mode * 2 + (vignette > 0.0f ? 1 : 0))];
			// The first draw must have filled the slot. Otherwise both draws would use the general
			// tone map and the comparison would prove nothing.
			ASSERT_TRUE(slot.Pipeline) << "mode " << mode << " vignette " << vignette;
			// With its pipeline taken out the slot looks like a variant that could not be made, so
			// the next draw falls back to the general tone map. The pipeline is put back
			// afterwards.
			const auto kept = std::exchange(slot.Pipeline, nullptr);
			const std::vector<float> general = draw();
			slot.Pipeline = kept;
			// Exact equality, with no tolerance: a variant may only leave out work, not change a
			// result.
			EXPECT_EQ(variant, general) << "mode " << mode << " vignette " << vignette;
			if (vignette > 0.0f)
			{
				// Index 0 is the red value of the corner pixel, and (16 * 32 + 16) * 4 = 2112 that
				// of the middle one.
				EXPECT_LT(variant[0], variant[(Size / 2 * Size + Size / 2) * 4]) << "the vignette darkens the corner";
			}
		}
	}
}

}
