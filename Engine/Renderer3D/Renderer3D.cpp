/*
 * Owns the 3D renderer's single state block and creates the shaders, pipelines, buffers and
 * targets kept in it. Init makes what any scene needs and writes down the mesh and transparent
 * pipeline records without compiling their shaders. The Prepare functions create the costlier
 * groups at first use, each guarded by a flag in the block so that it is built once. A non-null
 * MainCommandBuffer is the sign that Init has run, and those functions do nothing without it.
 * Custom material pipelines are built from the same records and cached by key. Shutdown replaces
 * the block, which clears the flags too, so a later Init starts over.
 */
#include "Renderer3D/Renderer3D.h"

#include "Content/GpuParticleSystem.h"
#include "Content/Mesh.h"
#include "Content/TerrainAsset.h"
#include "Core/Log.h"
#include "Renderer3D/Renderer3DData.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererCapabilities.h"
#include "Renderer/ShaderBindings.h"

#include <utility>

namespace Zelvane {

namespace {
	Renderer3DData s_Data;

	// Read by scene rendering; nothing changes them.
	constexpr bool FrustumCullingEnabled = true;
	constexpr bool DrawSortingEnabled = true;
	constexpr bool LodEnabled = true;

	// Makes a 1 x 1 texture of one packed colour; the result is null if the texture could not be
	// created.
	Ref<Texture2D> SolidTexture(uint32_t rgba)
	{
		TextureSpecification specification;
		TextureOptions options;
		options.KeepRows = true;
		options.GenerateMips = true;
		Ref<Texture2D> texture = Texture2D::Create(1, 1, specification, options);
		if (texture)
			texture->Fill(rgba);
		return texture;
	}

	// With a dataSize of 0 the buffer is created but left unwritten; a failed creation returns
	// null.
	Ref<UniformBuffer> FilledUniformBuffer(uint32_t size, uint32_t binding, const void* data, uint32_t dataSize)
	{
		Ref<UniformBuffer> buffer = UniformBuffer::Create(size, binding);
		if (buffer && dataSize)
			buffer->SetData(data, dataSize);
		return buffer;
	}

	// A missing shader and one that failed to compile count the same, so callers need a single
	// test.
	bool IsCompiled(const Ref<Shader>& shader) { return shader && shader->Compiled; }

	// A full-screen pass: no depth, no culling.
	PipelineSpecification ScreenPass(const Ref<Shader>& shader, std::vector<FramebufferTextureFormat> formats, BlendMode blend, const char* name)
	{
		PipelineSpecification specification;
		specification.Shader = shader;
		// The shared full-screen quad is built from MeshVertex, so every screen pass takes the
		// static mesh layout and can draw that one buffer.
		specification.Layout = GetStaticVertexLayout();
		specification.DepthTest = false;
		specification.DepthWrite = false;
		specification.Cull = CullMode::None;
		specification.Blend = blend;
		// These must match the colour attachments of the pass the pipeline is used in, in number
		// and order.
		specification.ColorFormats = std::move(formats);
		specification.DebugName = name;
		return specification;
	}

	// Takes the record by value, so the caller's copy keeps its culling and name and can be reused
	// or stored afterwards.
	Ref<Pipeline> TwoSidedPipeline(PipelineSpecification specification, const char* name)
	{
		specification.Cull = CullMode::None;
		specification.DebugName = name;
		return Pipeline::Create(specification);
	}

	// The lit pipelines' records without their shaders: custom material pipelines start from them.
	void DescribeMeshPipelines()
	{
		using enum FramebufferTextureFormat;
		PipelineSpecification pbr;
		pbr.Layout = GetStaticVertexLayout();
		pbr.DepthCompare = DepthCompareOp::Less;
		pbr.Cull = CullMode::Back;
		// Back faces are culled, so the winding has to match what the backend reports; a wrong
		// value would drop the visible side of every mesh.
		pbr.FrontFace = GetRendererCapabilities().MeshFrontFace;
		pbr.Blend = BlendMode::None;
		// The skybox pipeline lists the same two colour formats and depth format, so both kinds
		// can draw in one pass. A change here has to be made there as well.
		pbr.ColorFormats = { RGBA16F, RED_INTEGER };
		pbr.DepthFormat = DEPTH32F;
		pbr.DebugName = "Renderer3D-PBR";
		// Stored before any shader exists, so GetCustomPipeline can build a material's pipeline
		// even if CreateMeshPipelines has not run.
		s_Data.PBRPipelineSpec = pbr;

		// Copies the static record, so depth, culling and formats stay equal and only the vertex
		// layout and the name differ.
		PipelineSpecification skinned = pbr;
		skinned.Layout = GetSkinnedVertexLayout();
		skinned.DebugName = "Renderer3D-PBR-Skinned";
		s_Data.SkinnedPipelineSpec = skinned;
	}

