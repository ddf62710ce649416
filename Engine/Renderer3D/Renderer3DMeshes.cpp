// Opaque mesh submission: one per-draw block from a ring per draw, the material resolved from
// its slot, and the fixed binding sequence of the PBR shaders.
#include "Renderer3D/Renderer3D.h"

#include "Content/Material.h"
#include "Content/Mesh.h"
#include "Content/MaterialSlot.h"
#include "Renderer/Renderer.h"
#include "Renderer3D/Renderer3DData.h"
#include "Renderer/ShaderBindings.h"

#include <algorithm>
#include <memory>

namespace Zelvane {

namespace {
	constexpr uint32_t InstanceBufferSize = Renderer3DData::MaxInstancesPerBatch * sizeof(InstanceData);
	constexpr uint32_t IndirectSlotSize = sizeof(DrawIndexedIndirectArgs);
	constexpr uint16_t OpaqueDepthBinding = 27;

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

	// Out of line: rings grow only in the first frames, and the loops that take from them stay small.
	template<typename T, typename Make>
	[[gnu::noinline, gnu::cold]] void Grow(BufferRing<T>& ring, Make& make)
	{
		ring.Buffers.push_back(make());
	}

	// Takes the ring's next buffer, growing the ring when the frame needs more than it holds. The
	// end is compared as an address, which spares working out the size on every draw.
	template<typename T, typename Make>
	const Ref<T>& Take(BufferRing<T>& ring, Make&& make)
	{
		if (ring.Buffers.data() + ring.Position == std::to_address(ring.Buffers.end())) [[unlikely]]
			Grow(ring, make);
		return ring.Buffers[ring.Position++];
	}

	const Ref<UniformBuffer>& TakeObjectBuffer(Renderer3DData& data)
	{
		return Take(data.ObjectUniformBuffers, [] { return UniformBuffer::Create(sizeof(ObjectData), ShaderBinding::Object); });
	}

	void FillMaterial(ObjectData& object, const EffectiveMaterial& material, uint32_t layer)
	{
		object.Albedo = material.Albedo;
		object.Emissive = material.Emissive;
		object.EmissiveStrength = material.EmissiveStrength;
		object.Metallic = material.Metallic;
		object.Roughness = material.Roughness;
		object.Layer = layer;
		object.AlphaCutoff = material.AlphaCutoff;
	}

	void FillObject(ObjectData& object, const glm::mat4& transform, const EffectiveMaterial& material, int entityID, uint32_t layer)
	{
		object.Transform = transform;
		object.EntityID = entityID;
		FillMaterial(object, material, layer);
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
		void AddDepth(const Ref<Framebuffer>& target, uint16_t slot) { Next(ResourceBinding::Kind::FramebufferDepth, slot).Framebuffer = &target; }
		template<size_t N>
		void AddDepths(const Ref<Framebuffer> (&targets)[N], uint16_t firstSlot)
		{
			for (size_t i = 0; i < N; i++)
				AddDepth(targets[i], static_cast<uint16_t>(firstSlot + i));
		}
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
		list.Add(data.CameraUniformBuffer, ShaderBinding::Camera);
		list.Add(*draw.Object, ShaderBinding::Object);
		list.Add(data.LightUniformBuffer, ShaderBinding::Lights);
		if (draw.Bones)
			list.Add(*draw.Bones, ShaderBinding::Bones);

		const Material* material = draw.Slot->Material.Raw();
		list.Add(MapOr(material ? material->AlbedoMap : NoTexture, data.WhiteTexture), 3);
		list.Add(MapOr(material ? material->NormalMap : NoTexture, data.FlatNormalTexture), 4);
		list.Add(MapOr(material ? material->MetallicRoughnessMap : NoTexture, data.WhiteTexture), 5);
		list.Add(MapOr(material ? material->AOMap : NoTexture, data.WhiteTexture), 6);
		list.Add(MapOr(material ? material->EmissiveMap : NoTexture, data.WhiteTexture), 7);
		// The shadow targets are made together, with the first lit draw or casting light.
		const bool shadows = bool(data.CascadeFramebuffers[0]);
		if (shadows)
			list.AddDepths(data.CascadeFramebuffers, 8);
		list.Add(data.SceneUniformBuffer, ShaderBinding::Scene);
		if (shadows)
		{
			list.AddDepths(data.SpotShadowFramebuffers, 13);
			list.AddDepths(data.PointShadowFramebuffers, 17);
		}
		list.AddScene(data);
		list.Add(data.WhiteTexture, 28); // no screen-space ambient occlusion
	}

