// Opaque mesh submission: one per-draw block from a ring per draw, the material resolved from
// its slot, and the fixed binding sequence of the PBR shaders.
#include "Renderer/Renderer3D.h"

#include "Content/Material.h"
#include "Content/Mesh.h"
#include "ECS/Components/RenderComponents.h"
#include "Renderer/Renderer.h"
#include "Renderer/Renderer3DData.h"

#include <algorithm>

namespace Zelvane {

namespace {
	constexpr uint32_t InstanceBufferSize = Renderer3DData::MaxInstancesPerBatch * sizeof(InstanceData);
	constexpr uint32_t IndirectSlotSize = sizeof(DrawIndexedIndirectArgs);

	struct DrawRange
	{
		uint32_t Count = 0;
		uint32_t First = 0;
	};

	// A negative index draws every index; one past the submeshes draws nothing.
	bool GetDrawRange(const MeshSource& mesh, int32_t submeshIndex, DrawRange& range)
	{
		if (submeshIndex < 0)
		{
			range = { static_cast<uint32_t>(mesh.Indices.size()), 0 };
			return true;
		}
		if (static_cast<size_t>(submeshIndex) >= mesh.Submeshes.size())
			return false;
		const Submesh& submesh = mesh.Submeshes[submeshIndex];
		range = { submesh.IndexCount, submesh.BaseIndex };
		return true;
	}

	bool HasBuffers(const Ref<MeshSource>& mesh) { return mesh && mesh->VertexBuffer && mesh->IndexBuffer; }

	template<typename T, typename Make>
	[[gnu::noinline, gnu::cold]] void Grow(BufferRing<T>& ring, Make& make)
	{
		ring.Buffers.push_back(make());
	}

	// Takes the ring's next buffer, growing the ring when the frame needs more than it holds.
	template<typename T, typename Make>
	const Ref<T>& Take(BufferRing<T>& ring, Make&& make)
	{
		if (ring.Position == ring.Buffers.size()) [[unlikely]]
			Grow(ring, make);
		return ring.Buffers[ring.Position++];
	}

	const Ref<UniformBuffer>& TakeObjectBuffer(Renderer3DData& data)
	{
		return Take(data.ObjectUniformBuffers, [] { return UniformBuffer::Create(sizeof(ObjectData), 1); });
	}

	void FillObject(ObjectData& object, const glm::mat4& transform, const EffectiveMaterial& material, int entityID, uint32_t layer)
	{
		object.Transform = transform;
		object.Albedo = material.Albedo;
		object.Emissive = material.Emissive;
		object.EmissiveStrength = material.EmissiveStrength;
		object.Metallic = material.Metallic;
		object.Roughness = material.Roughness;
		object.EntityID = entityID;
		object.Layer = layer;
		object.AlphaCutoff = material.AlphaCutoff;
	}

	void Upload(const Ref<UniformBuffer>& buffer, const void* data, uint32_t size)
	{
		if (buffer)
			buffer->SetData(data, size);
	}

	const Ref<Texture2D> NoTexture;
	const Ref<Shader> NoShader;

	const Ref<Texture2D>& MapOr(const Ref<Texture2D>& map, const Ref<Texture2D>& fallback) { return map ? map : fallback; }

	struct DrawBindings
	{
		const Ref<Zelvane::Pipeline>* Pipeline = nullptr;
		const Ref<UniformBuffer>* Object = nullptr;
		const Ref<UniformBuffer>* Bones = nullptr;     // skinned draws
		const Ref<UniformBuffer>* Instances = nullptr; // instanced batches
		const MaterialSlot* Slot = nullptr;
		const Ref<VertexBuffer>* Vertices = nullptr;
		const Ref<IndexBuffer>* Indices = nullptr;
	};

	// A draw's binding sequence, gathered so that it reaches the device in as few calls as possible.
	class BindingList
	{
	public:
		static constexpr uint32_t Capacity = InstancedBindingList::Capacity;

		explicit BindingList(ResourceBinding* entries) : m_Entries(entries) {}

