/*
 * Checks the entity registry and its component pools by their results alone: ids, visiting order,
 * stored values and signals. Each test builds its own registry, so indices count up from 0 and
 * exact ids can be written down. The tests move from id recycling to views, then to callbacks that
 * change the pools under a running walk, and end with a random run against a plain model and a
 * cursor look-up. Pool order runs through all of it: components are stored in the order they are
 * added, removal fills the gap with the last one, and views walk backwards.
 */
#include "Scene/Registry/ComponentLookup.h"
#include "Scene/Registry/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace Zelvane;

namespace {
	struct Position { float X = 0.0f; };
	struct Velocity { float X = 0.0f; };
	struct Health { int Value = 0; };
	struct Unused { int Value = 0; };

	// Flattens the range-for order of a view into a vector, so that it can be compared with a
	// literal list or with what Each reports.
	std::vector<EntityId> Visit(const auto& view)
	{
		std::vector<EntityId> order;
		for (EntityId entity : view)
			order.push_back(entity);
		return order;
	}
}

TEST(Registry, IdLayoutAndNull)
{
	// The index fills the low 20 bits and the version the 12 above them: version 3 with index 5
	// gives 0x300005.
	EXPECT_EQ(MakeEntityId(5, 3), (3u << 20) | 5u);
	// Both halves use their full width here (the id is 0x123ABCDE), so a shift or mask that is one
	// bit off shows up.
	EXPECT_EQ(EntityIndex(MakeEntityId(0xABCDE, 0x123)), 0xABCDEu);
	EXPECT_EQ(EntityVersion(MakeEntityId(0xABCDE, 0x123)), 0x123u);
	EXPECT_EQ(NullEntity, 0xFFFFFu);
	EXPECT_TRUE(IsNullEntity(0xFFFFFFFFu)); // null whatever the version
	EXPECT_FALSE(IsNullEntity(0));

	EntityRegistry registry;
	EXPECT_EQ(registry.Create(), 0u);
	EXPECT_EQ(registry.Create(), 1u);
	EXPECT_FALSE(registry.Valid(NullEntity));
}

TEST(Registry, FreedIdsComeBackLastInFirstOutWithTheVersionRaised)
{
	EntityRegistry registry;
	const EntityId a = registry.Create(), b = registry.Create(), c = registry.Create();
	// The order of these two calls decides the reuse below: a goes onto the free list first, so c
	// lies on top of it.
	registry.Destroy(a);
	registry.Destroy(c);
	EXPECT_FALSE(registry.Valid(a));
	EXPECT_TRUE(registry.Valid(b));
	// Takes an index, not an id. The version goes up at the destroy already, not when the index is
	// handed out again, and this is what makes the old id invalid at once.
	EXPECT_EQ(registry.CurrentVersion(0), 1u);

	EXPECT_EQ(registry.Create(), MakeEntityId(2, 1)); // c was freed last
	EXPECT_EQ(registry.Create(), MakeEntityId(0, 1));
	EXPECT_EQ(registry.Create(), MakeEntityId(3, 0)); // then new indices
	EXPECT_FALSE(registry.Valid(c));                  // the stale version stays dead
	registry.Destroy(c);                              // and destroying it does nothing
	EXPECT_TRUE(registry.Valid(MakeEntityId(2, 1)));
	// Three created, two destroyed, three created again: 4 alive. Had the stale destroy of c
	// counted, this would be 3.
	EXPECT_EQ(registry.AliveCount(), 4u);

	// The 12-bit version wraps around.
	EntityId id = registry.Create();
	// Indices 0 to 3 are in use, so the new entity has index 4. Each round frees and reuses that
	// same index, which raises its version by one, and 4096 rounds bring 12 bits back to 0.
	for (int i = 0; i < 4096; ++i)
	{
		registry.Destroy(id);
		id = registry.Create();
	}
	EXPECT_EQ(EntityIndex(id), 4u);
	EXPECT_EQ(EntityVersion(id), 0u);
}

