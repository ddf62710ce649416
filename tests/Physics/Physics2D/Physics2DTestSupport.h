#pragma once

#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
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
		Physics2D::DestroyWorld(scene->PhysicsWorld2D);
		scene->PhysicsWorld2D = 0;
		scene->IsRunning = false;
	}

	void Start()
	{
		scene->IsRunning = true;
		scene->OnPhysics2DStart();
		ASSERT_NE(scene->PhysicsWorld2D, 0u);
	}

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
			scene->DoPhysics(FixedStep);
	}

	Ref<Scene> scene = Ref<Scene>::Create();
	Physics2DBackend& physics = Physics2D::Get();
};

}