		void Add(const Ref<Pipeline>& pipeline) { Next(ResourceBinding::Kind::Pipeline, 0).Pipeline = &pipeline; }
		void Add(const Ref<VertexBuffer>& buffer) { Next(ResourceBinding::Kind::VertexBuffer, 0).VertexBuffer = &buffer; }
		void Add(const Ref<IndexBuffer>& buffer) { Next(ResourceBinding::Kind::IndexBuffer, 0).IndexBuffer = &buffer; }
		void Add(const Ref<UniformBuffer>& buffer, uint16_t slot) { Next(ResourceBinding::Kind::UniformBuffer, slot).UniformBuffer = &buffer; }
		void Add(const Ref<Texture2D>& texture, uint16_t slot) { Next(ResourceBinding::Kind::Texture, slot).Texture = &texture; }
		void AddScene(const Renderer3DData& data) { m_Count += WriteSceneBindings(data, m_Entries + m_Count); }
		uint32_t Count() const { return m_Count; }
		void Flush(CommandBuffer& commands)
		{
			commands.Bind({ m_Entries, m_Count });
			m_Count = 0;
		}

	private:
		ResourceBinding& Next(ResourceBinding::Kind type, uint16_t slot)
		{
			ResourceBinding& binding = m_Entries[m_Count++];
			binding.Type = type;
			binding.Slot = slot;
			binding.Index = 0;
			return binding;
		}

		ResourceBinding* m_Entries;
		uint32_t m_Count = 0;
	};

	// The steps every kind of draw shares, from the pipeline to the scene's own bindings.
	void AddCommonBindings(BindingList& list, const Renderer3DData& data, const DrawBindings& draw)
	{
		list.Add(*draw.Pipeline);
		list.Add(data.CameraUniformBuffer, 0);
		list.Add(*draw.Object, 1);
		list.Add(data.LightUniformBuffer, 2);
		if (draw.Bones)
			list.Add(*draw.Bones, 26);

		const Material* material = draw.Slot->Material.Raw();
		list.Add(MapOr(material ? material->AlbedoMap : NoTexture, data.WhiteTexture), 3);
		list.Add(MapOr(material ? material->NormalMap : NoTexture, data.FlatNormalTexture), 4);
		list.Add(MapOr(material ? material->MetallicRoughnessMap : NoTexture, data.WhiteTexture), 5);
		list.Add(MapOr(material ? material->AOMap : NoTexture, data.WhiteTexture), 6);
		list.Add(MapOr(material ? material->EmissiveMap : NoTexture, data.WhiteTexture), 7);
		// The shadow maps (8 to 11, 13 to 22) join this sequence with the shadow passes.
		list.Add(data.SceneUniformBuffer, 12);
		list.AddScene(data);
		list.Add(data.WhiteTexture, 28); // no screen-space ambient occlusion
	}

	// Plain and skinned draws bind the material's own parameters and samplers before the mesh.
	void BindDraw(Renderer3DData& data, const DrawBindings& draw)
	{
		CommandBuffer& commands = *data.MainCommandBuffer;
		ResourceBinding entries[BindingList::Capacity];
		BindingList list(entries);
		AddCommonBindings(list, data, draw);
		list.Flush(commands);
		Renderer3D::BindMaterial(draw.Slot->Material);
		list.Add(*draw.Vertices);
		list.Add(*draw.Indices);
		list.Flush(commands);
	}

	// Which of the resources exist that the common bindings replace by a default when absent;
	// WriteSceneBindings and AddCommonBindings decide by these.
	uint32_t PresentResources(const Renderer3DData& data, const Material* material)
	{
		uint32_t present = (data.IrradianceCube ? 0x1u : 0u) | (data.PrefilteredCube ? 0x2u : 0u) | (data.WhiteTexture ? 0x4u : 0u) |
			(data.BlackTexture ? 0x8u : 0u);
		if (material)
			present |= 0x10u | (material->AlbedoMap ? 0x20u : 0u) | (material->NormalMap ? 0x40u : 0u) |
				(material->MetallicRoughnessMap ? 0x80u : 0u) | (material->AOMap ? 0x100u : 0u) | (material->EmissiveMap ? 0x200u : 0u);
		return present;
	}

	// Entries of an instanced list that change from batch to batch: the pipeline and the per-draw
	// block by position, then the instance block and the mesh buffers at the end.
	constexpr uint32_t PipelineEntry = 0;
	constexpr uint32_t ObjectEntry = 2;

