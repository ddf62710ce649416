// Shadow passes: depth-only targets drawn before the views of a frame, and the scene block that
// carries their matrices to the lit shaders.
#include "Renderer3D/Renderer3D.h"

#include "Content/Mesh.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer3D/Renderer3DData.h"
#include "Renderer/RendererCapabilities.h"
#include "Renderer/ShaderBindings.h"

#include <utility>

namespace Zelvane {

namespace {
	// Picks the pass but doesn't open it: only pointers to the caller's Refs are kept, so those
	// Refs must stay in place until SubmitShadowCaster or EndShadowPass records the start.
	void BeginShadowPass(const Ref<UniformBuffer>& matrixBuffer, const Ref<RenderPass>& pass, const Ref<RenderPass>& idlePass,
		const glm::mat4& lightViewProjection)
	{
		Renderer3DData& data = Renderer3D::GetData();
		if (!data.MainCommandBuffer)
			return; // before Init
		// An exact identity matrix marks a slot without a light. The test uses the raw argument,
		// before ClipSpaceCorrection.
		const bool idle = lightViewProjection == glm::mat4(1.0f);
		// Until something needs the targets an idle slot has no target to keep: its pass is left out.
		if (!data.ShadowTargetsMade)
		{
			if (idle)
			{
				// Stays set until EndShadowPass takes it back. Meanwhile SubmitShadowCaster drops
				// its draws, so a pass left out still needs its end call.
				data.ShadowPassLeftOut = true;
				return;
			}
			Renderer3D::PrepareShadowTargets();
		}
		const glm::mat4 corrected = ClipSpaceCorrection(lightViewProjection);
		if (matrixBuffer)
			matrixBuffer->SetData(&corrected, sizeof(glm::mat4));
		data.ActiveShadowUniformBuffer = matrixBuffer;
		data.PendingShadowPass = &pass;
		data.PendingIdleShadowPass = idle ? &idlePass : nullptr;
	}

	// Records the start of the pass begun last: the clearing pass once it draws or its slot has a light.
	void RecordPendingShadowPass(Renderer3DData& data, bool drawing)
	{
		const Ref<RenderPass>* pass = drawing || !data.PendingIdleShadowPass ? data.PendingShadowPass : data.PendingIdleShadowPass;
		// Cleared so that later casters of the same pass, and EndShadowPass, see that it has
		// already begun.
		data.PendingShadowPass = nullptr;
		data.PendingIdleShadowPass = nullptr;
		data.MainCommandBuffer->BeginRenderPass(*pass);
	}

	// Sends the whole block each time. The setters change only their own fields, and the rest
	// keeps its last values in SceneData.
	void UploadSceneBlock()
	{
		Renderer3DData& data = Renderer3D::GetData();
		if (data.SceneUniformBuffer)
			data.SceneUniformBuffer->SetData(&data.SceneData, sizeof(SceneBlock));
	}

