// Which bodies may collide, and the enter and exit events of the pairs that touch.
#include "Physics/BulletPhysicsWorldInternal.h"

namespace Zelvane {

bool ObjectLayersCollide(uint16_t a, uint16_t b)
{
	// A proxy with no group bit gets layer 32 from LayerOf, and this check turns it away.
	if (a > PhysicsLayers::Moving || b > PhysicsLayers::Moving)
		return false;
	return a == PhysicsLayers::Moving || b == PhysicsLayers::Moving;
}

}

namespace Zelvane::BulletInternal {

namespace {

	// A manifold point this close counts as touching; Bullet keeps points up to 2 cm apart.
	constexpr float TouchDistance = 1e-3f;

}

// Bullet asks this for each candidate pair before it makes a manifold, so a refused pair has
// neither a collision response nor contact events. Two sensors are refused as well.
bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const
{
	if (!ObjectLayersCollide(LayerOf(a), LayerOf(b)))
		return false;
	const auto* objectA = static_cast<const btCollisionObject*>(a->m_clientObject);
	const auto* objectB = static_cast<const btCollisionObject*>(b->m_clientObject);
	// Kinematic bodies meet only bodies that move by forces.
	if (!objectA->hasContactResponse() && !objectB->hasContactResponse())
		return false;
	if (objectA->isStaticOrKinematicObject() && objectB->isStaticOrKinematicObject())
		return false;
	if (JoinedPairs.empty())
		return true;
	// The key is built from the same sub-group numbers that CreateJoint inserts, and PairKey sorts
	// them, so the order of the proxies does not matter.
	return !JoinedPairs.contains(PairKey(uint32_t(objectA->getUserIndex2()), uint32_t(objectB->getUserIndex2())));
}

// The swap hands over the events without copying and keeps the caller's old buffer for reuse.
// Whatever the caller had in it is dropped.
void BulletPhysicsWorld::TakeContactEvents(std::vector<ContactEvent>& events)
{
	if (&events != &m_Events)
		events.swap(m_Events);
	m_Events.clear();
}

void BulletPhysicsWorld::TrackContacts()
{
	// Each step has its own stamp. A pair touching in steps 5 to 7 enters at 5 and ends with stamp
	// 7; step 8 finds 7 instead of 8 and reports the exit.
	++m_Stamp;
	const int count = m_Dispatcher.getNumManifolds();
	for (int i = 0; i < count; ++i)
	{
		const btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(i);
		bool touching = false;
		for (int p = 0; p < manifold->getNumContacts() && !touching; ++p)
			touching = manifold->getContactPoint(p).getDistance() <= TouchDistance;
		if (!touching)
			continue;
		const btCollisionObject* a = manifold->getBody0();
		const btCollisionObject* b = manifold->getBody1();
		const uint64_t key = PairKey(uint32_t(a->getUserIndex()), uint32_t(b->getUserIndex()));
		// Several manifolds of one body pair share this key, so only the first of them creates the
		// entry and the enter event.
		auto [entry, inserted] = m_Pairs.try_emplace(key);
		entry->second.Stamp = m_Stamp;
		if (!inserted)
			continue;
		// Copied now because either body may be destroyed before the exit, which is then reported
		// from the entry alone.
		entry->second.UserDataA = RecordOf(a)->UserData;
		entry->second.UserDataB = RecordOf(b)->UserData;
		entry->second.IsTrigger = !a->hasContactResponse() || !b->hasContactResponse();
		m_Events.push_back({ entry->second.UserDataA, entry->second.UserDataB, entry->second.IsTrigger, true });
	}
	for (auto entry = m_Pairs.begin(); entry != m_Pairs.end();)
	{
		if (entry->second.Stamp == m_Stamp)
		{
			++entry;
			continue;
		}
		m_Events.push_back({ entry->second.UserDataA, entry->second.UserDataB, entry->second.IsTrigger, false });
		entry = m_Pairs.erase(entry);
	}
}

}
