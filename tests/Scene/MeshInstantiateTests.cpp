// A mesh asset turned into live entities: one per node, or one for the whole mesh.
#include "AssetManager/AssetTestSupport.h"

#include "Asset/AssetManager.h"
#include "Content/Mesh.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace Zelvane::Testing {

namespace {
	class MeshInstantiateTest : public AssetTest
	{
	protected:
		void SetUp() override
		{
			AssetTest::SetUp();
			ASSERT_TRUE(Activate(RegistryText({})));
		}

		// Two submeshes named Wheel; nodes: the root (named "Car" in the file), an unnamed child
		// at (0, 2, 0) holding both wheels, and a named child holding submesh 1 alone.
		AssetHandle CarMesh(bool withNodes = true)
		{
			// Default vertices will do, since the tests look at entities and never at geometry.
			std::vector<MeshVertex> vertices(3);
			std::vector<Submesh> submeshes(2);
			for (uint32_t i = 0; i < 2; i++)
			{
				submeshes[i].IndexCount = 3;
				// Both submeshes share a name, so only the index added to it can tell their
				// entities apart.
				submeshes[i].Name = "Wheel";
			}
			auto source = Ref<MeshSource>::Create(vertices, std::vector<uint32_t>{ 0, 1, 2, 0, 1, 2 }, submeshes);
			// Without this block the source has no nodes, which leads to the single-entity result.
			if (withNodes)
			{
				source->Nodes.resize(3);
				source->Nodes[0].Name = "Car";
				source->Nodes[1].ParentIndex = 0;
				source->Nodes[1].LocalTransform = glm::translate(glm::mat4(1.0f), { 0, 2, 0 });
				source->Nodes[1].SubmeshIndices = { 0, 1 };
				source->Nodes[2].Name = "Spare";
				source->Nodes[2].ParentIndex = 0;
				source->Nodes[2].SubmeshIndices = { 1 };
			}
			return AssetManager::CreateMemoryAsset<Mesh>(source);
		}
		// Looks at direct children only and returns the first match. If there is none, the empty
		// Entity makes the caller's ASSERT_TRUE fail.
		static Entity ChildNamed(Entity parent, const std::string& name)
		{
			for (EntityId id : parent.GetComponent<TransformComponent>().Children)
			{
				Entity child(id, parent.GetScene());
				if (child.GetName() == name)
					return child;
			}
			return {};
		}

		// The member's name hides the class Scene in this scope, so the type is written with its
		// namespace.
		Ref<Zelvane::Scene> Scene = Ref<Zelvane::Scene>::Create();
	};
}

TEST_F(MeshInstantiateTest, NodesBecomeAHierarchyWithTheirSubmeshes)
{
	const AssetHandle handle = CarMesh();
	Entity root = Scene->InstantiateMeshAsset(handle, "Player Car");
	ASSERT_TRUE(root);
	// The given name replaces the root node's own "Car".
	EXPECT_EQ(root.GetName(), "Player Car");
	EXPECT_FALSE(root.HasComponent<MeshComponent>());
	ASSERT_EQ(root.GetComponent<TransformComponent>().Children.size(), 2u);

	// A node without a name becomes "Node".
	Entity axle = ChildNamed(root, "Node");
	ASSERT_TRUE(axle);
	EXPECT_EQ(axle.GetComponent<TransformComponent>().Translation, glm::vec3(0, 2, 0));
	// A node with several submeshes carries no mesh itself; each submesh gets a child entity,
	// named after the submesh with an index added.
	EXPECT_FALSE(axle.HasComponent<MeshComponent>());
	for (int i = 0; i < 2; i++)
	{
		Entity wheel = ChildNamed(axle, "Wheel_" + std::to_string(i));
		ASSERT_TRUE(wheel) << i;
		const auto& mesh = wheel.GetComponent<MeshComponent>();
		EXPECT_EQ(mesh.Mesh, handle);
		EXPECT_TRUE(mesh.MeshRef);
		EXPECT_EQ(mesh.SubmeshIndex, i);
		// The offset (0, 2, 0) belongs to the axle alone. Repeated on the wheels, it would count
		// twice and put them at y = 4.
		EXPECT_EQ(wheel.GetComponent<TransformComponent>().Translation, glm::vec3(0.0f));
	}
	Entity spare = ChildNamed(root, "Spare");
	ASSERT_TRUE(spare);
	// A single submesh sits on the node's own entity. The 1 is its index in the mesh, not its
	// place in the node's list, which would be 0.
	EXPECT_EQ(spare.GetComponent<MeshComponent>().SubmeshIndex, 1);

	// A second instantiation is a hierarchy of its own.
	Entity again = Scene->InstantiateMeshAsset(handle, "Player Car");
	EXPECT_NE(again.GetUUID(), root.GetUUID());
	// Each hierarchy has five entities: the root, the axle, two wheels and the spare. Two of them
	// make ten.
	EXPECT_EQ(Scene->Registry.AliveCount(), 10u);
}

TEST_F(MeshInstantiateTest, WithoutNodesOrWithoutAMeshOneEntityStands)
{
	const AssetHandle handle = CarMesh(false);
	Entity whole = Scene->InstantiateMeshAsset(handle, "Whole");
	EXPECT_EQ(whole.GetName(), "Whole");
	// -1 means the whole mesh and no particular submesh.
	EXPECT_EQ(whole.GetComponent<MeshComponent>().SubmeshIndex, -1);

	// An unknown handle still gives a named entity, just without a MeshComponent.
	Entity missing = Scene->InstantiateMeshAsset(AssetHandle(12345), "Missing");
	ASSERT_TRUE(missing);
	EXPECT_EQ(missing.GetName(), "Missing");
	EXPECT_FALSE(missing.HasComponent<MeshComponent>());
}

}
