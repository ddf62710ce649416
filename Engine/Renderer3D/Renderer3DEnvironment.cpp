// The scene's environment image as the sky and as image-based lighting: captured into a cube,
// convolved into irradiance and prefiltered cubes only when the image changes, and the BRDF table
// once.
#include "Renderer3D/Renderer3D.h"

#include "Content/BuiltInMeshes.h"
#include "Content/Mesh.h"
#include "Renderer3D/Renderer3DData.h"
#include "Renderer/RendererCapabilities.h"
#include "Renderer/ShaderBindings.h"

#include <glm/gtc/matrix_transform.hpp>

namespace Zelvane {

namespace {
	// CaptureFaces sets no viewport for a capture of this size, so it has to match the full extent
	// of the shared capture framebuffer.
	constexpr uint32_t EnvironmentCubeSize = 512;
	constexpr uint32_t IrradianceCubeSize = 32;
	// With five mips the levels are 128, 64, 32, 16 and 8 texels wide.
	constexpr uint32_t PrefilteredCubeSize = 128;

	bool IsIBLReady(const Renderer3DData& data) { return data.IrradianceCube && data.PrefilteredCube && data.BRDFLutReady; }

	// Size and mips count only while the cube is null. A later environment image finds the
	// existing cube and overwrites its faces in place.
	Ref<TextureCube>& EnsureCube(Ref<TextureCube>& cube, uint32_t size, uint32_t mips)
	{
		if (!cube)
			cube = TextureCube::Create(size, FramebufferTextureFormat::RGBA16F, mips);
		return cube;
	}

	void DrawCubeMesh(CommandBuffer& commands, const Renderer3DData& data)
	{
		commands.BindVertexBuffer(data.CubeMesh->VertexBuffer);
		commands.BindIndexBuffer(data.CubeMesh->IndexBuffer);
		commands.DrawIndexed(static_cast<uint32_t>(data.CubeMesh->Indices.size()), 0, 0);
	}

	// One face of a capture at size x size: the face matrix, the pipeline, the source at 1, and
	// for the prefilter its parameters at 2; then the region copied into the cube.
	struct FaceCapture
	{
		// The pointers borrow the caller's references and need to live only for the CaptureFaces
		// call.
		const Ref<Zelvane::Pipeline>* Pipeline = nullptr;
		// One of the two sources must be set; the image wins if both are.
		const Ref<Texture2D>* SourceImage = nullptr;   // the equirectangular image, or
		const Ref<TextureCube>* SourceCube = nullptr; // the environment cube
		const Ref<UniformBuffer>* Parameters = nullptr;
		TextureCube* Target = nullptr;
		uint32_t Size = 0;
		uint32_t Mip = 0;
	};

	// Every capture renders into the same framebuffer, so each face is copied out before the next
	// one is drawn over it. The face buffers are rewritten by each capture, but with the same six
	// matrices, so draws recorded earlier are not disturbed.
	void CaptureFaces(Renderer3DData& data, const glm::mat4 (&faces)[6], const FaceCapture& capture)
	{
		CommandBuffer& commands = *data.MainCommandBuffer;
		for (uint32_t face = 0; face < 6; face++)
		{
			const Ref<UniformBuffer>& faceBuffer = data.CaptureFaceUniformBuffers[face];
			if (faceBuffer)
				faceBuffer->SetData(&faces[face], sizeof(glm::mat4));
			commands.BeginRenderPass(data.EnvCaptureRenderPass);
			if (capture.Size != EnvironmentCubeSize)
				commands.SetViewport(0, 0, capture.Size, capture.Size);
			commands.BindPipeline(*capture.Pipeline);
			commands.BindUniformBuffer(faceBuffer, ShaderBinding::CaptureFace);
			if (capture.SourceImage)
				commands.BindTexture(*capture.SourceImage, 1);
			else
				commands.BindTextureCube(*capture.SourceCube, 1);
			if (capture.Parameters)
				commands.BindUniformBuffer(*capture.Parameters, ShaderBinding::Prefilter);
			DrawCubeMesh(commands, data);
			commands.EndRenderPass();
			capture.Target->CopyFaceFromFramebuffer(data.EnvCaptureFramebuffer, face, capture.Mip);
		}
	}

