/*
 * Script calls that build, change and release mesh assets and assign them to entities. Vertex
 * arrays from a script are checked and copied into a mesh source; creating wraps that source in a
 * new memory asset, while updating puts it into an existing mesh. Assets travel as handles and
 * entities as UUIDs, and a call that could not make anything returns 0. The arrays are checked in
 * full before a mesh is touched, so a failed update leaves the old source in place.
 */
#include "Asset/AssetContext.h"
#include "Asset/AssetManager.h"
#include "Content/BuiltInMeshes.h"
#include "Content/Mesh.h"
#include "Core/Log.h"
#include "Core/Profiling.h"
#include "Scene/Components/RenderComponents.h"
#include "Scripting/Calls/ScriptCallSupport.h"
#include "Scripting/Host/Array.h"

#include <span>
#include <vector>

namespace Zelvane::ScriptCalls {

namespace {

	// A script's vertex data as Mesh_Create and Mesh_Update take it; each attribute list is empty or
	// one element per position.
	Ref<MeshSource> BuildMeshSourceFromArrays(const Coral::Array& positionArray, const Coral::Array& normalArray,
		const Coral::Array& uvArray, const Coral::Array& tangentArray, const Coral::Array& indexArray, bool lightmapUVs)
	{
		// The spans only view the script's arrays. Everything kept is copied into the vectors
		// below, so the source does not depend on script memory after the call.
		const std::span<const glm::vec3> positions = positionArray.As<glm::vec3>();
		const std::span<const glm::vec3> normals = normalArray.As<glm::vec3>();
		const std::span<const glm::vec2> uvs = uvArray.As<glm::vec2>();
		const std::span<const glm::vec3> tangents = tangentArray.As<glm::vec3>();
		const std::span<const uint32_t> indices = indexArray.As<uint32_t>();
		const size_t count = positions.size();
		if (count == 0)
		{
			ZV_CONSOLE_ERROR("[Mesh] Create/Update needs at least one position.");
			return nullptr;
		}
		// With 4 positions, a list of 0 or 4 elements passes and one of 3 fails. This check is
		// what allows the loop below to index each non-empty list with i.
		auto fits = [count](size_t size) { return size == 0 || size == count; };
		if (!fits(normals.size()) || !fits(uvs.size()) || !fits(tangents.size()))
		{
			ZV_CONSOLE_ERROR("[Mesh] Attribute arrays must be empty or match the position count ({0}).", count);
			return nullptr;
		}

		// An attribute whose list is empty keeps the default value of MeshVertex.
		std::vector<MeshVertex> vertices(count);
		for (size_t i = 0; i < count; ++i)
		{
			vertices[i].Position = positions[i];
			if (!normals.empty())
				vertices[i].Normal = normals[i];
			if (!uvs.empty())
				vertices[i].TexCoord = uvs[i];
			if (!tangents.empty())
				vertices[i].Tangent = tangents[i];
		}

		std::vector<uint32_t> meshIndices;
		if (indices.empty())
		{
			// Without indices the vertices are used once each, in order: 6 positions give the
			// indices 0 to 5.
			meshIndices.resize(count);
			for (size_t i = 0; i < count; ++i)
				meshIndices[i] = uint32_t(i);
		}
		else
		{
			// With 4 vertices the highest valid index is 3. One bad index rejects the whole mesh,
			// not just its triangle.
			for (uint32_t index : indices)
				if (index >= count)
				{
					ZV_CONSOLE_ERROR("[Mesh] Index {0} is out of range for {1} vertices.", index, count);
					return nullptr;
				}
			meshIndices.assign(indices.begin(), indices.end());
		}

		// Without a submesh the source makes the one "Mesh" submesh itself and the lightmap UVs,
		// which may add vertices.
		std::vector<Submesh> submeshes;
		if (!lightmapUVs)
		{
			Submesh whole;
			// The size has to be read here, because the return statement moves meshIndices away.
			whole.IndexCount = uint32_t(meshIndices.size());
			whole.Name = "Mesh";
			submeshes.push_back(std::move(whole));
		}
		return CreateMeshSource(std::move(vertices), std::move(meshIndices), std::move(submeshes));
	}

}

uint64_t MeshAsset_Instantiate(uint64_t meshHandle, const Coral::String& name)
{
	Scene* scene = GetScriptScene();
	const Ref<AssetManagerBase> manager = AssetContext::Get().ActiveManager();
	// The type is tested first, so a handle of another kind of asset gives 0 instead of reaching
	// the scene.
	if (!scene || !manager || manager->GetAssetType(meshHandle) != AssetType::Mesh)
		return 0;
	return scene->InstantiateMeshAsset(meshHandle, ToNativeString(name)).GetUUID();
}

uint64_t MeshComponent_GetMesh(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	return ReadScriptField(entityID, &MeshComponent::Mesh, AssetHandle(0));
}

void MeshComponent_SetMesh(uint64_t entityID, uint64_t meshHandle)
{
	ZV_PROFILE_FUNC();
	// Tested before loading, so that no asset is fetched for an entity that cannot take it.
	if (!GetScriptComponent<MeshComponent>(entityID))
		return;
	// Resolved before the component is taken again: loading may run other code. A handle of
	// another kind is kept and resolves to nothing.
	Ref<Mesh> mesh = meshHandle != 0 ? AssetManager::GetAsset<Mesh>(meshHandle) : nullptr;
	// The handle and the resolved reference are set together so that they agree; handle 0 clears
	// both.
	if (MeshComponent* component = GetScriptComponent<MeshComponent>(entityID))
	{
		component->Mesh = meshHandle;
		component->MeshRef = std::move(mesh);
	}
}

int32_t MeshComponent_GetSubmeshIndex(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	// An entity without the component reads as -1.
	return ReadScriptField(entityID, &MeshComponent::SubmeshIndex, -1);
}

void MeshComponent_SetSubmeshIndex(uint64_t entityID, int32_t index)
{
	ZV_PROFILE_FUNC();
	WriteScriptField(entityID, &MeshComponent::SubmeshIndex, index);
}

uint64_t Mesh_Create(const Coral::Array& positions, const Coral::Array& normals, const Coral::Array& uvs, const Coral::Array& tangents,
	const Coral::Array& indices, bool lightmapUVs)
{
	ZV_PROFILE_FUNC();
	Ref<MeshSource> source = BuildMeshSourceFromArrays(positions, normals, uvs, tangents, indices, lightmapUVs);
	if (!source)
		return 0;
	return AssetManager::CreateMemoryAsset<Mesh>(std::move(source));
}

bool Mesh_Update(uint64_t meshHandle, const Coral::Array& positions, const Coral::Array& normals, const Coral::Array& uvs,
	const Coral::Array& tangents, const Coral::Array& indices, bool lightmapUVs)
{
	ZV_PROFILE_FUNC();
	const Ref<Mesh> mesh = AssetManager::GetAsset<Mesh>(meshHandle);
	if (!mesh)
	{
		ZV_CONSOLE_ERROR("[Mesh] Update called with a handle that is not a mesh.");
		return false;
	}
	Ref<MeshSource> source = BuildMeshSourceFromArrays(positions, normals, uvs, tangents, indices, lightmapUVs);
	if (!source)
		return false;
	// Only the source is exchanged. The Mesh object and its handle stay the same, so holders of
	// either need not be given a new one.
	mesh->Source = std::move(source);
	return true;
}

bool Mesh_Destroy(uint64_t meshHandle)
{
	ZV_PROFILE_FUNC();
	// Built-in meshes are memory assets too, but scene files name them.
	if (!AssetManager::IsMemoryAsset(meshHandle) || IsBuiltInMesh(meshHandle))
	{
		ZV_CONSOLE_ERROR("[Mesh] Destroy only releases meshes created from script.");
		return false;
	}
	return AssetManager::RemoveMemoryAsset(meshHandle);
}

ZELVANE_CHECK_SCRIPT_CALLS_MeshAsset();
ZELVANE_CHECK_SCRIPT_CALLS_MeshComponent();
ZELVANE_CHECK_SCRIPT_CALLS_Mesh();

}
