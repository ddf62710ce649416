#pragma once

#include "Content/Mesh.h"
#include "Core/Ref.h"
#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/Pipeline.h"
#include "Renderer3D/PostProcessing.h"
#include "Renderer/RenderPass.h"
#include "Renderer3D/Renderer3DTypes.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Zelvane {

struct Renderer3DData;

// The scene-wide bindings of every lit draw, written to out; returns how many.
constexpr uint32_t MaxSceneBindings = 10;
// The shadow maps that every lit draw samples: cascades at 8 to 11, spots at 13 to 16, point faces at 17 to 22.
constexpr uint32_t ShadowMapBindings = 14;
uint32_t WriteSceneBindings(const Renderer3DData& data, ResourceBinding* out);

// A list of per-draw buffers that grows to the frame's peak and starts again at 0 each frame,
// so that no draw of a frame ever sees a buffer that a later draw of that frame rewrote.
template<typename T>
struct BufferRing
{
	std::vector<Ref<T>> Buffers;
	uint32_t Position = 0;
	uint64_t Frame = ~0ull; // the frame number the position counts for, where the ring keeps its own
};

// The next buffer of a ring that starts again with each frame of the renderer and grows to the
// frame's peak.
const Ref<UniformBuffer>& TakeFrameBuffer(BufferRing<UniformBuffer>& ring, uint32_t size, uint32_t binding);

// The binding sequence of the last instanced batch. The next batch rewrites only its pipeline,
// ring blocks and mesh buffers, unless an object that decided it (the material, a map, a scene
// resource that may be absent) is not the one it was written for.
struct InstancedBindingList
{
	static constexpr uint32_t Capacity = 16 + MaxSceneBindings + ShadowMapBindings;

	static constexpr uint32_t KeySize = 11;

	ResourceBinding Entries[Capacity];
	uint32_t Count = 0; // 0 until the first instanced batch
	const void* WrittenFor[KeySize] = {}; // the objects that decided it, see VisitBindingKey
};

// The 3D renderer's process-wide state: empty at program start, filled by Renderer3D::Init.
struct Renderer3DData
{
	static constexpr uint32_t CameraRingSize = 128;
	static constexpr uint32_t MaxLightBuffers = 128;
	static constexpr uint32_t MaxInstancesPerBatch = 256;
	static constexpr uint32_t CascadeCount = 4;
	static constexpr uint32_t SpotShadowCount = 4;
	static constexpr uint32_t PointShadowFaceCount = 6;
	static constexpr uint32_t PrefilterMipCount = 5;

	// Objects made at the first frame that needs them are made once: a device that cannot make
	// one is not asked again at every draw.
	bool MeshPipelinesMade = false;
	bool TerrainShaderMade = false;
	bool EnvironmentMade = false;
	bool TransparentTonemapMade = false;
	bool OITPipelinesMade = false;
	Ref<Shader> PBRShader;
	Ref<Pipeline> PBRPipeline;
	Ref<Pipeline> PBRTwoSidedPipeline;
	Ref<Shader> InstancedShader;
	Ref<Pipeline> InstancedPipeline;
	Ref<Pipeline> InstancedTwoSidedPipeline;
	BufferRing<UniformBuffer> InstanceUniformBuffers;
	BufferRing<StorageBuffer> IndirectArgsBuffers;
	Ref<Shader> SkinnedShader;
	Ref<Shader> TerrainShader;
	Ref<Pipeline> SkinnedPipeline;
	Ref<Pipeline> SkinnedTwoSidedPipeline;
	BufferRing<UniformBuffer> BoneUniformBuffers;
	// Bases of the custom material pipelines.
	PipelineSpecification PBRPipelineSpec;
	PipelineSpecification SkinnedPipelineSpec;
	PipelineSpecification OITPipelineSpec;
	PipelineSpecification OITSkinnedPipelineSpec;
	std::unordered_map<uint64_t, Ref<Pipeline>> CustomPipelines;

	std::vector<Ref<UniformBuffer>> CameraUniformBuffers;
	uint32_t CameraBufferIndex = 0;
	Ref<UniformBuffer> CameraUniformBuffer;
	BufferRing<UniformBuffer> ObjectUniformBuffers;
	int32_t LastFrameIndex = -1;
	Ref<UniformBuffer> LightUniformBuffer;
	std::vector<Ref<UniformBuffer>> LightUniformBuffers;
	uint32_t LightBufferUseCount = 0;