	// Adds the built-in shaders to the stored records and makes a culled and a two-sided pipeline
	// for static, instanced and skinned meshes.
	void CreateMeshPipelines()
	{
		s_Data.PBRShader = Shader::Create("Assets/Shaders/Renderer3D_PBR.glsl");
		PipelineSpecification pbr = s_Data.PBRPipelineSpec;
		pbr.Shader = s_Data.PBRShader;
		s_Data.PBRPipeline = Pipeline::Create(pbr);
		// Writing the shader back does not affect custom pipelines: GetCustomPipeline puts the
		// material's shader into its own copy.
		s_Data.PBRPipelineSpec = pbr;
		s_Data.PBRTwoSidedPipeline = TwoSidedPipeline(pbr, "Renderer3D-PBR-TwoSided");

		// Starts from the static record with its vertex layout; only the shader and the name are
		// replaced.
		PipelineSpecification instanced = pbr;
		s_Data.InstancedShader = Shader::Create("Assets/Shaders/Renderer3D_PBR_Instanced.glsl");
		instanced.Shader = s_Data.InstancedShader;
		instanced.DebugName = "Renderer3D-PBR-Instanced";
		s_Data.InstancedPipeline = Pipeline::Create(instanced);
		s_Data.InstancedTwoSidedPipeline = TwoSidedPipeline(instanced, "Renderer3D-PBR-Instanced-TwoSided");

		PipelineSpecification skinned = s_Data.SkinnedPipelineSpec;
		s_Data.SkinnedShader = Shader::Create("Assets/Shaders/Renderer3D_PBR_Skinned.glsl");
		skinned.Shader = s_Data.SkinnedShader;
		s_Data.SkinnedPipeline = Pipeline::Create(skinned);
		s_Data.SkinnedPipelineSpec = skinned;
		s_Data.SkinnedTwoSidedPipeline = TwoSidedPipeline(skinned, "Renderer3D-PBR-Skinned-TwoSided");
	}

	// The inputs of baked lighting get neutral defaults; the bake pipelines exist only when
	// their shaders compiled.
	void CreateBakedLightingInputs()
	{
		using enum FramebufferTextureFormat;
		const uint8_t zeros[32] = {};
		s_Data.ProbeUniformBuffer = UniformBuffer::Create(32, ShaderBinding::Probe);
		// Same size and binding as the buffer above but filled with zeros, so it can be bound in
		// its place when there is no probe.
		s_Data.EmptyProbeUniformBuffer = FilledUniformBuffer(32, ShaderBinding::Probe, zeros, sizeof(zeros));

		s_Data.SHProjectShader = Shader::Create("Assets/Shaders/ProjectSH.glsl");
		// A failed shader leaves the pipeline and its buffer unset and logs an error, and Init
		// carries on with the rest.
		if (IsCompiled(s_Data.SHProjectShader))
		{
			s_Data.SHProjectPipeline = Pipeline::Create(ScreenPass(s_Data.SHProjectShader, { RGBA16F }, BlendMode::None, "SHProject"));
			s_Data.SHProjectUniformBuffer = UniformBuffer::Create(16, ShaderBinding::SHProjection);
		}
		else
		{
			ZV_CORE_ERROR("[GI] ProjectSH shader failed to compile; irradiance volumes disabled.");
		}

		s_Data.LightmapGBufferShader = Shader::Create("Assets/Shaders/LightmapGBuffer.glsl");
		s_Data.LightmapGatherShader = Shader::Create("Assets/Shaders/LightmapGather.glsl");
		s_Data.LightmapDilateShader = Shader::Create("Assets/Shaders/LightmapDilate.glsl");
		// The three lightmap steps are made together or not at all, so one failed shader leaves
		// none of their pipelines.
		if (IsCompiled(s_Data.LightmapGBufferShader) && IsCompiled(s_Data.LightmapGatherShader) && IsCompiled(s_Data.LightmapDilateShader))
		{
			s_Data.LightmapGBufferPipeline = Pipeline::Create(ScreenPass(s_Data.LightmapGBufferShader, { RGBA16F, RGBA16F }, BlendMode::None, "LightmapGBuffer"));
			PipelineSpecification gather = ScreenPass(s_Data.LightmapGatherShader, { RGBA16F }, BlendMode::None, "LightmapGather");
			s_Data.LightmapGatherPipeline = Pipeline::Create(gather);
			// The dilate step writes the same single format as the gather step, so its record is
			// reused with another shader and name. The gather pipeline has already been created
			// from it.
			gather.Shader = s_Data.LightmapDilateShader;
			gather.DebugName = "LightmapDilate";
			s_Data.LightmapDilatePipeline = Pipeline::Create(gather);
			s_Data.LightmapUniformBuffer = UniformBuffer::Create(16, ShaderBinding::LightmapBake);
		}
		else
		{
			ZV_CORE_ERROR("[Lightmap] Shaders failed to compile; lightmap baking disabled.");
		}

		s_Data.GIBakeFaceSize = 16;

		struct
		{
			uint8_t Zeros[32] = {};
			int32_t Counts[4] = { 1, 1, 1, 1 };
		} defaultVolume;
		// 32 zero bytes plus four 4-byte counts make 48, the size written out for both volume
		// buffers below. Padding or a new field would break that match, and this stops the build.
		static_assert(sizeof(defaultVolume) == 48);
		s_Data.IrradianceVolumeUniformBuffer = UniformBuffer::Create(48, ShaderBinding::IrradianceVolume);
		s_Data.DefaultIrradianceVolumeUniformBuffer = FilledUniformBuffer(48, ShaderBinding::IrradianceVolume, &defaultVolume, sizeof(defaultVolume));
	}