// The all-ones index is the null id, so the registry stops one short of it.
TEST(Registry, RunsOutBeforeTheNullIndex)
{
	EntityRegistry registry;
	EntityId last = NullEntity;
	// Uses up each index from 0 to EntityIndexMask - 1.
	for (uint32_t i = 0; i < EntityIndexMask; ++i)
		last = registry.Create();
	EXPECT_EQ(EntityIndex(last), EntityIndexMask - 1);
	// A full registry answers with the null id, so callers of Create can test for it. One destroy
	// makes room again, at the freed index with version 1.
	EXPECT_EQ(registry.Create(), NullEntity);
	registry.Destroy(last);
	EXPECT_EQ(registry.Create(), MakeEntityId(EntityIndexMask - 1, 1));
}

TEST(Registry, ViewsWalkTheSmallestPoolFromLastToFirst)
{
	EntityRegistry registry;
	std::vector<EntityId> e;
	for (int i = 0; i < 5; ++i)
	{
		e.push_back(registry.Create());
		registry.Emplace<Position>(e.back(), float(i));
	}
	// Stored in the order e[3], e[1], so a backward walk of this pool gives e[1] and then e[3],
	// the reverse of the order in the Position pool.
	registry.Emplace<Velocity>(e[3]);
	registry.Emplace<Velocity>(e[1]);

	EXPECT_EQ(Visit(registry.ViewOf<Position>()), (std::vector<EntityId>{ e[4], e[3], e[2], e[1], e[0] }));
	// Driven by the Velocity pool, whatever order the types are named in.
	EXPECT_EQ(Visit(registry.ViewOf<Position, Velocity>()), (std::vector<EntityId>{ e[1], e[3] }));
	EXPECT_EQ(Visit(registry.ViewOf<Velocity, Position>()), (std::vector<EntityId>{ e[1], e[3] }));

	// Removal moves the last element into the gap.
	registry.Remove<Position>(e[0]);
	// The pool held e0 e1 e2 e3 e4. Removing e0 puts e4 into slot 0, giving e4 e1 e2 e3, which is
	// read from the back.
	EXPECT_EQ(Visit(registry.ViewOf<Position>()), (std::vector<EntityId>{ e[3], e[2], e[1], e[4] }));

	std::vector<float> seen;
	registry.ViewOf<Position, Velocity>().Each([&](EntityId entity, Position& p, Velocity&) { seen.push_back(p.X); });
	EXPECT_EQ(seen, (std::vector<float>{ 1.0f, 3.0f }));

	// Removing the current entity's component while iterating visits every other one once.
	std::vector<EntityId> visited;
	// The backward walk is what allows this: the element moved into the gap is either the current
	// one itself or one that was already visited, so nothing still waiting changes its slot.
	registry.ViewOf<Position>().Each([&](EntityId entity, Position&) {
		visited.push_back(entity);
		registry.Remove<Position>(entity);
	});
	EXPECT_EQ(visited.size(), 4u);
	// An emptied pool stays in the registry; GetPool returns null only for a type that was never
	// stored.
	EXPECT_EQ(registry.GetPool<Position>()->Size(), 0u);
}

// Long views mix runs where the pools agree position by position with runs where they do not;
// both must give the iterator's order, also while the callback removes the current components.
TEST(Registry, EachMatchesTheIteratorOverLongPools)
{
	EntityRegistry registry;
	std::vector<EntityId> entities;
	for (int i = 0; i < 2000; ++i)
	{
		const EntityId entity = registry.Create();
		entities.push_back(entity);
		registry.Emplace<Position>(entity, float(i));
		// Up to entity 900 both pools hold the same entity in the same slot. After that they drift
		// apart: entity 903 has slot 903 in the Position pool but slot 901 in the Velocity pool.
		if (i < 900 || i % 3 == 0)
			registry.Emplace<Velocity>(entity);
	}
	// Breaks up the matching run in its middle: each removal pulls the last Velocity entry into
	// the gap, so entity 1998 lands in slot 100, where the Position pool has entity 100.
	for (int i = 100; i < 130; ++i)
		registry.Remove<Velocity>(entities[i]);

	const std::vector<EntityId> expected = Visit(registry.ViewOf<Position, Velocity>());
	std::vector<EntityId> each;
	registry.ViewOf<Position, Velocity>().Each([&](EntityId entity, Position&, Velocity&) { each.push_back(entity); });
	EXPECT_EQ(each, expected);
	// 870 of the first 900 are left, and 367 multiples of three lie between 900 and 1999: 1237 in
	// all. The added 2 rounds the division up.
	EXPECT_EQ(expected.size(), 900u - 30u + (1100u + 2u) / 3u);

	std::vector<EntityId> removing;
	registry.ViewOf<Position, Velocity>().Each([&](EntityId entity, Position& p, Velocity&) {
		removing.push_back(entity);
		// Each Position was given its entity's index as value, so a mismatch means the callback
		// got the component of some other entity.
		EXPECT_EQ(p.X, float(EntityIndex(entity)));
		registry.Remove<Velocity>(entity);
	});
	// Sorted copies are compared, so this part checks that no entity is missed or visited twice.
	std::sort(removing.begin(), removing.end());
	std::vector<EntityId> sorted = expected;
	std::sort(sorted.begin(), sorted.end());
	EXPECT_EQ(removing, sorted);
	EXPECT_EQ(registry.GetPool<Velocity>()->Size(), 0u);
}

