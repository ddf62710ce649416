#pragma once

#include "Physics/NavMeshSystem.h"
#include "support/NavMeshBuilder.h"

#include <gtest/gtest.h>

#include <memory>

namespace Zelvane {

// The floor with the box in the navigation system for each test (a new epoch each time), and
// empty again after it.
class NavMeshOnFloor : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		const Testing::FloorWithBox floor;
		s_Mesh = std::make_unique<Testing::TestNavMesh>(floor.Vertices, floor.Triangles);
	}
	static void TearDownTestSuite() { s_Mesh.reset(); }

	void SetUp() override
	{
		ASSERT_TRUE(s_Mesh->Mesh());
		InstallMesh();
	}
	void TearDown() override
	{
		NavMeshSystem::SetNavMeshForTesting(nullptr, nullptr);
		EXPECT_EQ(NavMeshSystem::GetCrowdForTesting(), nullptr);
	}
	static void InstallMesh() { NavMeshSystem::SetNavMeshForTesting(s_Mesh->Mesh(), s_Mesh->Query()); }

	static inline std::unique_ptr<Testing::TestNavMesh> s_Mesh;
};

inline float Horizontal(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

}