	// Plain, skinned and transparent draws bind the material's own parameters and samplers before
	// the mesh; transparent ones also the opaque depth (at 27) that they test against.
	void BindDraw(Renderer3DData& data, const DrawBindings& draw, const Ref<Framebuffer>* opaqueDepth = nullptr)
	{
		CommandBuffer& commands = *data.MainCommandBuffer;
		ResourceBinding entries[BindingList::Capacity];
		BindingList list(entries);
		AddCommonBindings(list, data, draw);
		if (opaqueDepth && *opaqueDepth)
			list.AddDepth(*opaqueDepth, OpaqueDepthBinding);
		list.Flush(commands);
		Renderer3D::BindMaterial(draw.Slot->Material);
		list.Add(*draw.Vertices);
		list.Add(*draw.Indices);
		list.Flush(commands);
	}

	// Gives visit, in a fixed order, each object that decides the common bindings besides the
	// per-batch resources: the material, the resources that WriteSceneBindings and
	// AddCommonBindings replace by a default when absent, and the material's maps (none without a
	// material, so those are only visited after the material itself). Stops at the first false.
	template<typename Visit>
	bool VisitBindingKey(const Renderer3DData& data, const Material* material, Visit&& visit)
	{
		if (!(visit(0, material) && visit(1, data.IrradianceCube.Raw()) && visit(2, data.PrefilteredCube.Raw()) &&
				visit(3, data.WhiteTexture.Raw()) && visit(4, data.BlackTexture.Raw()) && visit(10, data.CascadeFramebuffers[0].Raw())))
			return false;
		if (!material)
			return true;
		return visit(5, material->AlbedoMap.Raw()) && visit(6, material->NormalMap.Raw()) && visit(7, material->MetallicRoughnessMap.Raw()) &&
			visit(8, material->AOMap.Raw()) && visit(9, material->EmissiveMap.Raw());
	}

	// Entries of an instanced list that change from batch to batch: the pipeline and the per-draw
	// block by position, then the instance block and the mesh buffers at the end.
	constexpr uint32_t PipelineEntry = 0;
	constexpr uint32_t ObjectEntry = 2;