TEST(Registry, EachGoesOnCorrectlyWhenACallbackAddsAndRemovesKeepingThePoolSizes)
{
	// Both changes leave the pools at the size they had, so comparing sizes cannot tell the walk
	// that something happened.
	const struct
	{
		const char* Name;
		// Called at the first visit; returns the entities that no longer hold both components.
		std::function<std::vector<EntityId>(EntityRegistry&, const std::vector<EntityId>&)> Change;
	} cases[] = {
		{ "the storage moves", [](EntityRegistry& registry, const std::vector<EntityId>&) {
			 // The pool grows from 100 to 1100 entries and shrinks back to 100. The first 100
			 // slots keep their entities, but the array behind them may have been reallocated, so
			 // addresses taken before the change may be stale.
			 std::vector<EntityId> added;
			 for (int i = 0; i < 1000; ++i)
				 registry.Emplace<Position>(added.emplace_back(registry.Create()), -1.0f);
			 for (EntityId entity : added)
				 registry.Remove<Position>(entity);
			 return std::vector<EntityId>{}; } },
		{ "a newcomer takes the place of an entity not yet visited", [](EntityRegistry& registry, const std::vector<EntityId>& entities) {
			 // The newcomer is appended in slot 100 and then moved to slot 0 by the removal, while
			 // slot 0 of the Velocity pool still belongs to entities.front(). Neither of the two
			 // holds both components, so 99 visits are expected.
			 registry.Emplace<Position>(registry.Create(), -1.0f);
			 registry.Remove<Position>(entities.front());
			 return std::vector<EntityId>{ entities.front() }; } },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		EntityRegistry registry;
		std::vector<EntityId> entities;
		for (int i = 0; i < 100; ++i)
		{
			const EntityId entity = entities.emplace_back(registry.Create());
			registry.Emplace<Position>(entity, float(i));
			registry.Emplace<Velocity>(entity, float(i));
		}
		std::vector<EntityId> gone, visited;
		registry.ViewOf<Position, Velocity>().Each([&](EntityId entity, Position& p, Velocity& v) {
			visited.push_back(entity);
			EXPECT_EQ(p.X, float(EntityIndex(entity)));
			EXPECT_EQ(v.X, float(EntityIndex(entity)));
			if (visited.size() == 1) // last: the change may move what p and v refer to
				gone = c.Change(registry, entities);
		});
		std::vector<EntityId> expected;
		for (EntityId entity : entities)
			if (std::find(gone.begin(), gone.end(), entity) == gone.end())
				expected.push_back(entity);
		// Only the visits need sorting: the entities were created with rising ids, so the expected
		// list is in order already.
		std::sort(visited.begin(), visited.end());
		EXPECT_EQ(visited, expected);
	}
}