	void DrawBRDFLut(Renderer3DData& data)
	{
		// Set as the draw is recorded, so that UpdateEnvironmentMaps draws the table only once: it
		// does not depend on the environment image.
		data.BRDFLutReady = true;
		CommandBuffer& commands = *data.MainCommandBuffer;
		commands.BeginRenderPass(data.BRDFLutRenderPass);
		commands.BindPipeline(data.BRDFLutPipeline);
		commands.BindVertexBuffer(data.FullscreenQuadVertexBuffer);
		commands.BindIndexBuffer(data.FullscreenQuadIndexBuffer);
		commands.DrawIndexed(6, 0, 0);
		commands.EndRenderPass();
	}
}

void Renderer3D::GetCaptureFaceMatrices(glm::mat4 out[6])
{
	// 1.5707964 is 90 degrees in radians; with a square aspect the six views meet at their edges
	// and cover every direction once.
	glm::mat4 projection = glm::perspectiveRH_NO(1.5707964f, 1.0f, 0.1f, 10.0f);
	if (GetRendererCapabilities().TargetRowZeroIsTop)
		projection[1][1] = -projection[1][1];
	static const glm::vec3 directions[6] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
	// The Y faces take an up vector along Z, since one parallel to the view direction would leave
	// lookAt without a valid basis.
	static const glm::vec3 ups[6] = { { 0, -1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 }, { 0, -1, 0 }, { 0, -1, 0 } };
	for (int i = 0; i < 6; i++)
		out[i] = projection * glm::lookAtRH(glm::vec3(0.0f), directions[i], ups[i]);
}

void Renderer3D::SetEnvironment(const Ref<Texture2D>& environment, float intensity, float rotation)
{
	Renderer3DData& data = GetData();
	data.EnvironmentIntensity = intensity;
	data.EnvironmentRotation = rotation;
	// Compares the objects, not their pixels: changing the contents of the same texture starts no
	// new capture, while passing null does mark a change.
	if (environment.Raw() != data.EnvironmentTexture.Raw())
	{
		data.EnvironmentTexture = environment;
		data.EnvironmentDirty = true;
	}
	SceneBlock& scene = data.SceneData;
	// For the first environment this stores 0, and 1 follows with the first call after
	// UpdateEnvironmentMaps has filled the cubes.
	scene.IBLEnabled = IsIBLReady(data) ? 1.0f : 0.0f; // the maps as they were before this frame's update
	scene.EnvironmentIntensity = intensity;
	// The index of the last prefiltered mip, so it must follow PrefilterMipCount: 5 levels give 4.
	scene.PrefilterMaxMip = 4.0f;
	scene.EnvironmentRotation = rotation;
}

void Renderer3D::UpdateEnvironmentMaps()
{
	Renderer3DData& data = GetData();
	if (!data.EnvironmentDirty)
		return;
	data.EnvironmentDirty = false;
	if (!data.EnvironmentTexture)
	{
		// Without the cube DrawSkybox returns early.
		data.EnvironmentCube = nullptr;
		return;
	}
	if (!data.MainCommandBuffer)
		return;
	PrepareEnvironment();
	if (!data.CubeMesh)
		data.CubeMesh = CreateCubeMeshSource(glm::vec3(2.0f));
	if (!data.CubeMesh)
		return;

	glm::mat4 faces[6];
	GetCaptureFaceMatrices(faces);
	// This cube comes first because both convolutions below sample it.
	EnsureCube(data.EnvironmentCube, EnvironmentCubeSize, 1);
	CaptureFaces(data, faces, { &data.EquirectToCubePipeline, &data.EnvironmentTexture, nullptr, nullptr, data.EnvironmentCube.Raw(), EnvironmentCubeSize, 0 });

	EnsureCube(data.IrradianceCube, IrradianceCubeSize, 1);
	CaptureFaces(data, faces, { &data.IrradiancePipeline, nullptr, &data.EnvironmentCube, nullptr, data.IrradianceCube.Raw(), IrradianceCubeSize, 0 });

	EnsureCube(data.PrefilteredCube, PrefilteredCubeSize, Renderer3DData::PrefilterMipCount);
	for (uint32_t mip = 0; mip < Renderer3DData::PrefilterMipCount; mip++)
	{
		// The first value runs 0, 0.25, 0.5, 0.75, 1 over mips 0 to 4; another mip count needs
		// another step.
		const PrefilterBlock parameters{ float(mip) * 0.25f, float(EnvironmentCubeSize), { 0.0f, 0.0f } };
		// One buffer per mip, so that uploading the next mip's values cannot change what the draws
		// already recorded for this one read.
		const Ref<UniformBuffer>& buffer = data.PrefilterUniformBuffers[mip];
		if (buffer)
			buffer->SetData(&parameters, sizeof(PrefilterBlock));
		CaptureFaces(data, faces, { &data.PrefilterPipeline, nullptr, &data.EnvironmentCube, &buffer, data.PrefilteredCube.Raw(), PrefilteredCubeSize >> mip, mip });
	}

	if (!data.BRDFLutReady)
		DrawBRDFLut(data);
}

void Renderer3D::DrawSkybox(const glm::mat4& view, const glm::mat4& projection)
{
	Renderer3DData& data = GetData();
	if (!data.EnvironmentCube || !data.MainCommandBuffer)
		return;
	// Cutting the view to 3x3 drops its translation, so the sky turns with the camera but never
	// comes nearer.
	glm::mat4 rotation = glm::mat4(glm::mat3(view));
	data.SkyboxData.ViewProjection = projection * rotation;
	data.SkyboxData.Intensity = data.EnvironmentIntensity;
	data.SkyboxData.Rotation = data.EnvironmentRotation;
	const Ref<UniformBuffer>& buffer = TakeFrameBuffer(data.SkyboxUniformBuffers, sizeof(SkyboxBlock), ShaderBinding::Skybox);
	if (buffer)
		buffer->SetData(&data.SkyboxData, sizeof(SkyboxBlock));

	CommandBuffer& commands = *data.MainCommandBuffer;
	commands.BindPipeline(data.SkyboxPipeline);
	commands.BindUniformBuffer(buffer, ShaderBinding::Skybox);
	commands.BindTextureCube(data.EnvironmentCube, 1);
	// The cube mesh exists here, because UpdateEnvironmentMaps creates the environment cube only
	// after it has the mesh.
	DrawCubeMesh(commands, data);
}

}