	// Corners run from -1 to 1, the whole of clip space, with texture coordinates from 0 to 1, so
	// the vertices need no matrix.
	void CreateFullscreenQuad()
	{
		const MeshVertex vertices[4] = {
			{ { -1.0f, -1.0f, 0.0f }, {}, {}, { 0.0f, 0.0f }, {} },
			{ { 1.0f, -1.0f, 0.0f }, {}, {}, { 1.0f, 0.0f }, {} },
			{ { 1.0f, 1.0f, 0.0f }, {}, {}, { 1.0f, 1.0f }, {} },
			{ { -1.0f, 1.0f, 0.0f }, {}, {}, { 0.0f, 1.0f }, {} },
		};
		s_Data.FullscreenQuadVertexBuffer = VertexBuffer::Create(vertices, sizeof(vertices));
		if (s_Data.FullscreenQuadVertexBuffer)
			s_Data.FullscreenQuadVertexBuffer->SetLayout(GetStaticVertexLayout());
		// Two triangles sharing the diagonal from corner 0 to corner 2. DrawFullscreenQuad draws
		// exactly these six indices.
		const uint32_t indices[6] = { 0, 1, 2, 2, 3, 0 };
		s_Data.FullscreenQuadIndexBuffer = IndexBuffer::Create(indices, 6);
	}

	// Only the depth clear is chosen here; how colour is cleared stays at the specification's
	// default.
	Ref<RenderPass> CreatePass(const Ref<Framebuffer>& target, bool clearDepth, const char* name)
	{
		RenderPassSpecification specification;
		specification.TargetFramebuffer = target;
		specification.ClearDepthAttachment = clearDepth;
		specification.DebugName = name;
		return RenderPass::Create(specification);
	}

	// A set of depth-only shadow targets of one size, each with its matrix buffer, its pass and its idle pass.
	template<size_t N>
	void CreateShadowTargets(Ref<Framebuffer> (&framebuffers)[N], Ref<RenderPass> (&passes)[N], Ref<RenderPass> (&idlePasses)[N],
		Ref<UniformBuffer> (&buffers)[N], uint32_t size, const char* name)
	{
		// N comes from the array types, so resizing an array in the data block changes the number
		// of targets without an edit here.
		for (size_t i = 0; i < N; i++)
		{
			// Each target has its own matrix buffer, so writing one light's matrix leaves the
			// matrices of the other targets alone.
			buffers[i] = UniformBuffer::Create(sizeof(glm::mat4), ShaderBinding::ShadowMatrix);
			framebuffers[i] = Framebuffer::Create({ size, size, { FramebufferTextureFormat::DEPTH32F } });
			passes[i] = CreatePass(framebuffers[i], true, name);
			// Draws into the same framebuffer as the pass above but does not clear it, so the
			// depth already stored there survives.
			idlePasses[i] = CreatePass(framebuffers[i], false, name);
		}
	}