	Ref<Texture2D> WhiteTexture;
	Ref<Texture2D> FlatNormalTexture;
	Ref<CommandBuffer> MainCommandBuffer; // every Renderer3D recording

	CameraBlock CameraData;
	ObjectData Object;
	ObjectData InstancedObject; // shared by the batches of one instanced submission
	BoneData Bones;
	LightBufferData LightBuffer;
	InstanceData InstanceStaging[MaxInstancesPerBatch]; // reused by every instanced batch
	std::vector<InstanceData> ReservedInstances; // handed out by ReserveInstances; grows to the largest reservation
	InstancedBindingList InstancedBindings;

	// Shadow passes: 4 cascades, 4 spot slots, 6 point faces, each with its matrix buffer; made
	// with the first lit mesh draw or casting light.
	Ref<Shader> ShadowDepthShader;
	Ref<Pipeline> ShadowDepthPipeline;
	// Each target also has an idle pass, which keeps its depth: a slot without a light (the identity
	// matrix) that draws nothing is begun and ended with it, as no shader samples its map, so its
	// memory is not cleared every frame.
	Ref<Framebuffer> CascadeFramebuffers[CascadeCount];
	Ref<RenderPass> CascadeRenderPasses[CascadeCount];
	Ref<RenderPass> CascadeIdlePasses[CascadeCount];
	Ref<UniformBuffer> CascadeUniformBuffers[CascadeCount];
	std::vector<Ref<UniformBuffer>> ShadowObjectBuffers; // one model matrix per shadow draw
	uint32_t ShadowObjectBufferCount = 0;
	Ref<UniformBuffer> ActiveShadowUniformBuffer;
	// The pass begun last, recorded at its first caster or at its end, once it is known which of
	// its two passes it needs; the idle one is null for a slot with a light.
	const Ref<RenderPass>* PendingShadowPass = nullptr;
	const Ref<RenderPass>* PendingIdleShadowPass = nullptr;
	bool ShadowTargetsMade = false;
	bool ShadowPassLeftOut = false; // the pass begun last had no target yet
	Ref<Framebuffer> SpotShadowFramebuffers[SpotShadowCount];
	Ref<RenderPass> SpotShadowRenderPasses[SpotShadowCount];
	Ref<RenderPass> SpotShadowIdlePasses[SpotShadowCount];
	Ref<UniformBuffer> SpotShadowUniformBuffers[SpotShadowCount];
	Ref<Framebuffer> PointShadowFramebuffers[PointShadowFaceCount];
	Ref<RenderPass> PointShadowRenderPasses[PointShadowFaceCount];
	Ref<RenderPass> PointShadowIdlePasses[PointShadowFaceCount];
	Ref<UniformBuffer> PointShadowUniformBuffers[PointShadowFaceCount];

	Ref<Texture2D> BlackTexture;

	// Baked-lighting inputs: nothing bakes or loads them, so draws get the defaults.
	bool BakingLightmaps = false;
	Ref<UniformBuffer> ProbeUniformBuffer;
	Ref<UniformBuffer> EmptyProbeUniformBuffer;
	Ref<UniformBuffer> IrradianceVolumeUniformBuffer;
	Ref<UniformBuffer> DefaultIrradianceVolumeUniformBuffer;
	Ref<Shader> LightmapGBufferShader;
	Ref<Pipeline> LightmapGBufferPipeline;
	Ref<Shader> LightmapGatherShader;
	Ref<Pipeline> LightmapGatherPipeline;
	Ref<UniformBuffer> LightmapUniformBuffer;
	Ref<Framebuffer> LightmapFramebuffer;
	Ref<Shader> LightmapDilateShader;
	Ref<Pipeline> LightmapDilatePipeline;
	glm::vec4 LightmapScaleOffset = glm::vec4(-1.0f, -1.0f, 0.0f, 0.0f); // serves one SubmitMesh
	bool LightmapsBaked = false;
	Ref<Shader> SHProjectShader;
	Ref<Pipeline> SHProjectPipeline;
	Ref<UniformBuffer> SHProjectUniformBuffer;
	int32_t GIBakeFaceSize = 0;

	SceneBlock SceneData{};
	Ref<UniformBuffer> SceneUniformBuffer;

