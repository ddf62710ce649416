/*
 * Provides recording doubles for the 2D physics backend and for a 3D physics world, so tests can
 * see which bodies, characters and worlds a scene releases. The 2D recorder installs itself as the
 * global backend for as long as it lives. The 3D one is handed over to a scene, so it writes its
 * calls into a separate struct that the test keeps.
 */
#pragma once

#include "Core/Log.h"
#include "support/LogCapture.h"
#include "Physics/Physics2D.h"
#include "Physics/PhysicsWorld.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Zelvane::Testing {

// Records what the scene asks of the 2D worlds; the bodies listed in Valid exist.
class RecordingPhysics2D : public Physics2DBackend
{
public:
	RecordingPhysics2D() { Physics2D::SetBackend(this); }
	// Resets to null, not to an earlier backend, so two recorders must not overlap.
	~RecordingPhysics2D() override { Physics2D::SetBackend(nullptr); }

	bool IsBodyValid(uint64_t body) const override { return std::find(Valid.begin(), Valid.end(), body) != Valid.end(); }
	void DestroyBody(uint64_t body) override { DestroyedBodies.push_back(body); }
	void DestroyWorld(uint32_t world) override { DestroyedWorlds.push_back(world); }

	std::vector<uint64_t> Valid;
	std::vector<uint64_t> DestroyedBodies;
	std::vector<uint32_t> DestroyedWorlds;
};

// Must outlive the recorder that refers to it.
struct PhysicsWorldCalls
{
	std::vector<int32_t> DestroyedBodies;
	std::vector<int32_t> DisabledCharacters;
	int Shutdowns = 0;
};

class RecordingPhysicsWorld : public PhysicsWorld
{
public:
	explicit RecordingPhysicsWorld(PhysicsWorldCalls& calls) : m_Calls(calls) {}
	void Shutdown() override { ++m_Calls.Shutdowns; }
	void DestroyBody(int32_t body) override { m_Calls.DestroyedBodies.push_back(body); }
	void SetCharacterEnabled(int32_t character, bool enabled) override
	{
		if (!enabled)
			m_Calls.DisabledCharacters.push_back(character);
	}

private:
	PhysicsWorldCalls& m_Calls;
};

}