	void CreateShadowPasses()
	{
		// Set before the work starts, so the targets are not built a second time even if some part
		// of them could not be created.
		s_Data.ShadowTargetsMade = true;
		s_Data.ShadowDepthShader = Shader::Create("Assets/Shaders/Renderer3D_ShadowDepth.glsl");
		// At 4 bytes a texel each 2048 x 2048 cascade takes 16 MiB, against 4 MiB for each 1024 x
		// 1024 spot or point target, so these sizes weigh heavily on memory.
		CreateShadowTargets(s_Data.CascadeFramebuffers, s_Data.CascadeRenderPasses, s_Data.CascadeIdlePasses, s_Data.CascadeUniformBuffers, 2048,
			"DirectionalShadowCascade");
		CreateShadowTargets(s_Data.SpotShadowFramebuffers, s_Data.SpotShadowRenderPasses, s_Data.SpotShadowIdlePasses, s_Data.SpotShadowUniformBuffers,
			1024, "SpotShadow");
		CreateShadowTargets(s_Data.PointShadowFramebuffers, s_Data.PointShadowRenderPasses, s_Data.PointShadowIdlePasses,
			s_Data.PointShadowUniformBuffers, 1024, "PointShadowFace");

		PipelineSpecification depth;
		depth.Shader = s_Data.ShadowDepthShader;
		depth.Layout = GetStaticVertexLayout();
		depth.DepthCompare = DepthCompareOp::Less;
		// Without culling both sides of a surface write depth, so this one pipeline serves
		// one-sided and two-sided meshes alike.
		depth.Cull = CullMode::None;
		depth.FrontFace = FrontFace::CounterClockwise;
		depth.Blend = BlendMode::None;
		// The shadow framebuffers have a depth attachment only, so the pipeline lists no colour
		// formats.
		depth.DepthOnly = true;
		depth.DepthFormat = FramebufferTextureFormat::DEPTH32F;
		depth.DebugName = "Renderer3D-ShadowDepth";
		s_Data.ShadowDepthPipeline = Pipeline::Create(depth);
	}

	// The capture of an environment into cubes: its shaders, the shared 512 x 512 target and the face
	// buffers; the cube it draws is made with the first environment.
	void CreateEnvironmentCapture()
	{
		using enum FramebufferTextureFormat;
		s_Data.EquirectToCubeShader = Shader::Create("Assets/Shaders/EquirectToCube.glsl");
		s_Data.EquirectToCubePipeline = Pipeline::Create(ScreenPass(s_Data.EquirectToCubeShader, { RGBA16F }, BlendMode::None, "EquirectToCube"));
		s_Data.EnvCaptureFramebuffer = Framebuffer::Create({ 512, 512, { RGBA16F } });
		// The target has no depth attachment, hence no depth clear.
		s_Data.EnvCaptureRenderPass = CreatePass(s_Data.EnvCaptureFramebuffer, false, "EnvCapture");
		// One matrix buffer per array element, so the matrices of several faces can be held at the
		// same time.
		for (Ref<UniformBuffer>& buffer : s_Data.CaptureFaceUniformBuffers)
			buffer = UniformBuffer::Create(sizeof(glm::mat4), ShaderBinding::CaptureFace);
	}