	// Gives each caster since the last reset its own buffer, so one draw's matrix doesn't
	// overwrite another's. Use the reference before the next call, since growing the pool may move
	// its elements.
	const Ref<UniformBuffer>& TakeShadowObjectBuffer(Renderer3DData& data)
	{
		auto& pool = data.ShadowObjectBuffers;
		if (data.ShadowObjectBufferCount == pool.size()) [[unlikely]]
			pool.push_back(UniformBuffer::Create(sizeof(glm::mat4), ShaderBinding::ShadowObject));
		return pool[data.ShadowObjectBufferCount++];
	}
}

// Keeps the buffers and only rewinds the count: the next caster takes the first buffer again and
// overwrites its matrix.
void Renderer3D::ResetShadowAllocation()
{
	GetData().ShadowObjectBufferCount = 0;
}

// The index is unchecked and picks the same slot in all three arrays.
void Renderer3D::BeginShadowCascade(int32_t index, const glm::mat4& lightViewProjection)
{
	Renderer3DData& data = GetData();
	BeginShadowPass(data.CascadeUniformBuffers[index], data.CascadeRenderPasses[index], data.CascadeIdlePasses[index], lightViewProjection);
}

void Renderer3D::BeginSpotShadow(int32_t index, const glm::mat4& lightViewProjection)
{
	Renderer3DData& data = GetData();
	BeginShadowPass(data.SpotShadowUniformBuffers[index], data.SpotShadowRenderPasses[index], data.SpotShadowIdlePasses[index], lightViewProjection);
}

void Renderer3D::BeginPointShadowFace(int32_t index, const glm::mat4& lightViewProjection)
{
	Renderer3DData& data = GetData();
	BeginShadowPass(data.PointShadowUniformBuffers[index], data.PointShadowRenderPasses[index], data.PointShadowIdlePasses[index], lightViewProjection);
}

void Renderer3D::SubmitShadowCaster(const Ref<MeshSource>& mesh, const glm::mat4& transform, int32_t submeshIndex)
{
	if (!mesh || !mesh->VertexBuffer || !mesh->IndexBuffer || !GetData().MainCommandBuffer || GetData().ShadowPassLeftOut)
		return;
	// Recurses one level only, as the inner calls pass an index of 0 or more. The submesh's own
	// transform applies first, then the caller's.
	if (submeshIndex < 0 && mesh->TransformedBounds)
	{
		for (size_t i = 0; i < mesh->Submeshes.size(); i++)
			SubmitShadowCaster(mesh, transform * mesh->Submeshes[i].Transform, static_cast<int32_t>(i));
		return;
	}
	Renderer3DData& data = GetData();
	// The first caster to get here opens the pass, with the drawing variant even for an idle slot.
	if (data.PendingShadowPass)
		RecordPendingShadowPass(data, true);
	const Ref<UniformBuffer>& object = TakeShadowObjectBuffer(data);
	if (object)
		object->SetData(&transform, sizeof(glm::mat4));

	using Kind = ResourceBinding::Kind;
	ResourceBinding bindings[5];
	bindings[0] = { Kind::Pipeline, 0, 0, { .Pipeline = &data.ShadowDepthPipeline } };
	bindings[1] = { Kind::UniformBuffer, ShaderBinding::ShadowMatrix, 0, { .UniformBuffer = &data.ActiveShadowUniformBuffer } };
	bindings[2] = { Kind::UniformBuffer, ShaderBinding::ShadowObject, 0, { .UniformBuffer = &object } };
	bindings[3] = { Kind::VertexBuffer, 0, 0, { .VertexBuffer = &mesh->VertexBuffer } };
	bindings[4] = { Kind::IndexBuffer, 0, 0, { .IndexBuffer = &mesh->IndexBuffer } };
	data.MainCommandBuffer->Bind(bindings);
	DrawMeshIndexed(mesh, submeshIndex);
}

void Renderer3D::EndShadowPass()
{
	Renderer3DData& data = GetData();
	// The exchange also resets the flag, so the next pass starts without it.
	if (!data.MainCommandBuffer || std::exchange(data.ShadowPassLeftOut, false))
		return;
	// No caster came, so the pass is opened here to give EndRenderPass its begin. An idle slot
	// uses its idle pass.
	if (data.PendingShadowPass)
		RecordPendingShadowPass(data, false);
	data.MainCommandBuffer->EndRenderPass();
}

// Applies the same correction as BeginShadowPass, so that lookups match the depth that was drawn.
void Renderer3D::SetCascadeMatrices(const glm::mat4 matrices[4], bool enabled)
{
	SceneBlock& scene = GetData().SceneData;
	for (uint32_t i = 0; i < Renderer3DData::CascadeCount; i++)
		scene.CascadeMatrices[i] = ClipSpaceCorrection(matrices[i]);
	scene.DirectionalShadowEnabled = enabled ? 1.0f : 0.0f;
	scene.ShadowBias = 0.0015f;
	// Maps clip depth to the stored 0..1 depth: OpenGL's runs from -1.
	const bool fromMinusOne = GetRendererCapabilities().DepthRangeMinusOneToOne;
	// With the -1..1 range, depth -1 becomes 0 and 0.2 becomes 0.6. Otherwise depth passes
	// unchanged.
	scene.ShadowDepthScale = fromMinusOne ? 0.5f : 1.0f;
	scene.ShadowDepthOffset = fromMinusOne ? 0.5f : 0.0f;
	UploadSceneBlock();
}

// The parameter is really a pointer, so the caller must supply at least SpotShadowCount matrices.
void Renderer3D::SetSpotShadowMatrices(const glm::mat4 matrices[4])
{
	SceneBlock& scene = GetData().SceneData;
	for (uint32_t i = 0; i < Renderer3DData::SpotShadowCount; i++)
		scene.SpotMatrices[i] = ClipSpaceCorrection(matrices[i]);
	UploadSceneBlock();
}

// Faces, position and range go up in one upload, so the block never mixes two lights.
void Renderer3D::SetPointShadowMatrices(const glm::mat4 matrices[6], const glm::vec3& position, float range)
{
	SceneBlock& scene = GetData().SceneData;
	for (uint32_t i = 0; i < Renderer3DData::PointShadowFaceCount; i++)
		scene.PointFaceMatrices[i] = ClipSpaceCorrection(matrices[i]);
	scene.PointLightPosition = position;
	scene.PointLightRange = range;
	UploadSceneBlock();
}

}
