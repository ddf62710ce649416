/*
 * Lets tests build entities, start the 2D world and step it without the full runtime. Entities
 * made before Start get their bodies from it, and BodyOf then reads the id stored in the
 * component.
 */
#pragma once

#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneSystems/ScenePhysics.h"
#include "SceneSystems/ScenePhysics2D.h"
#include "Physics/Physics2D.h"
#include "Physics/PhysicsComponents2D.h"

#include <gtest/gtest.h>

#include <string>

namespace Zelvane::Testing {

constexpr float FixedStep = 0.016666668f;

// A scene set up as the runtime start leaves it; the 2D start is left to the test.
class Physics2DScene : public testing::Test
{
protected:
	void TearDown() override
	{
		// A reference into the scene's state, so clearing it below leaves no dead id behind.
		uint32_t& world = ScenePhysics::State(*scene).World2D;
		Physics2D::DestroyWorld(world);
		world = 0;
		scene->IsRunning = false;
	}

	void Start()
	{
		scene->IsRunning = true;
		ScenePhysics2D::OnPhysics2DStart(*scene);
		// A failed ASSERT returns from Start only; the calling test carries on.
		ASSERT_NE(ScenePhysics2D::GetWorld(*scene), 0u);
	}

	// A negative type adds no rigid body; 0 is static, 1 dynamic and 2 kinematic.
	Entity Make(const std::string& name, glm::vec2 position, RigidbodyType type = -1)
	{
		Entity entity = scene->CreateEntity(name);
		entity.GetComponent<TransformComponent>().Translation = glm::vec3(position, 0.0f);
		if (type >= 0)
			entity.AddComponent<Rigidbody2DComponent>().Type = type;
		return entity;
	}

	uint64_t BodyOf(const Entity& entity) { return entity.GetComponent<Rigidbody2DComponent>().RuntimeBody; }

	void Steps(int count)
	{
		for (int i = 0; i < count; ++i)
			ScenePhysics2D::DoPhysics(*scene, FixedStep);
	}

	Ref<Scene> scene = Ref<Scene>::Create();
	Physics2DBackend& physics = Physics2D::Get();
};

}
