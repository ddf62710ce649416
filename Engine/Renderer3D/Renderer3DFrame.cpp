// Frame set-up, the scene-wide bindings, materials and lights of the 3D renderer.
#include "Renderer3D/Renderer3D.h"

#include "Content/Material.h"
#include "Core/Log.h"
#include "Renderer/Renderer.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer3D/Renderer3DData.h"
#include "Renderer/ShaderBindings.h"

#include <algorithm>

namespace Zelvane {

namespace {
	// Kept without ClipSpaceCorrection, which goes into the uploaded camera block alone, so
	// GetViewProjection returns the caller's own matrix; identity until the first BeginScene.
	glm::mat4 s_ViewProjection = glm::mat4(1.0f); // as BeginScene was given it
	// Scene samplers above the material block: the probe cubes and the lightmap.
	constexpr uint16_t ProbeIrradianceSlot = 37, ProbePrefilteredSlot = 38, LightmapSlot = 39;

	// Type and ShadowIndex go over as floats, so shader code has to read them as such.
	GpuLight ToGpuLight(const LightData& light)
	{
		GpuLight gpu;
		gpu.Position = light.Position;
		gpu.Range = light.Range;
		const float length = glm::length(light.Direction);
		// Normalised here, so (0, 0, -2) becomes (0, 0, -1). A direction of near-zero length would
		// divide by about zero and falls back to straight down.
		gpu.Direction = length > 0.0001f ? light.Direction / length : glm::vec3(0.0f, -1.0f, 0.0f);
		gpu.Type = static_cast<float>(light.Type);
		gpu.Color = light.Color;
		gpu.One = 1.0f;
		gpu.CosInner = light.CosInner;
		gpu.CosOuter = light.CosOuter;
		gpu.ShadowIndex = static_cast<float>(light.ShadowIndex);
		gpu.CullingMask = light.CullingMask;
		return gpu;
	}
}

// May run several times in a frame: each call moves on to the next camera buffer, so draws
// recorded under an earlier camera keep theirs until the ring wraps.
void Renderer3D::BeginScene(const glm::mat4& viewProjection, const glm::vec3& cameraPosition)
{
	Renderer3DData& data = GetData();
	s_ViewProjection = viewProjection;
	if (!data.CameraUniformBuffers.empty())
	{
		data.CameraUniformBuffer = data.CameraUniformBuffers[data.CameraBufferIndex % data.CameraUniformBuffers.size()];
		// The mask wraps correctly only while CameraRingSize is a power of two: with 8, position 7
		// gives 8 & 7 = 0.
		data.CameraBufferIndex = (data.CameraBufferIndex + 1) & (Renderer3DData::CameraRingSize - 1);
	}
	data.CameraData.ViewProjection = ClipSpaceCorrection(viewProjection);
	data.CameraData.CameraPosition = cameraPosition;
	data.CameraData.One = 1.0f;
	if (data.CameraUniformBuffer)
		data.CameraUniformBuffer->SetData(&data.CameraData, sizeof(CameraBlock));

	const auto frame = static_cast<int32_t>(Renderer::GetCurrentFrameIndex());
	// Further scenes in the same frame carry on through the rings; rewinding for each would
	// overwrite blocks that draws already recorded still refer to.
	if (frame != data.LastFrameIndex)
	{
		data.LastFrameIndex = frame;
		data.ObjectUniformBuffers.Position = 0;
		data.InstanceUniformBuffers.Position = 0;
		data.IndirectArgsBuffers.Position = 0;
		data.BoneUniformBuffers.Position = 0;
		data.LightBufferUseCount = 0;
	}
}

// Rewinds itself on the first call with a new frame number, without help from BeginScene. size and
// binding matter only when the ring grows, so callers of one ring must agree on them. The result
// refers into ring.Buffers: a later call that grows the ring can invalidate it.
const Ref<UniformBuffer>& TakeFrameBuffer(BufferRing<UniformBuffer>& ring, uint32_t size, uint32_t binding)
{
	const uint64_t frame = Renderer::GetFrameNumber();
	if (ring.Frame != frame)
	{
		ring.Frame = frame;
		ring.Position = 0;
	}
	if (ring.Position == ring.Buffers.size()) [[unlikely]]
		ring.Buffers.push_back(UniformBuffer::Create(size, binding));
	return ring.Buffers[ring.Position++];
}

// Writes 7 to 9 entries to out and returns how many. Entries hold the addresses of data's own
// references, so data must outlive their use. VisitBindingKey compares the four resources tested
// here to decide whether an instanced list can be reused; a new condition needs a key there too.
uint32_t WriteSceneBindings(const Renderer3DData& data, ResourceBinding* out)
{
	using Kind = ResourceBinding::Kind;
	ResourceBinding* next = out;
	auto cube = [&](const Ref<TextureCube>& texture, uint16_t slot) {
		next->Type = Kind::TextureCube;
		next->Slot = slot;
		// Set explicitly because callers reuse their arrays, and an entry may still hold values
		// from an earlier list.
		next->Index = 0;
		next->TextureCube = &texture;
		next++;
	};
	auto uniform = [&](const Ref<UniformBuffer>& buffer, uint16_t slot) {
		next->Type = Kind::UniformBuffer;
		next->Slot = slot;
		next->Index = 0;
		next->UniformBuffer = &buffer;
		next++;
	};
	auto texture = [&](const Ref<Texture2D>& texture, uint16_t slot) {
		next->Type = Kind::Texture;
		next->Slot = slot;
		next->Index = 0;
		next->Texture = &texture;
		next++;
	};
	cube(data.IrradianceCube ? data.IrradianceCube : data.FallbackCube, 23);
	cube(data.PrefilteredCube ? data.PrefilteredCube : data.FallbackCube, 24);
	next->Type = Kind::FramebufferColor;
	next->Slot = 25;
	next->Index = 0;
	next->Framebuffer = &data.BRDFLutFramebuffer;
	next++;
	// Probe, irradiance volume and lightmap: nothing bakes them here, so they hold their defaults.
	cube(data.FallbackCube, ProbeIrradianceSlot);
	cube(data.FallbackCube, ProbePrefilteredSlot);
	uniform(data.EmptyProbeUniformBuffer, ShaderBinding::Probe);
	if (data.WhiteTexture)
		texture(data.WhiteTexture, 29);
	uniform(data.DefaultIrradianceVolumeUniformBuffer, ShaderBinding::IrradianceVolume);
	if (data.BlackTexture)
		texture(data.BlackTexture, LightmapSlot);
	return static_cast<uint32_t>(next - out);
}

void Renderer3D::BindSceneTextures()
{
	PrepareEnvironment();
	Renderer3DData& data = GetData();
	ResourceBinding bindings[MaxSceneBindings];
	// The entries live on this stack frame, so they are good for this call only.
	data.MainCommandBuffer->Bind({ bindings, WriteSceneBindings(data, bindings) });
}

// Does nothing without a resolved shader. BindDraw calls it between the common bindings and the
// mesh buffers.
void Renderer3D::BindMaterial(const Ref<Material>& material)
{
	if (!material || !material->ResolvedShader)
		return;
	Renderer3DData& data = GetData();
	CommandBuffer& commands = *data.MainCommandBuffer;
	if (material->ParamsBuffer)
	{
		// Uploaded on every bind, changed or not; with no parameters the buffer is bound with the
		// contents it has.
		if (!material->Params.empty())
			material->ParamsBuffer->SetData(material->Params.data(), static_cast<uint32_t>(material->Params.size()));
		commands.BindUniformBuffer(material->ParamsBuffer, MaterialParamsBinding);
	}
	// Samplers at 30 and below belong to the scene bindings, and so do those from 37 to 39 that a
	// shader lit like the built-in ones declares: white there is a 2D view where it samples cubes.
	for (const ShaderSampledImage& image : material->ResolvedShader->GetReflection().SampledImages)
	{
		// Binding 25 or 38 is skipped, for example, while 36 and 40 are bound.
		if (image.Binding <= MaterialParamsBinding || (image.Binding >= ProbeIrradianceSlot && image.Binding <= LightmapSlot))
			continue;
		const auto found = material->ResolvedTextures.find(image.Name);
		// A name that is missing and one mapped to a null texture both get white.
		const bool present = found != material->ResolvedTextures.end() && found->second;
		commands.BindTexture(present ? found->second : data.WhiteTexture, image.Binding);
	}
}

glm::vec3 Renderer3D::GetCameraPosition() { return GetData().CameraData.CameraPosition; }
glm::mat4 Renderer3D::GetViewProjection() { return s_ViewProjection; }
// Submissions record their draws at once, so nothing is left to flush.
void Renderer3D::EndMeshSubmission() {}

bool Renderer3D::HasLightmaps() { return GetData().LightmapsBaked && GetData().LightmapFramebuffer; }
bool Renderer3D::IsBakingLightmaps() { return GetData().BakingLightmaps; }

// Call before the SubmitMesh it is meant for: that draw takes the rectangle and resets it to the
// (-1, -1, 0, 0) used here when nothing is baked.
void Renderer3D::SetLightmapScaleOffset(const glm::vec4& scaleOffset)
{
	Renderer3DData& data = GetData();
	data.LightmapScaleOffset = data.LightmapsBaked ? scaleOffset : glm::vec4(-1.0f, -1.0f, 0.0f, 0.0f);
}

void Renderer3D::SetLights(const std::vector<LightData>& lights)
{
	Renderer3DData& data = GetData();
	const size_t count = lights.size();
	if (count > LightBufferData::MaxLights)
		ZV_CORE_WARN("Renderer3D: {0} lights exceed the max of {1}; extra lights ignored.", count, LightBufferData::MaxLights);

	auto& buffers = data.LightUniformBuffers;
	// Grows before the modulo, so the list is not empty there. With two buffers and a use count of
	// 2, a third is added and 2 % 3 picks it; once at MaxLightBuffers, calls wrap round and
	// rewrite the frame's earliest buffers.
	if (data.LightBufferUseCount >= buffers.size() && buffers.size() < Renderer3DData::MaxLightBuffers)
		buffers.push_back(UniformBuffer::Create(sizeof(LightBufferData), ShaderBinding::Lights));
	data.LightUniformBuffer = buffers[data.LightBufferUseCount % buffers.size()];
	data.LightBufferUseCount++;

	const auto used = static_cast<uint32_t>(std::min<size_t>(count, LightBufferData::MaxLights));
	data.LightBuffer.Count = used;
	for (uint32_t i = 0; i < used; i++)
		data.LightBuffer.Lights[i] = ToGpuLight(lights[i]);
	// Sends the 16 bytes ahead of the array plus the used records, so an empty list still uploads
	// its zero Count.
	if (data.LightUniformBuffer)
		data.LightUniformBuffer->SetData(&data.LightBuffer, 16 + static_cast<uint32_t>(sizeof(GpuLight)) * used);
}

// Changes the CPU copy alone; no buffer is written here.
void Renderer3D::SetAmbientColor(const glm::vec3& color)
{
	Renderer3DData& data = GetData();
	data.SceneData.AmbientColor = color;
	data.SceneData.AmbientPadding = 0.0f;
}

}