TEST(Registry, PoolsAreCreatedOnFirstStoreAndDestroyWalksTheNewestFirst)
{
	EntityRegistry registry;
	const EntityId entity = registry.Create();
	// Has, TryGet and ViewOf must cope with a type that has no pool, and none of them may create
	// one, as the count of 0 below shows.
	EXPECT_FALSE(registry.Has<Unused>(entity));
	EXPECT_EQ(registry.TryGet<Unused>(entity), nullptr);
	EXPECT_EQ(Visit(registry.ViewOf<Unused>()).size(), 0u);
	EXPECT_EQ(registry.GetPool<Unused>(), nullptr);
	EXPECT_EQ(registry.PoolCount(), 0u);

	registry.Emplace<Health>(entity);
	registry.Emplace<Position>(entity);
	registry.Emplace<Velocity>(entity);
	ASSERT_EQ(registry.PoolCount(), 3u);
	// A pool's position is the order of the first store: Health 0, Position 1, Velocity 2. Destroy
	// goes from 2 down to 0.
	EXPECT_EQ(registry.PoolAt(0)->GetTypeIndex(), ComponentTypeIndex<Health>());
	EXPECT_EQ(registry.PoolAt(2)->GetTypeIndex(), ComponentTypeIndex<Velocity>());

	std::vector<std::string> removed;
	// Connected in an order that matches neither the pools nor their reverse, so the result can
	// come only from the walk over the pools.
	registry.OnDestroy<Position>().Connect([&](EntityRegistry&, EntityId) { removed.push_back("Position"); });
	registry.OnDestroy<Health>().Connect([&](EntityRegistry&, EntityId) { removed.push_back("Health"); });
	registry.OnDestroy<Velocity>().Connect([&](EntityRegistry&, EntityId) { removed.push_back("Velocity"); });
	registry.Destroy(entity);
	EXPECT_EQ(removed, (std::vector<std::string>{ "Velocity", "Position", "Health" }));
}

TEST(Registry, SignalsSeeTheComponentAndCanBeDisconnected)
{
	EntityRegistry registry;
	const EntityId entity = registry.Create();
	std::vector<std::string> log;
	// The listeners read the component back through the registry. This works because construct and
	// update are raised after the value is written and destroy is raised before it is taken away.
	registry.OnConstruct<Health>().Connect([&](EntityRegistry& r, EntityId e) { log.push_back("construct " + std::to_string(r.Get<Health>(e).Value)); });
	registry.OnUpdate<Health>().Connect([&](EntityRegistry& r, EntityId e) { log.push_back("update " + std::to_string(r.Get<Health>(e).Value)); });
	const size_t token = registry.OnDestroy<Health>().Connect([&](EntityRegistry& r, EntityId e) { log.push_back("destroy " + std::to_string(r.Get<Health>(e).Value)); });

	registry.Emplace<Health>(entity, 7);
	registry.Replace<Health>(entity, Health{ 8 });
	registry.EmplaceOrReplace<Health>(entity, Health{ 9 });
	EXPECT_TRUE(registry.Remove<Health>(entity));
	// Nothing is left to remove: the call returns false and raises no signal, so the log has a
	// single destroy entry.
	EXPECT_FALSE(registry.Remove<Health>(entity));
	registry.EmplaceOrReplace<Health>(entity, Health{ 10 });
	registry.OnDestroy<Health>().Disconnect(token);
	registry.Remove<Health>(entity);
	EXPECT_EQ(log, (std::vector<std::string>{ "construct 7", "update 8", "update 9", "destroy 9", "construct 10" }));
}

