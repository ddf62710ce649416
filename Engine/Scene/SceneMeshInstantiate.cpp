/*
 * Turns a mesh asset into entities. A mesh without a source or nodes gives a single entity;
 * otherwise one pass over the node list creates an entity per node, and made maps node indices to
 * entities so that later nodes can find their parents. A node with one submesh draws it itself,
 * while one with several gets a child entity for each.
 */
#include "Scene/Scene.h"

#include "Asset/AssetManager.h"
#include "Content/Mesh.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Hierarchy.h"

#include <string>

namespace Zelvane {

Entity Scene::InstantiateMeshAsset(AssetHandle meshHandle, const std::string& name)
{
	const Ref<Mesh> mesh = AssetManager::GetAsset<Mesh>(meshHandle);
	const MeshSource* source = mesh ? mesh->Source.Raw() : nullptr;

	auto addMeshNode = [&](Entity& entity, int32_t submeshIndex) {
		MeshComponent& component = entity.HasComponent<MeshComponent>() ? entity.GetComponent<MeshComponent>() : entity.AddComponent<MeshComponent>();
		component.Mesh = meshHandle;
		component.MeshRef = mesh;
		component.SubmeshIndex = submeshIndex;
	};

	if (!source || source->Nodes.empty())
	{
		Entity entity = CreateEntityWithId(UUID(), name);
		// An asset that could not be loaded still yields a named entity, only without a mesh
		// component.
		if (mesh)
			addMeshNode(entity, -1);
		return entity;
	}

	std::vector<Entity> made(source->Nodes.size());
	for (size_t i = 0; i < source->Nodes.size(); i++)
	{
		const MeshNode& node = source->Nodes[i];
		Entity entity = CreateEntityWithId(UUID(), i == 0 ? name : (node.Name.empty() ? std::string("Node") : node.Name));
		// Parents come before their children in the node list; anything else stays at the root.
		if (node.ParentIndex >= 0 && static_cast<size_t>(node.ParentIndex) < i)
			entity.SetParent(made[node.ParentIndex]);
		// Written after SetParent, so that the node's local values are the ones that remain.
		auto& transform = entity.GetComponent<TransformComponent>();
		glm::vec3 translation, rotation, scale;
		if (DecomposeTransformEuler(node.LocalTransform, translation, rotation, scale))
		{
			transform.Translation = translation;
			transform.Rotation = rotation;
			transform.Scale = scale;
		}

		if (node.SubmeshIndices.size() == 1)
		{
			addMeshNode(entity, static_cast<int32_t>(node.SubmeshIndices.front()));
		}
		else
		{
			for (uint32_t index : node.SubmeshIndices)
			{
				// An index beyond the submesh list leaves the name part empty: index 7 gives "_7".
				const std::string submeshName = index < source->Submeshes.size() ? source->Submeshes[index].Name : std::string();
				Entity child = CreateEntityWithId(UUID(), submeshName + "_" + std::to_string(index));
				child.SetParent(entity);
				auto& childTransform = child.GetComponent<TransformComponent>();
				// The identity transform puts the submesh exactly where its node is.
				childTransform.Translation = glm::vec3(0.0f);
				childTransform.Rotation = glm::vec3(0.0f);
				childTransform.Scale = glm::vec3(1.0f);
				addMeshNode(child, static_cast<int32_t>(index));
			}
		}
		made[i] = entity;
	}
	return made.front();
}

}
