// The worlds, and the generation-checked slots that every id names.
#include "Physics/Box2DPhysics2DInternal.h"

#include <algorithm>

namespace Zelvane::Box2DInternal {

namespace {

	// These apply to each sub-step: four sub-steps make 32 velocity iterations a step.
	constexpr int VelocityIterations = 8;
	constexpr int PositionIterations = 3;

}

uint32_t Box2DBackend::CreateWorld(glm::vec2 gravity)
{
	size_t index = 0;
	while (index < m_Worlds.size() && m_Worlds[index].World)
		++index;
	// The index plus one must fit in the low 16 bits of the id.
	if (index >= 0xFFFF)
		return 0;
	if (index == m_Worlds.size())
		m_Worlds.emplace_back();
	WorldSlot& slot = m_Worlds[index];
	slot.Generation = uint16_t(slot.Generation + 1 == 0 ? 1 : slot.Generation + 1);
	slot.World = std::make_unique<b2World>(ToB2(gravity));
	slot.Events = std::make_unique<WorldEvents>();
	// The listener keeps a reference to the events, and the world a pointer to the listener. All
	// three live on the heap, so growth of m_Worlds moves the slot but not them.
	slot.Listener = std::make_unique<WorldListener>(*this, *slot.Events);
	slot.World->SetContactListener(slot.Listener.get());
	slot.World->SetDestructionListener(slot.Listener.get());
	// Forces act over every sub-step of a step; they are cleared after the last.
	slot.World->SetAutoClearForces(false);
	// Slot 0 at generation 2 gives 0x00020001. The low half is at least 1, so no id is 0, the
	// failure value.
	return (uint32_t(slot.Generation) << 16) | uint32_t(index + 1);
}

void Box2DBackend::DestroyWorld(uint32_t world)
{
	WorldSlot* slot = FindWorld(world);
	if (!slot || slot->World->IsLocked())
		return;
	const uint16_t index = uint16_t((world & 0xFFFF) - 1);
	// Frees every body, shape and joint slot of this world, which makes their ids stale before the
	// Box2D objects behind them go.
	for (uint32_t i = 0; i < m_Objects.size(); ++i)
	{
		if (m_Objects[i].Kind != ObjectKind::Free && m_Objects[i].World == index)
			FreeObject(i);
	}
	// The world frees its bodies without calling the listeners.
	slot->World->SetContactListener(nullptr);
	slot->World->SetDestructionListener(nullptr);
	// The slot stays in m_Worlds with its generation for CreateWorld to reuse. The listener goes
	// before the events it refers to.
	slot->World.reset();
	slot->Listener.reset();
	slot->Events.reset();
}

glm::vec2 Box2DBackend::GetGravity(uint32_t world) const
{
	const WorldSlot* slot = FindWorld(world);
	return slot ? ToGlm(slot->World->GetGravity()) : glm::vec2(0.0f);
}

void Box2DBackend::SetGravity(uint32_t world, glm::vec2 gravity)
{
	if (WorldSlot* slot = FindWorld(world))
		slot->World->SetGravity(ToB2(gravity));
}

void Box2DBackend::Step(uint32_t world, float dt, int subSteps)
{
	WorldSlot* slot = FindWorld(world);
	if (!slot || slot->World->IsLocked())
		return;
	// Zero or negative counts run as one sub-step. With dt 0.02 and 4 sub-steps, h is 0.005.
	subSteps = std::max(subSteps, 1);
	const float h = dt / float(subSteps);
	for (int i = 0; i < subSteps; ++i)
		slot->World->Step(h, VelocityIterations, PositionIterations);
	slot->World->ClearForces();
	slot->Events->Resolve();
}

std::pair<uint32_t, uint64_t> Box2DBackend::AllocateObject(ObjectKind kind, uint16_t world)
{
	uint32_t index;
	if (!m_FreeObjects.empty())
	{
		index = m_FreeObjects.back();
		m_FreeObjects.pop_back();
	}
	else
	{
		index = uint32_t(m_Objects.size());
		m_Objects.emplace_back();
	}
	ObjectSlot& slot = m_Objects[index];
	slot.Kind = kind;
	slot.World = world;
	// Index 4 at generation 1 gives 0x0000000100000005. Adding one to the index keeps 0 free to
	// mean no object.
	return { index, (uint64_t(slot.Generation) << 32) | uint64_t(index + 1) };
}

void Box2DBackend::FreeObject(uint32_t index)
{
	ObjectSlot& slot = m_Objects[index];
	slot.Kind = ObjectKind::Free;
	slot.Body = nullptr;
	slot.Joint = nullptr;
	slot.Shape.reset();
	slot.UserData = 0;
	// Ids already handed out stop matching in Find, even after the index is reused.
	if (++slot.Generation == 0)
		slot.Generation = 1;
	m_FreeObjects.push_back(index);
}

}

namespace Zelvane {

Physics2DBackend& Box2DPhysics2D()
{
	// Built on the first call and shared by all callers.
	static Box2DInternal::Box2DBackend backend;
	return backend;
}

}