// Random creates, destroys, adds and removes checked against a plain model.
TEST(Registry, StressAgainstAModel)
{
	EntityRegistry registry;
	struct Model { std::optional<int> Health; std::optional<float> Position; };
	std::map<EntityId, Model> model;
	std::vector<uint32_t> freed; // model of the LIFO free list: index and next version
	// Reading an index that was never used inserts 0, which is also the version of a brand new
	// entity.
	std::map<uint32_t, uint32_t> versions;
	// The fixed seed makes a failing step come back on every run.
	std::mt19937 random(1234);

	auto pick = [&]() {
		// Needs a model with at least one entity, as the modulo would otherwise divide by zero.
		// The first branch of the loop sees to that by creating whenever the model is empty.
		auto it = model.begin();
		std::advance(it, random() % model.size());
		return it->first;
	};
	for (int step = 0; step < 20000; ++step)
	{
		const unsigned op = random() % 6;
		if (op == 0 || model.empty())
		{
			const EntityId entity = registry.Create();
			const uint32_t index = EntityIndex(entity);
			if (!freed.empty())
			{
				ASSERT_EQ(index, freed.back());
				freed.pop_back();
			}
			ASSERT_EQ(EntityVersion(entity), versions[index]);
			model[entity] = {};
		}
		else if (op == 1)
		{
			const EntityId entity = pick();
			registry.Destroy(entity);
			model.erase(entity);
			freed.push_back(EntityIndex(entity));
			// Wraps like the registry does: after version 4095 comes 0.
			versions[EntityIndex(entity)] = (EntityVersion(entity) + 1) & EntityVersionMask;
		}
		else if (op == 2)
		{
			const EntityId entity = pick();
			const int value = int(random() % 1000);
			registry.EmplaceOrReplace<Health>(entity, Health{ value });
			model[entity].Health = value;
		}
		else if (op == 3)
		{
			const EntityId entity = pick();
			const float value = float(random() % 1000);
			registry.EmplaceOrReplace<Position>(entity, Position{ value });
			model[entity].Position = value;
		}
		else if (op == 4)
		{
			const EntityId entity = pick();
			// Remove must report whether there was something to remove, so the model is asked
			// before its value is reset.
			ASSERT_EQ(registry.Remove<Health>(entity), model[entity].Health.has_value());
			model[entity].Health.reset();
		}
		else
		{
			const EntityId entity = pick();
			registry.Remove<Position>(entity);
			model[entity].Position.reset();
		}
	}

	size_t both = 0;
	for (const auto& [entity, expected] : model)
	{
		ASSERT_TRUE(registry.Valid(entity));
		ASSERT_EQ(registry.Has<Health>(entity), expected.Health.has_value());
		ASSERT_EQ(registry.Has<Position>(entity), expected.Position.has_value());
		if (expected.Health)
		{
			EXPECT_EQ(registry.Get<Health>(entity).Value, *expected.Health);
		}
		if (expected.Position)
		{
			EXPECT_EQ(registry.Get<Position>(entity).X, *expected.Position);
		}
		both += expected.Health && expected.Position;
	}
	EXPECT_EQ(registry.AliveCount(), model.size());
	size_t viewed = 0;
	// The values are checked per visit, and at() throws for an id the model does not know.
	// Entities the view leaves out are caught only by the count afterwards.
	registry.ViewOf<Health, Position>().Each([&](EntityId entity, Health& h, Position& p) {
		++viewed;
		EXPECT_EQ(h.Value, *model.at(entity).Health);
		EXPECT_EQ(p.X, *model.at(entity).Position);
	});
	EXPECT_EQ(viewed, both);
}

// The cursor only saves the sparse look-up: out of order, after a removal moved a component, for
// an entity without the component and for a stale id it finds what TryGet finds.
TEST(ComponentLookup, TryGetNextFindsWhatTryGetFinds)
{
	EntityRegistry registry;
	std::vector<EntityId> entities;
	for (int i = 0; i < 6; ++i)
	{
		entities.push_back(registry.Create());
		if (i != 2)
			registry.Emplace<Position>(entities.back(), float(i));
	}
	registry.Remove<Position>(entities[1]); // the last one moves into its place
	// The pool is now e0 e5 e3. The next Create reuses the index of entities[4] with version 1, so
	// the old id and the new one differ in the version alone.
	registry.Destroy(entities[4]);
	const EntityId reused = registry.Create();

	ComponentLookup<Position, Unused> lookup(registry);
	// The first three follow the pool slots 0, 1, 2. Then come a removed component, an entity that
	// never had one, a stale id, its successor without a component, and a jump back to the start.
	const std::vector<EntityId> order = { entities[0], entities[5], entities[3], entities[1], entities[2], entities[4], reused, entities[0] };
	for (EntityId entity : order)
	{
		EXPECT_EQ(lookup.TryGetNext<Position>(entity), registry.TryGet<Position>(entity)) << entity;
		EXPECT_EQ(lookup.TryGetNext<Unused>(entity), nullptr);
	}
	EXPECT_EQ(lookup.TryGetNext<Position>(entities[5])->X, 5.0f);
}