	// An instanced batch binds the same sequence as the batch before it except for the entries
	// above, as long as the material and the present resources are the same; then only those are
	// rewritten.
	void BindInstancedDraw(Renderer3DData& data, const DrawBindings& draw)
	{
		InstancedBindingList& kept = data.InstancedBindings;
		const Material* material = draw.Slot->Material.Raw();
		const uint32_t present = PresentResources(data, material);
		if (kept.Count == 0 || kept.ForMaterial != material || kept.Present != present)
		{
			BindingList list(kept.Entries);
			AddCommonBindings(list, data, draw);
			list.Add(*draw.Instances, 27);
			list.Add(*draw.Vertices);
			list.Add(*draw.Indices);
			kept.Count = list.Count();
			kept.ForMaterial = material;
			kept.Present = present;
		}
		else
		{
			ResourceBinding* last = kept.Entries + kept.Count;
			kept.Entries[PipelineEntry].Pipeline = draw.Pipeline;
			kept.Entries[ObjectEntry].UniformBuffer = draw.Object;
			last[-3].UniformBuffer = draw.Instances;
			last[-2].VertexBuffer = draw.Vertices;
			last[-1].IndexBuffer = draw.Indices;
		}
		data.MainCommandBuffer->Bind({ kept.Entries, kept.Count });
	}

	// One batch's instance records; ids past a short id list (the last withIDs) read as none.
	void FillInstances(InstanceData* records, const glm::mat4* transforms, const int* ids, uint32_t count, uint32_t withIDs)
	{
#pragma GCC unroll 4
		for (uint32_t j = 0; j < withIDs; j++)
		{
			records[j].Transform = transforms[j];
			records[j].EntityID = ids[j];
		}
		for (uint32_t j = withIDs; j < count; j++)
		{
			records[j].Transform = transforms[j];
			records[j].EntityID = -1;
		}
	}

