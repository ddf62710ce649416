// Begin and end events: gathered from the contact listener, resolved to one per pair a step.
#include "Physics/Box2DPhysics2DInternal.h"

#include <algorithm>

namespace Zelvane::Box2DInternal {

namespace {

	// Returns the pair's touch count after the change.
	int CountTouch(ShapeRecord& owner, uint64_t other, int delta)
	{
		// The search is linear and lookups go by id, so the order of entries carries no meaning
		// and the removal below may reorder them.
		auto entry = std::find_if(owner.Touching.begin(), owner.Touching.end(), [&](const auto& e) { return e.first == other; });
		if (entry == owner.Touching.end())
		{
			if (delta < 0)
				return 0;
			owner.Touching.emplace_back(other, delta);
			return delta;
		}
		entry->second += delta;
		// Copied out first because the entry may be overwritten by the last one and popped below,
		// while the caller still needs this pair's count.
		const int count = entry->second;
		if (count <= 0)
		{
			*entry = owner.Touching.back();
			owner.Touching.pop_back();
		}
		return count;
	}

}

void WorldEvents::Resolve()
{
	SensorBegin.clear();
	SensorEnd.clear();
	ContactBegin.clear();
	ContactEnd.clear();
	Net.clear();
	// Puts all changes of one pair side by side, oldest first, so that the scan below needs to
	// compare only the ends of each run.
	std::sort(Changes.begin(), Changes.end(), [](const TouchChange& x, const TouchChange& y) {
		return std::tuple(x.Pair(), x.Order) < std::tuple(y.Pair(), y.Order);
	});
	for (size_t first = 0; first < Changes.size();)
	{
		size_t last = first;
		while (last + 1 < Changes.size() && Changes[last + 1].Pair() == Changes[first].Pair())
			++last;
		// Touching before the step when the first change ended it; after, when the last began it.
		if (Changes[first].Begin == Changes[last].Begin)
		{
			// Begin, end, begin leaves one begin event; begin then end, or end then begin, leaves
			// none because the state is what it was before.
			TouchChange net = Changes[last];
			net.Order = Changes[first].Order;
			Net.push_back(net);
		}
		first = last + 1;
	}
	// Grouping by pair lost the order in time. Order values are unique within a batch, being the
	// size of Changes at each Record, so this restores one definite order.
	std::sort(Net.begin(), Net.end(), [](const TouchChange& x, const TouchChange& y) { return x.Order < y.Order; });
	for (const TouchChange& change : Net)
	{
		auto& events = change.Sensor ? (change.Begin ? SensorBegin : SensorEnd) : (change.Begin ? ContactBegin : ContactEnd);
		events.push_back({ change.ShapeA, change.ShapeB });
	}
	Changes.clear();
}

void WorldListener::Record(b2Contact* contact, int delta)
{
	b2Fixture* fixtureA = contact->GetFixtureA();
	b2Fixture* fixtureB = contact->GetFixtureB();
	const bool sensorA = fixtureA->IsSensor(), sensorB = fixtureB->IsSensor();
	if (sensorA && sensorB)
		return;
	ShapeRecord* a = RecordOf(fixtureA);
	ShapeRecord* b = RecordOf(fixtureB);
	if (a->IsCompound() || b->IsCompound())
	{
		// The count lives on the compound shape, or on the lower id when both are compound. The
		// choice must not depend on which is A, or a begin and its end could be counted on
		// different records.
		ShapeRecord* owner = !b->IsCompound() || (a->IsCompound() && a->Id < b->Id) ? a : b;
		// Counting comes before the Silent test so that counts stay right while events are held
		// back. For a capsule landing on a box, a second fixture pair raises the count from 1 to 2
		// and reports nothing.
		const int count = CountTouch(*owner, owner == a ? b->Id : a->Id, delta);
		// Only the first fixture pair to touch and the last to part count.
		if ((delta > 0 && count != 1) || (delta < 0 && count != 0))
			return;
	}
	if (Silent)
		return;
	if (sensorA || sensorB)
		m_Events.Record(sensorA ? a->Id : b->Id, sensorA ? b->Id : a->Id, true, delta > 0);
	else
		m_Events.Record(a->Id, b->Id, false, delta > 0);
}

void WorldListener::SayGoodbye(b2Joint* joint)
{
	// Box2D calls this when a joint dies along with one of its bodies. The pointer holds the id
	// that CreateJoint stored, so the slot is freed and the id goes stale.
	m_Owner.ForgetJoint(uint64_t(joint->GetUserData().pointer));
}

Physics2DEvents Box2DBackend::GetEvents(uint32_t world) const
{
	const WorldSlot* slot = FindWorld(world);
	if (!slot)
		return {};
	const WorldEvents& events = *slot->Events;
	return { events.SensorBegin, events.SensorEnd, events.ContactBegin, events.ContactEnd };
}

}