	// An instanced batch binds the same sequence as the batch before it except for the entries
	// above, as long as its key is the same; then only those are rewritten.
	void PrepareInstancedBindings(Renderer3DData& data, const DrawBindings& draw)
	{
		InstancedBindingList& kept = data.InstancedBindings;
		const Material* material = draw.Slot->Material.Raw();
		const auto same = [&](size_t i, const void* object) { return kept.WrittenFor[i] == object; };
		if (kept.Count == 0 || !VisitBindingKey(data, material, same))
		{
			BindingList list(kept.Entries);
			AddCommonBindings(list, data, draw);
			list.Add(*draw.Instances, ShaderBinding::Instances);
			list.Add(*draw.Vertices);
			list.Add(*draw.Indices);
			kept.Count = list.Count();
			VisitBindingKey(data, material, [&](size_t i, const void* object) {
				kept.WrittenFor[i] = object;
				return true;
			});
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
	}

	// One batch's instance records, in the staging block; ids past a short id list (the last
	// withIDs) read as none.
	const InstanceData* StageInstances(Renderer3DData& data, const glm::mat4* transforms, const int* ids, uint32_t count, uint32_t withIDs)
	{
		InstanceData* records = data.InstanceStaging;
#pragma GCC unroll 2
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
		return records;
	}

	// What every batch of one instanced submission shares.
	struct InstancedDraw
	{
		const Ref<Zelvane::Pipeline>* Pipeline = nullptr;
		const MaterialSlot* Slot = nullptr;
		const MeshSource* Mesh = nullptr;
		DrawRange Range;
		uint32_t FrameSlot = 0;
	};

	// Asks for the first records of the caller's lists early: they are read only after the
	// batch's bindings are prepared, by which time they have arrived. Always the same lines, with
	// no count to test: a prefetch never faults, so lines past a short list only cost the hint.
	void PrefetchInstances(const glm::mat4* transforms, const int* ids)
	{
		constexpr size_t Lines = 10;
		const char* bytes = reinterpret_cast<const char*>(transforms);
#pragma GCC unroll 16
		for (size_t offset = 0; offset < Lines * 64; offset += 64)
			__builtin_prefetch(bytes + offset);
		__builtin_prefetch(ids);
	}

	// Up to 256 instances: the per-draw block, the instance records, the bindings and the
	// indirect record, each in the next buffer of its ring. The device sees the uploads, the
	// bindings and the draw in that order. records() gives the batch's count records, once the
	// bindings are prepared.
	template<typename Records>
	void SubmitInstancedBatch(Renderer3DData& data, const InstancedDraw& draw, uint32_t count, Records&& records)
	{
		const Ref<UniformBuffer>& object = TakeObjectBuffer(data);
		Upload(object, &data.InstancedObject, sizeof(ObjectData));
		const Ref<UniformBuffer>& instances = Take(data.InstanceUniformBuffers, [] { return UniformBuffer::Create(InstanceBufferSize, ShaderBinding::Instances); });
		// One 20-byte slot per frame in flight, so a frame never rewrites what another still reads.
		const Ref<StorageBuffer>& arguments =
			Take(data.IndirectArgsBuffers, [] { return StorageBuffer::Create(IndirectSlotSize * Renderer::FramesInFlight, ShaderBinding::IndirectArgs, true); });
		PrepareInstancedBindings(data, { draw.Pipeline, &object, nullptr, &instances, draw.Slot, &draw.Mesh->VertexBuffer, &draw.Mesh->IndexBuffer });

		Upload(instances, records(), count * static_cast<uint32_t>(sizeof(InstanceData)));
		const InstancedBindingList& bindings = data.InstancedBindings;
		data.MainCommandBuffer->Bind({ bindings.Entries, bindings.Count });

		const DrawIndexedIndirectArgs record{ draw.Range.Count, count, draw.Range.First, 0, 0 };
		if (arguments)
			arguments->SetData(&record, IndirectSlotSize, draw.FrameSlot);
		data.MainCommandBuffer->DrawIndexedIndirect(arguments, draw.FrameSlot, 1, IndirectSlotSize);
	}

	// What the batches of one instanced submission share, and the per-draw block they all upload;
	// false for a submesh index past the mesh.
	bool PrepareInstancedDraw(Renderer3DData& data, const MeshSource& mesh, int submeshIndex, const MaterialSlot& material, uint32_t layer,
		InstancedDraw& draw)
	{
		if (!GetDrawRange(mesh, submeshIndex, draw.Range))
			return false;
		const EffectiveMaterial resolved = ResolveMaterial(material);
		draw.Pipeline = resolved.TwoSided ? &data.InstancedTwoSidedPipeline : &data.InstancedPipeline;
		draw.Slot = &material;
		draw.Mesh = &mesh;
		draw.FrameSlot = Renderer::GetCurrentFrameIndex() * IndirectSlotSize;

		// Every batch shares one per-draw block; the lightmap rectangle stays as the last block had it.
		ObjectData& object = data.InstancedObject;
		FillMaterial(object, resolved, layer);
		object.LightmapScaleOffset = data.Object.LightmapScaleOffset;
		return true;
	}

	// One batch of records with a submesh's own transform after each record's, in the staging block
	// (the records may already be there).
	const InstanceData* PlaceInstances(Renderer3DData& data, const InstanceData* records, uint32_t count, const glm::mat4& placement)
	{
		InstanceData* placed = data.InstanceStaging;
		for (uint32_t j = 0; j < count; j++)
		{
			placed[j].Transform = records[j].Transform * placement;
			placed[j].EntityID = records[j].EntityID;
		}
		return placed;
	}

	// Reserved records in batches, uploaded from where the caller wrote them; placed first by a
	// submesh's transform when one is given.
	void SubmitReservedBatches(Renderer3DData& data, const MeshSource& mesh, int submeshIndex, const MaterialSlot& material, uint32_t count,
		uint32_t layer, const glm::mat4* placement)
	{
		InstancedDraw draw;
		if (!PrepareInstancedDraw(data, mesh, submeshIndex, material, layer, draw))
			return;
		const InstanceData* records = data.ReservedInstances.data();
		for (uint32_t first = 0; first < count; first += Renderer3DData::MaxInstancesPerBatch)
		{
			const uint32_t batch = std::min(Renderer3DData::MaxInstancesPerBatch, count - first);
			const InstanceData* from = records + first;
			SubmitInstancedBatch(data, draw, batch, [&] { return placement ? PlaceInstances(data, from, batch, *placement) : from; });
		}
	}

	// A submission of more than one batch, the batches in order; each record placed by a submesh's
	// transform when one is given.
	[[gnu::noinline]] void SubmitInstancedBatches(Renderer3DData& data, const InstancedDraw& draw, const std::vector<glm::mat4>& transforms,
		const std::vector<int>& entityIDs, const glm::mat4* placement = nullptr)
	{
		const size_t total = transforms.size();
		for (size_t first = 0; first < total; first += Renderer3DData::MaxInstancesPerBatch)
		{
			const auto count = static_cast<uint32_t>(std::min<size_t>(Renderer3DData::MaxInstancesPerBatch, total - first));
			const auto ids = static_cast<uint32_t>(first < entityIDs.size() ? std::min<size_t>(count, entityIDs.size() - first) : 0);
			SubmitInstancedBatch(data, draw, count, [&] {
				const InstanceData* staged = StageInstances(data, transforms.data() + first, entityIDs.data() + first, count, ids);
				return placement ? PlaceInstances(data, staged, count, *placement) : staged;
			});
		}
	}

	// Each submesh with its own transform after every instance's, placed in the staging block.
	[[gnu::noinline]] void SubmitPlacedSubmeshesInstanced(Renderer3DData& data, const MeshSource& mesh, const MaterialSlot& material,
		const std::vector<glm::mat4>& transforms, const std::vector<int>& entityIDs, uint32_t layer)
	{
		for (size_t i = 0; i < mesh.Submeshes.size(); i++)
		{
			InstancedDraw draw;
			if (PrepareInstancedDraw(data, mesh, static_cast<int>(i), material, layer, draw))
				SubmitInstancedBatches(data, draw, transforms, entityIDs, &mesh.Submeshes[i].Transform);
		}
	}

	const Ref<Shader>& MaterialShader(const MaterialSlot& slot) { return slot.Material ? slot.Material->ResolvedShader : NoShader; }

	const Ref<UniformBuffer>& UploadBones(Renderer3DData& data, const std::vector<glm::mat4>& boneMatrices)
	{
		const Ref<UniformBuffer>& bones = Take(data.BoneUniformBuffers, [] { return UniformBuffer::Create(sizeof(BoneData), ShaderBinding::Bones); });
		const size_t supplied = std::min<size_t>(boneMatrices.size(), BoneData::MaxBones);
		std::copy_n(boneMatrices.begin(), supplied, data.Bones.Bones);
		std::fill(data.Bones.Bones + supplied, data.Bones.Bones + BoneData::MaxBones, glm::mat4(1.0f));
		Upload(bones, &data.Bones, sizeof(BoneData));
		return bones;
	}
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

	PrepareMeshDrawing();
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
	PrefetchInstances(transforms.data(), entityIDs.data());
	PrepareMeshDrawing();
	Renderer3DData& data = GetData();
	if (submeshIndex < 0 && mesh->TransformedBounds)
	{
		SubmitPlacedSubmeshesInstanced(data, *mesh, material, transforms, entityIDs, layer);
		return;
	}
	InstancedDraw draw;
	if (!PrepareInstancedDraw(data, *mesh, submeshIndex, material, layer, draw))
		return;

	// Most submissions fit one batch; they skip the loop and its bookkeeping.
	const size_t total = transforms.size();
	if (total <= Renderer3DData::MaxInstancesPerBatch) [[likely]]
	{
		const auto count = static_cast<uint32_t>(total);
		const auto ids = static_cast<uint32_t>(std::min(total, entityIDs.size()));
		SubmitInstancedBatch(data, draw, count, [&] { return StageInstances(data, transforms.data(), entityIDs.data(), count, ids); });
	}
	else
		SubmitInstancedBatches(data, draw, transforms, entityIDs);
}

InstanceData* Renderer3D::ReserveInstances(uint32_t count)
{
	std::vector<InstanceData>& records = GetData().ReservedInstances;
	if (records.size() < count) [[unlikely]]
		records.resize(count);
	return records.data();
}

void Renderer3D::SubmitReservedInstances(const Ref<MeshSource>& mesh, int submeshIndex, const MaterialSlot& material, uint32_t count,
	uint32_t layer)
{
	Renderer3DData& data = GetData();
	count = static_cast<uint32_t>(std::min<size_t>(count, data.ReservedInstances.size()));
	if (!HasBuffers(mesh) || count == 0)
		return;
	PrepareMeshDrawing();
	if (submeshIndex < 0 && mesh->TransformedBounds)
	{
		for (size_t i = 0; i < mesh->Submeshes.size(); i++)
			SubmitReservedBatches(data, *mesh, static_cast<int>(i), material, count, layer, &mesh->Submeshes[i].Transform);
		return;
	}
	SubmitReservedBatches(data, *mesh, submeshIndex, material, count, layer, nullptr);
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

	PrepareMeshDrawing();
	Renderer3DData& data = GetData();
	const EffectiveMaterial resolved = ResolveMaterial(material);
	const Ref<UniformBuffer>& object = TakeObjectBuffer(data);
	FillObject(data.Object, transform, resolved, entityID, layer); // the lightmap slot is left for SubmitMesh
	Upload(object, &data.Object, sizeof(ObjectData));

	const Ref<UniformBuffer>& bones = UploadBones(data, boneMatrices);

	Ref<Pipeline> pipeline = GetCustomPipeline(MaterialShader(material), 1, resolved.TwoSided);
	const Ref<Pipeline>& chosen = pipeline ? pipeline : (resolved.TwoSided ? data.SkinnedTwoSidedPipeline : data.SkinnedPipeline);
	BindDraw(data, { &chosen, &object, &bones, nullptr, &material, &mesh->SkinnedVertexBuffer, &mesh->IndexBuffer });
	data.MainCommandBuffer->DrawIndexed(range.Count, range.First, 0);
}

void Renderer3D::SubmitTransparentMesh(const Ref<MeshSource>& mesh, const glm::mat4& transform, const MaterialSlot& material, int entityID,
	const std::vector<glm::mat4>& boneMatrices, int submeshIndex, uint32_t layer)
{
	if (!mesh || !mesh->IndexBuffer)
		return;
	if (submeshIndex < 0 && mesh->TransformedBounds)
	{
		for (size_t i = 0; i < mesh->Submeshes.size(); i++)
			SubmitTransparentMesh(mesh, transform * mesh->Submeshes[i].Transform, material, entityID, boneMatrices, static_cast<int>(i), layer);
		return;
	}
	const bool skinned = !mesh->Skeleton.Bones.empty() && mesh->SkinnedVertexBuffer;
	if (!skinned && !mesh->VertexBuffer)
		return;
	DrawRange range;
	if (!GetDrawRange(*mesh, submeshIndex, range))
		return;

	PrepareTransparentDrawing();
	Renderer3DData& data = GetData();
	data.TransparentDrawn = true;
	const EffectiveMaterial resolved = ResolveMaterial(material);
	const Ref<UniformBuffer>& object = TakeObjectBuffer(data);
	FillObject(data.Object, transform, resolved, entityID, layer);
	Upload(object, &data.Object, sizeof(ObjectData));
	const Ref<UniformBuffer>* bones = skinned ? &UploadBones(data, boneMatrices) : nullptr;

	Ref<Pipeline> pipeline = GetCustomPipeline(MaterialShader(material), skinned ? 3 : 2, resolved.TwoSided);
	const Ref<Pipeline>& builtIn = skinned ? (resolved.TwoSided ? data.OITSkinnedTwoSidedPipeline : data.OITSkinnedPipeline)
										   : (resolved.TwoSided ? data.OITTwoSidedPipeline : data.OITPipeline);
	const Ref<Pipeline>& chosen = pipeline ? pipeline : builtIn;
	const Ref<VertexBuffer>& vertices = skinned ? mesh->SkinnedVertexBuffer : mesh->VertexBuffer;
	BindDraw(data, { &chosen, &object, bones, nullptr, &material, &vertices, &mesh->IndexBuffer }, &data.ViewportTarget);
	data.MainCommandBuffer->DrawIndexed(range.Count, range.First, 0);
}

}