	const Ref<Shader>& MaterialShader(const MaterialSlot& slot) { return slot.Material ? slot.Material->ResolvedShader : NoShader; }
}

void Renderer3D::DrawMeshIndexed(const Ref<MeshSource>& mesh, int32_t submeshIndex)
{
	DrawRange range;
	if (mesh && GetDrawRange(*mesh, submeshIndex, range))
		GetData().MainCommandBuffer->DrawIndexed(range.Count, range.First, 0);
}

void Renderer3D::SubmitMesh(const Ref<MeshSource>& mesh, const glm::mat4& transform, const MaterialSlot& material, int entityID,
	int submeshIndex, uint32_t layer)
{
	if (!HasBuffers(mesh))
		return;
	if (submeshIndex < 0 && mesh->TransformedBounds)
	{
		for (size_t i = 0; i < mesh->Submeshes.size(); i++)
			SubmitMesh(mesh, transform * mesh->Submeshes[i].Transform, material, entityID, static_cast<int>(i), layer);
		return;
	}
	DrawRange range;
	if (!GetDrawRange(*mesh, submeshIndex, range))
		return;

	Renderer3DData& data = GetData();
	const EffectiveMaterial resolved = ResolveMaterial(material);
	const Ref<UniformBuffer>& object = TakeObjectBuffer(data);
	FillObject(data.Object, transform, resolved, entityID, layer);
	data.Object.LightmapScaleOffset = data.LightmapScaleOffset;
	data.LightmapScaleOffset = glm::vec4(-1.0f, -1.0f, 0.0f, 0.0f); // serves this draw only
	Upload(object, &data.Object, sizeof(ObjectData));

	Ref<Pipeline> pipeline = GetCustomPipeline(MaterialShader(material), 0, resolved.TwoSided);
	const Ref<Pipeline>& chosen = pipeline ? pipeline : (resolved.TwoSided ? data.PBRTwoSidedPipeline : data.PBRPipeline);
	BindDraw(data, { &chosen, &object, nullptr, nullptr, &material, &mesh->VertexBuffer, &mesh->IndexBuffer });
	data.MainCommandBuffer->DrawIndexed(range.Count, range.First, 0);
}

void Renderer3D::SubmitMeshInstanced(const Ref<MeshSource>& mesh, int submeshIndex, const MaterialSlot& material,
	const std::vector<glm::mat4>& transforms, const std::vector<int>& entityIDs, uint32_t layer)
{
	if (!HasBuffers(mesh) || transforms.empty())
		return;
	if (submeshIndex < 0 && mesh->TransformedBounds)
	{
		std::vector<glm::mat4> placed(transforms.size());
		for (size_t i = 0; i < mesh->Submeshes.size(); i++)
		{
			for (size_t k = 0; k < transforms.size(); k++)
				placed[k] = transforms[k] * mesh->Submeshes[i].Transform;
			SubmitMeshInstanced(mesh, static_cast<int>(i), material, placed, entityIDs, layer);
		}
		return;
	}
	DrawRange range;
	if (!GetDrawRange(*mesh, submeshIndex, range))
		return;

	Renderer3DData& data = GetData();
	const EffectiveMaterial resolved = ResolveMaterial(material);
	const Ref<Pipeline>& pipeline = resolved.TwoSided ? data.InstancedTwoSidedPipeline : data.InstancedPipeline;
	const uint32_t frameSlot = Renderer::GetCurrentFrameIndex() * IndirectSlotSize;

	// Every batch shares one per-draw block; the lightmap rectangle stays as it was.
	FillObject(data.Object, glm::mat4(1.0f), resolved, -1, layer);
	const size_t total = transforms.size();
	for (size_t first = 0; first < total; first += Renderer3DData::MaxInstancesPerBatch)
	{
		const auto count = static_cast<uint32_t>(std::min<size_t>(Renderer3DData::MaxInstancesPerBatch, total - first));
		const Ref<UniformBuffer>& object = TakeObjectBuffer(data);
		Upload(object, &data.Object, sizeof(ObjectData));

		const Ref<UniformBuffer>& instances =
			Take(data.InstanceUniformBuffers, [] { return UniformBuffer::Create(InstanceBufferSize, 27); });
		const auto ids = static_cast<uint32_t>(first < entityIDs.size() ? std::min<size_t>(count, entityIDs.size() - first) : 0);
		FillInstances(data.InstanceStaging, transforms.data() + first, entityIDs.data() + first, count, ids);
		Upload(instances, data.InstanceStaging, count * static_cast<uint32_t>(sizeof(InstanceData)));

		BindInstancedDraw(data, { &pipeline, &object, nullptr, &instances, &material, &mesh->VertexBuffer, &mesh->IndexBuffer });

		// One 20-byte slot per frame in flight, so a frame never rewrites what another still reads.
		const Ref<StorageBuffer>& arguments = Take(data.IndirectArgsBuffers,
			[] { return StorageBuffer::Create(IndirectSlotSize * Renderer::FramesInFlight, 0, true); });
		const DrawIndexedIndirectArgs record{ range.Count, count, range.First, 0, 0 };
		if (arguments)
			arguments->SetData(&record, IndirectSlotSize, frameSlot);
		data.MainCommandBuffer->DrawIndexedIndirect(arguments, frameSlot, 1, IndirectSlotSize);
	}
}

void Renderer3D::SubmitSkinnedMesh(const Ref<MeshSource>& mesh, const glm::mat4& transform, const MaterialSlot& material,
	int entityID, const std::vector<glm::mat4>& boneMatrices, int submeshIndex, uint32_t layer)
{
	if (!mesh || mesh->Skeleton.Bones.empty() || !mesh->SkinnedVertexBuffer)
	{
		SubmitMesh(mesh, transform, material, entityID, submeshIndex, layer);
		return;
	}
	DrawRange range;
	if (!mesh->IndexBuffer || !GetDrawRange(*mesh, submeshIndex, range))
		return;

	Renderer3DData& data = GetData();
	const EffectiveMaterial resolved = ResolveMaterial(material);
	const Ref<UniformBuffer>& object = TakeObjectBuffer(data);
	FillObject(data.Object, transform, resolved, entityID, layer); // the lightmap slot is left for SubmitMesh
	Upload(object, &data.Object, sizeof(ObjectData));

	const Ref<UniformBuffer>& bones = Take(data.BoneUniformBuffers, [] { return UniformBuffer::Create(sizeof(BoneData), 26); });
	const size_t supplied = std::min<size_t>(boneMatrices.size(), BoneData::MaxBones);
	std::copy_n(boneMatrices.begin(), supplied, data.Bones.Bones);
	std::fill(data.Bones.Bones + supplied, data.Bones.Bones + BoneData::MaxBones, glm::mat4(1.0f));
	Upload(bones, &data.Bones, sizeof(BoneData));

	Ref<Pipeline> pipeline = GetCustomPipeline(MaterialShader(material), 1, resolved.TwoSided);
	const Ref<Pipeline>& chosen = pipeline ? pipeline : (resolved.TwoSided ? data.SkinnedTwoSidedPipeline : data.SkinnedPipeline);
	BindDraw(data, { &chosen, &object, &bones, nullptr, &material, &mesh->SkinnedVertexBuffer, &mesh->IndexBuffer });
	data.MainCommandBuffer->DrawIndexed(range.Count, range.First, 0);
}

}