	// Environment, sky and image-based lighting.
	Ref<MeshSource> CubeMesh;
	Ref<Shader> EquirectToCubeShader;
	Ref<Pipeline> EquirectToCubePipeline;
	Ref<Framebuffer> EnvCaptureFramebuffer;
	Ref<RenderPass> EnvCaptureRenderPass;
	Ref<UniformBuffer> CaptureFaceUniformBuffers[6];
	Ref<TextureCube> EnvironmentCube;
	Ref<Texture2D> EnvironmentTexture;
	float EnvironmentIntensity = 1.0f;
	float EnvironmentRotation = 0.0f;
	bool EnvironmentDirty = false;
	Ref<Shader> SkyboxShader;
	Ref<Pipeline> SkyboxPipeline;
	// Every view's sky gets its own buffer of the frame; the ring starts again each frame.
	BufferRing<UniformBuffer> SkyboxUniformBuffers;
	SkyboxBlock SkyboxData;
	Ref<TextureCube> IrradianceCube;
	Ref<TextureCube> PrefilteredCube;
	Ref<TextureCube> FallbackCube;
	Ref<Framebuffer> BRDFLutFramebuffer;
	Ref<RenderPass> BRDFLutRenderPass;
	bool BRDFLutReady = false;
	Ref<Shader> IrradianceShader;
	Ref<Pipeline> IrradiancePipeline;
	Ref<Shader> PrefilterShader;
	Ref<Pipeline> PrefilterPipeline;
	Ref<UniformBuffer> PrefilterUniformBuffers[PrefilterMipCount];
	Ref<Shader> BRDFLutShader;
	Ref<Pipeline> BRDFLutPipeline;

	Ref<VertexBuffer> FullscreenQuadVertexBuffer;
	Ref<IndexBuffer> FullscreenQuadIndexBuffer;

	// The tone map that composites the transparency layers, made at the first frame with a
	// transparent draw, and the one that does not read them.
	Ref<Shader> TonemapShader;
	Ref<Pipeline> TonemapPipeline;
	Ref<Shader> TonemapOpaqueShader;
	Ref<Pipeline> TonemapOpaquePipeline;
	// The opaque tone map with the curve and the vignette fixed (index mode * 2 + vignette), each
	// made at the first frame whose settings choose it; where one cannot be made, the one above serves.
	struct TonemapVariant
	{
		bool Tried = false;
		Ref<Zelvane::Shader> Shader;
		Ref<Zelvane::Pipeline> Pipeline;
	};
	std::array<TonemapVariant, 8> TonemapCurveVariants;
	bool TransparentDrawn = false; // since the last tone map
	// Each post-process upload takes a fresh buffer of the frame, so that a view's passes read
	// that view's values; the passes bind the latest.
	BufferRing<UniformBuffer> PostProcessUniformBuffers;
	uint32_t PostProcessLatest = 0;
	const Ref<UniformBuffer>& LatestPostProcessBuffer() const
	{
		static const Ref<UniformBuffer> None;
		return PostProcessLatest < PostProcessUniformBuffers.Buffers.size() ? PostProcessUniformBuffers.Buffers[PostProcessLatest] : None;
	}
	PostProcessData PostProcess = MakePostProcessData(PostProcessSettings());

	Ref<Shader> OITShader;
	Ref<Pipeline> OITPipeline;
	Ref<Pipeline> OITTwoSidedPipeline;
	Ref<Shader> OITSkinnedShader;
	Ref<Pipeline> OITSkinnedPipeline;
	Ref<Pipeline> OITSkinnedTwoSidedPipeline;

	Ref<Framebuffer> ViewportTarget;

	Ref<Shader> BloomPrefilterShader;
	Ref<Shader> BloomDownsampleShader;
	Ref<Shader> BloomUpsampleShader;
	Ref<Pipeline> BloomPrefilterPipeline;
	Ref<Pipeline> BloomDownsamplePipeline;
	Ref<Pipeline> BloomUpsamplePipeline;
	std::vector<Ref<Framebuffer>> BloomFramebuffers; // level 0 the largest
	std::vector<Ref<RenderPass>> BloomRenderPasses;
	glm::uvec2 BloomSize = glm::uvec2(0); // level 0's size when the chain was built

	bool SSAOEnabled = false;
	Zelvane::SSAOParams SSAO = SSAOParamsOf(PostProcessSettings());

	uint32_t CulledObjectCount = 0;
	uint32_t LodChangeCount = 0;
};

}