	void CreateSkyAndConvolutions()
	{
		using enum FramebufferTextureFormat;
		s_Data.SkyboxShader = Shader::Create("Assets/Shaders/Skybox.glsl");
		PipelineSpecification sky;
		sky.Shader = s_Data.SkyboxShader;
		sky.Layout = GetStaticVertexLayout();
		sky.DepthWrite = false;
		// Less would reject a sky fragment whose depth equals the cleared far value; LessOrEqual
		// lets it through. With depth writes off, the scene's own depth stays as it was.
		sky.DepthCompare = DepthCompareOp::LessOrEqual;
		sky.Cull = CullMode::None;
		sky.FrontFace = FrontFace::CounterClockwise;
		sky.Blend = BlendMode::None;
		sky.ColorFormats = { RGBA16F, RED_INTEGER };
		sky.DepthFormat = DEPTH32F;
		sky.DebugName = "Skybox";
		s_Data.SkyboxPipeline = Pipeline::Create(sky);
		// Makes the ring's first buffer ahead of time, then rewinds the position so that the first
		// real use gets that same buffer.
		TakeFrameBuffer(s_Data.SkyboxUniformBuffers, sizeof(SkyboxBlock), ShaderBinding::Skybox);
		s_Data.SkyboxUniformBuffers.Position = 0;

		s_Data.IrradianceShader = Shader::Create("Assets/Shaders/IrradianceConvolution.glsl");
		PipelineSpecification convolution = ScreenPass(s_Data.IrradianceShader, { RGBA16F }, BlendMode::None, "Irradiance");
		convolution.DepthCompare = DepthCompareOp::Less;
		convolution.FrontFace = FrontFace::CounterClockwise;
		s_Data.IrradiancePipeline = Pipeline::Create(convolution);
		s_Data.PrefilterShader = Shader::Create("Assets/Shaders/PrefilterEnv.glsl");
		// Both convolutions write the same format in the same way, so the record is reused once
		// the irradiance pipeline has been made from it.
		convolution.Shader = s_Data.PrefilterShader;
		convolution.DebugName = "Prefilter";
		s_Data.PrefilterPipeline = Pipeline::Create(convolution);
		for (Ref<UniformBuffer>& buffer : s_Data.PrefilterUniformBuffers)
			buffer = UniformBuffer::Create(sizeof(PrefilterBlock), ShaderBinding::Prefilter);
	}

	// Only makes the shader, pipeline, target and pass; the lookup table itself is not drawn here.
	void CreateBRDFLut()
	{
		using enum FramebufferTextureFormat;
		s_Data.BRDFLutShader = Shader::Create("Assets/Shaders/BRDFLut.glsl");
		s_Data.BRDFLutPipeline = Pipeline::Create(ScreenPass(s_Data.BRDFLutShader, { RGBA16F }, BlendMode::None, "BRDFLut"));
		s_Data.BRDFLutFramebuffer = Framebuffer::Create({ 512, 512, { RGBA16F } });
		s_Data.BRDFLutRenderPass = CreatePass(s_Data.BRDFLutFramebuffer, false, "BRDFLut");
	}

	// The transparent pipelines write accumulation, revealage and entity ids, with no depth target.
	void DescribeOITPipelines()
	{
		using enum FramebufferTextureFormat;
		PipelineSpecification oit;
		oit.Layout = GetStaticVertexLayout();
		// With no depth target the fixed depth test cannot hide a transparent fragment behind
		// opaque geometry, so these pipelines do not do that by themselves.
		oit.DepthTest = false;
		oit.DepthWrite = false;
		oit.DepthCompare = DepthCompareOp::Less;
		oit.Cull = CullMode::Back;
		oit.FrontFace = GetRendererCapabilities().MeshFrontFace;
		oit.Blend = BlendMode::Alpha;
		// One blend per attachment, in the order of the formats below. Accumulation is summed;
		// revealage is multiplied by one minus the source, so two layers of 0.5 take it from 1 to
		// 0.25 in whichever order they are drawn. Entity ids are integers and cannot be blended,
		// so they overwrite.
		oit.AttachmentBlends = { BlendMode::Additive, BlendMode::ZeroOneMinusSrcColor, BlendMode::None };
		oit.ColorFormats = { RGBA16F, RGBA16F, RED_INTEGER };
		oit.DebugName = "OIT";
		// Kept without a shader, like the lit records, so that custom transparent materials can
		// start from it.
		s_Data.OITPipelineSpec = oit;

		PipelineSpecification skinned = oit;
		skinned.Layout = GetSkinnedVertexLayout();
		skinned.DebugName = "OIT-Skinned";
		s_Data.OITSkinnedPipelineSpec = skinned;
	}

