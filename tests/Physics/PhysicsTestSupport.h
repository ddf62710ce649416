#pragma once

#include "Physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Zelvane {

constexpr float Step60 = 1.0f / 60.0f;
const glm::quat Identity(1.0f, 0.0f, 0.0f, 0.0f);

// A world with the scenes' gravity, shut down with the fixture.
class PhysicsWorldTest : public testing::Test
{
protected:
	void TearDown() override { World->Shutdown(); }

	int32_t Box(uint32_t type, glm::vec3 half, glm::vec3 position, uint64_t userData = 0, BodyMaterial3D material = {})
	{
		const int32_t body = World->CreateBoxBody(type, half, glm::vec3(0.0f), position, Identity, material);
		World->SetBodyUserData(body, userData);
		return body;
	}
	// A static floor whose top is at y = 0.
	int32_t Floor(uint64_t userData = 0) { return Box(BodyType3D::Static, glm::vec3(50.0f, 0.5f, 50.0f), glm::vec3(0.0f, -0.5f, 0.0f), userData); }

	void Steps(int count)
	{
		for (int i = 0; i < count; ++i)
			World->Step(Step60);
	}
	std::vector<ContactEvent> Events()
	{
		std::vector<ContactEvent> events;
		World->TakeContactEvents(events);
		return events;
	}
	glm::vec3 Position(int32_t body)
	{
		glm::vec3 position(0.0f);
		glm::quat rotation = Identity;
		World->GetBodyTransform(body, position, rotation);
		return position;
	}
	// Where a ray straight down from high above (x, z) meets something; -1e9 when nothing.
	float HeightAt(float x, float z)
	{
		RaycastHit hit;
		return World->Raycast(glm::vec3(x, 100.0f, z), glm::vec3(0, -1, 0), 200.0f, hit, {}) ? hit.Point.y : -1e9f;
	}

	std::unique_ptr<PhysicsWorld> World = PhysicsWorld::Init(glm::vec3(0.0f, -9.81f, 0.0f));
};

}