	// The same steps as CreateMeshPipelines for the transparent records, which have no instanced
	// form.
	void CreateOITPipelines()
	{
		s_Data.OITShader = Shader::Create("Assets/Shaders/Renderer3D_OIT.glsl");
		PipelineSpecification oit = s_Data.OITPipelineSpec;
		oit.Shader = s_Data.OITShader;
		s_Data.OITPipeline = Pipeline::Create(oit);
		s_Data.OITPipelineSpec = oit;
		s_Data.OITTwoSidedPipeline = TwoSidedPipeline(oit, "OIT-TwoSided");

		s_Data.OITSkinnedShader = Shader::Create("Assets/Shaders/Renderer3D_OIT_Skinned.glsl");
		PipelineSpecification skinned = s_Data.OITSkinnedPipelineSpec;
		skinned.Shader = s_Data.OITSkinnedShader;
		s_Data.OITSkinnedPipeline = Pipeline::Create(skinned);
		s_Data.OITSkinnedPipelineSpec = skinned;
		s_Data.OITSkinnedTwoSidedPipeline = TwoSidedPipeline(skinned, "OIT-Skinned-TwoSided");
	}

	void CreatePostProcessing()
	{
		using enum FramebufferTextureFormat;
		// This general opaque tone map is made up front because OpaqueTonemapPipeline falls back
		// to it when a specialised variant is not available.
		s_Data.TonemapOpaqueShader = Shader::Create("Assets/Shaders/Tonemap_Opaque.glsl");
		s_Data.TonemapOpaquePipeline =
			Pipeline::Create(ScreenPass(s_Data.TonemapOpaqueShader, { RGBA16F, RED_INTEGER }, BlendMode::None, "Tonemap-Opaque"));
		auto& ring = s_Data.PostProcessUniformBuffers;
		// The first buffer is filled from the current block, so a draw has valid settings to bind
		// even if no setter has run since Init.
		ring.Buffers = { FilledUniformBuffer(sizeof(PostProcessData), ShaderBinding::PostProcess, &s_Data.PostProcess, sizeof(PostProcessData)) };
		// Buffer 0 counts as taken, so the position is one past it, and PostProcessLatest below
		// points at it. The two must agree, as they do after UploadPostProcess.
		ring.Position = 1;
		ring.Frame = Renderer::GetFrameNumber();
		s_Data.PostProcessLatest = 0;
	}

	void CreateBloom()
	{
		using enum FramebufferTextureFormat;
		s_Data.BloomPrefilterShader = Shader::Create("Assets/Shaders/Bloom_Prefilter.glsl");
		s_Data.BloomDownsampleShader = Shader::Create("Assets/Shaders/Bloom_Downsample.glsl");
		s_Data.BloomUpsampleShader = Shader::Create("Assets/Shaders/Bloom_Upsample.glsl");
		s_Data.BloomPrefilterPipeline = Pipeline::Create(ScreenPass(s_Data.BloomPrefilterShader, { RGBA16F }, BlendMode::None, "BloomPrefilter"));
		s_Data.BloomDownsamplePipeline = Pipeline::Create(ScreenPass(s_Data.BloomDownsampleShader, { RGBA16F }, BlendMode::None, "BloomDownsample"));
		// Additive, unlike the two before it: each upsample is added to what the level already
		// holds, which relies on the bloom passes not clearing.
		s_Data.BloomUpsamplePipeline = Pipeline::Create(ScreenPass(s_Data.BloomUpsampleShader, { RGBA16F }, BlendMode::Additive, "BloomUpsample"));
	}
}

// Hands out the live block for changing; before Init and after Shutdown it exists, but its command
// buffer is null.
Renderer3DData& Renderer3D::GetData() { return s_Data; }

// What only meshes, transparency and casting lights use is made at their first use, so that a
// scene without them never pays for it.
void Renderer3D::Init()
{
	// These two calls only fill in records. GetCustomPipeline takes a record without a name as the
	// sign that Init has not run.
	DescribeMeshPipelines();
	DescribeOITPipelines();

	// Cleared first so that calling Init again replaces the ring instead of adding to it.
	s_Data.CameraUniformBuffers.clear();
	for (uint32_t i = 0; i < Renderer3DData::CameraRingSize; i++)
		s_Data.CameraUniformBuffers.push_back(UniformBuffer::Create(sizeof(CameraBlock), ShaderBinding::Camera));
	// The current buffer and the index must name the same ring entry, so both start at the first.
	s_Data.CameraUniformBuffer = s_Data.CameraUniformBuffers.front();
	s_Data.CameraBufferIndex = 0;

	s_Data.LightUniformBuffers = { UniformBuffer::Create(sizeof(LightBufferData), ShaderBinding::Lights) };
	s_Data.LightUniformBuffer = s_Data.LightUniformBuffers.front();

	s_Data.WhiteTexture = SolidTexture(0xFFFFFFFF);
	s_Data.BlackTexture = SolidTexture(0x00000000);
	// Read low byte first: red 128, green 128, blue 255. Scaled from 0..1 to -1..1 that is about
	// (0, 0, 1), a normal that leaves the surface's own unchanged.
	s_Data.FlatNormalTexture = SolidTexture(0xFFFF8080);

	// From here on the Prepare functions and the post-process setters take effect, since they test
	// this pointer.
	s_Data.MainCommandBuffer = CommandBuffer::Create();
	s_Data.SceneUniformBuffer = UniformBuffer::Create(sizeof(SceneBlock), ShaderBinding::Scene);

	CreateBakedLightingInputs();
	CreateFullscreenQuad();
	s_Data.FallbackCube = TextureCube::Create(1, FramebufferTextureFormat::RGBA16F, 1);
	CreatePostProcessing();
	CreateBloom();
	// Passes the function instead of a shader, so Init compiles nothing for terrain; the program
	// is made when it is first asked for.
	TerrainAsset::SetShaderSource(&Renderer3D::GetTerrainShader);
}

void Renderer3D::Shutdown()
{
	// Runs first, while the renderer's objects still exist.
	GpuParticleSystem::Shutdown();
	// Released ahead of the buffers, pipelines and targets that its commands were recorded with.
	s_Data.MainCommandBuffer = nullptr;
	// The cached custom pipelines go after every other object; a fresh block also resets the
	// ring positions, so that a later Init starts on empty rings.
	auto customPipelines = std::exchange(s_Data.CustomPipelines, {});
	// This also drops every setting stored through the setters, so they have to be applied again
	// after the next Init.
	s_Data = Renderer3DData();
	customPipelines.clear();
}

void Renderer3D::PrepareMeshDrawing()
{
	if (!s_Data.MainCommandBuffer)
		return; // before Init
	// The flag is set as it is tested, so later calls skip the work, and a failed shader is not
	// compiled again each frame.
	if (!std::exchange(s_Data.MeshPipelinesMade, true))
		CreateMeshPipelines();
	PrepareShadowTargets();
	PrepareEnvironment();
}

void Renderer3D::PrepareTransparentDrawing()
{
	if (!s_Data.MainCommandBuffer)
		return;
	if (!std::exchange(s_Data.OITPipelinesMade, true))
		CreateOITPipelines();
	// Shared with mesh drawing; whichever of the two Prepare functions runs first makes them, and
	// the other finds the flags set.
	PrepareShadowTargets();
	PrepareEnvironment();
}

void Renderer3D::PrepareEnvironment()
{
	// The order of the tests matters: before Init the first one returns, so the flag is not used
	// up and the first call after Init still builds everything.
	if (!s_Data.MainCommandBuffer || std::exchange(s_Data.EnvironmentMade, true))
		return;
	CreateEnvironmentCapture();
	CreateSkyAndConvolutions();
	CreateBRDFLut();
}

// DrawTonemap calls this each time it needs the full tone map; after the first time it costs only
// the flag test.
void Renderer3D::PrepareTransparentTonemap()
{
	using enum FramebufferTextureFormat;
	if (!s_Data.MainCommandBuffer || std::exchange(s_Data.TransparentTonemapMade, true))
		return;
	s_Data.TonemapShader = Shader::Create("Assets/Shaders/Tonemap.glsl");
	s_Data.TonemapPipeline = Pipeline::Create(ScreenPass(s_Data.TonemapShader, { RGBA16F, RED_INTEGER }, BlendMode::None, "Tonemap"));
}

// Finds, and at first use compiles, the tone map specialised for one curve with or without
// vignette. The result is a reference into the state block, so it must not be kept across
// Shutdown.
const Ref<Pipeline>& Renderer3D::OpaqueTonemapPipeline(int mode, bool vignette)
{
	using enum FramebufferTextureFormat;
	static constexpr const char* Curves[] = { "ACES", "Reinhard", "Uncharted2", "Clamp" };
	mode = mode >= 1 && mode <= 3 ? mode : 0; // as the shader reads an unknown mode
	// Two slots per curve: mode 2 with vignette is 2 * 2 + 1 = 5, and the indices run from 0 to 7.
	Renderer3DData::TonemapVariant& variant = s_Data.TonemapCurveVariants[size_t(mode * 2 + (vignette ? 1 : 0))];
	if (!variant.Tried && s_Data.MainCommandBuffer)
	{
		// Marked before compiling, so a variant that fails is tried once and then served by the
		// general pipeline instead of being recompiled every frame.
		variant.Tried = true;
		const std::string curve = std::string(Curves[mode]) + (vignette ? "_Vignette" : "");
		// Mode 2 with vignette loads Tonemap_Opaque_Uncharted2_Vignette.glsl, so the names in
		// Curves must match the shader files.
		variant.Shader = Shader::Create("Assets/Shaders/Tonemap_Opaque_" + curve + ".glsl");
		if (IsCompiled(variant.Shader))
		{
			const std::string name = "Tonemap-Opaque-" + curve;
			variant.Pipeline = Pipeline::Create(ScreenPass(variant.Shader, { RGBA16F, RED_INTEGER }, BlendMode::None, name.c_str()));
		}
	}
	return variant.Pipeline ? variant.Pipeline : s_Data.TonemapOpaquePipeline;
}

void Renderer3D::PrepareShadowTargets()
{
	// CreateShadowPasses sets the flag itself, so it is only tested here.
	if (s_Data.MainCommandBuffer && !s_Data.ShadowTargetsMade)
		CreateShadowPasses();
}

// Made for the first terrain material: a large program that scenes without terrain never need.
Ref<Shader> Renderer3D::GetTerrainShader()
{
	// A call before Init leaves the flag alone, so a later call can still compile the shader.
	if (s_Data.MainCommandBuffer && !std::exchange(s_Data.TerrainShaderMade, true))
		s_Data.TerrainShader = Shader::Create("Assets/Shaders/Terrain.glsl");
	return s_Data.TerrainShader;
}

// Bit 0 holds two-sidedness, bits 1 and 2 the variant, and the shader's address sits above them.
// Address 0x1000 with variant 2, two-sided, gives 0x8005. The variant must stay within 0 to 3, or
// it would run into the address bits and two keys could collide.
uint64_t Renderer3D::CustomPipelineKey(const Shader* shader, uint32_t variant, bool twoSided)
{
	return (((reinterpret_cast<uint64_t>(shader) * 4) | variant) * 2) | (twoSided ? 1 : 0);
}

// Returns the cached pipeline for this shader, variant and sidedness, or builds it from the
// matching stored record. Callers must handle null, which an uncompiled shader or a call before
// Init gives.
Ref<Pipeline> Renderer3D::GetCustomPipeline(const Ref<Shader>& shader, uint32_t variant, bool twoSided)
{
	if (!IsCompiled(shader))
		return nullptr;
	const uint64_t key = CustomPipelineKey(shader.Raw(), variant, twoSided);
	if (auto found = s_Data.CustomPipelines.find(key); found != s_Data.CustomPipelines.end())
		return found->second;

	PipelineSpecification specification;
	// Variant 1 is skinned, 2 transparent, 3 transparent and skinned; any other value gets the
	// static lit record.
	switch (variant)
	{
		case 1: specification = s_Data.SkinnedPipelineSpec; break;
		case 2: specification = s_Data.OITPipelineSpec; break;
		case 3: specification = s_Data.OITSkinnedPipelineSpec; break;
		default: specification = s_Data.PBRPipelineSpec; break;
	}
	// Leaves before anything is cached, so the same request can succeed after Init.
	if (specification.DebugName.empty())
		return nullptr; // before Init
	PrepareShadowTargets(); // the material's draw samples them
	specification.Shader = shader;
	// Two-sided differs only in culling, and the key keeps the two forms apart in the cache.
	if (twoSided)
		specification.Cull = CullMode::None;
	specification.DebugName = "Custom-" + shader->GetName();
	Ref<Pipeline> pipeline = Pipeline::Create(specification);
	s_Data.CustomPipelines.emplace(key, pipeline);
	return pipeline;
}

bool Renderer3D::IsFrustumCullingEnabled() { return FrustumCullingEnabled; }
bool Renderer3D::IsDrawSortingEnabled() { return DrawSortingEnabled; }
bool Renderer3D::IsLodEnabled() { return LodEnabled; }
// Both counters only go up here; apart from the fresh block in Shutdown, this code does not set
// them back to zero.
void Renderer3D::AddCulledObject() { s_Data.CulledObjectCount++; }
void Renderer3D::AddLodChange() { s_Data.LodChangeCount++; }

}
