/*
 * Exercises a handle whose reference count lives in the object itself, together with the register
 * of live objects and the UUID type. The helper types count their own destruction in variables
 * outside the object, so a test can still tell that it died, and how often, once the memory is
 * gone. Copies, moves, casts and releases on several threads are judged by that counter and the
 * reference count.
 */
#include "Core/Ref.h"
#include "Core/UUID.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Zelvane;

namespace {
	struct Tracked : RefCounted
	{
		// The counter is held by reference and must outlive the object, whose destructor writes to
		// it.
		explicit Tracked(int& destroyed) : Destroyed(destroyed) {}
		~Tracked() { Destroyed++; }
		int& Destroyed;
	};

	struct Base : RefCounted
	{
		virtual ~Base() { BaseDestroyed++; }
		static inline int BaseDestroyed = 0;
	};
	struct Derived : Base
	{
		~Derived() override { DerivedDestroyed++; }
		static inline int DerivedDestroyed = 0;
	};
	// Not derived from Base, but laid out alike (count after the vtable pointer).
	struct Unrelated : RefCounted
	{
		virtual ~Unrelated() = default;
	};
}

TEST(Ref, LastReleaseDeletesAndUnregisters)
{
	int destroyed = 0;
	Ref<Tracked> first = Ref<Tracked>::Create(destroyed);
	// After the delete this pointer serves only as a key for the lookup and is not dereferenced.
	void* address = first.Raw();
	EXPECT_EQ(first->GetRefCount(), 1u);
	EXPECT_TRUE(LiveReferences::Contains(address));
	{
		Ref<Tracked> second = first;
		EXPECT_EQ(first->GetRefCount(), 2u);
	}
	EXPECT_TRUE(LiveReferences::Contains(address)); // one handle still holds it
	EXPECT_EQ(destroyed, 0);
	// Releasing first would drop the count from 1 to 0 and delete the object before it could be
	// acquired again.
	first = first; // acquire before release keeps it alive
	EXPECT_EQ(destroyed, 0);
	EXPECT_EQ(first->GetRefCount(), 1u);
	first.Reset();
	EXPECT_EQ(destroyed, 1);
	EXPECT_FALSE(first);
	EXPECT_FALSE(LiveReferences::Contains(address));
}

TEST(Ref, MovesNeitherCountNorRelease)
{
	int destroyed = 0;
	Ref<Tracked> source = Ref<Tracked>::Create(destroyed);
	Tracked* object = source.Raw();
	Ref<Tracked> moved = std::move(source);
	EXPECT_FALSE(source);
	EXPECT_EQ(moved.Raw(), object);
	EXPECT_EQ(object->GetRefCount(), 1u);

	Ref<Tracked> target;
	target = std::move(moved);
	EXPECT_EQ(object->GetRefCount(), 1u);
	EXPECT_EQ(destroyed, 0);

	// Null handles: copying, assigning and releasing do nothing.
	Ref<Tracked> empty, copy = empty;
	copy = empty;
	copy.Reset();
	EXPECT_FALSE(copy);
}

TEST(Ref, CopyAssignReleasesTheOldObject)
{
	int firstDestroyed = 0, secondDestroyed = 0;
	Ref<Tracked> a = Ref<Tracked>::Create(firstDestroyed);
	Ref<Tracked> b = Ref<Tracked>::Create(secondDestroyed);
	a = b;
	EXPECT_EQ(firstDestroyed, 1);
	EXPECT_EQ(secondDestroyed, 0);
	EXPECT_EQ(b->GetRefCount(), 2u);
}

TEST(Ref, PolymorphicReleaseRunsTheVirtualDestructorAndCastToSkipsTypeTests)
{
	// The counters are static and keep their values between runs, so they start from zero here.
	Base::BaseDestroyed = Derived::DerivedDestroyed = 0;
	{
		Ref<Base> base = Ref<Derived>::Create();
		Ref<Derived> back = base.As<Derived>();
		EXPECT_EQ(base->GetRefCount(), 2u);
		// No type check takes place; the cast works here only because both types keep the count at
		// the same offset.
		Ref<Unrelated> unrelated = base.CastTo<Unrelated>();
		EXPECT_EQ(static_cast<void*>(unrelated.Raw()), static_cast<void*>(base.Raw()));
		EXPECT_EQ(base->GetRefCount(), 3u);
	}
	// Locals die in reverse order, so the last release comes through the Ref<Base>; only the
	// virtual destructor makes it reach Derived.
	EXPECT_EQ(Derived::DerivedDestroyed, 1);
	EXPECT_EQ(Base::BaseDestroyed, 1);
}

TEST(Ref, SharedAcrossThreadsTheObjectDiesOnceAtTheLastRelease)
{
	int destroyed = 0;
	Ref<Tracked> shared = Ref<Tracked>::Create(destroyed);
	void* address = shared.Raw();
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++)
	{
		// Captured by value, so each thread owns a reference of its own, given up by the time it
		// has been joined.
		threads.emplace_back([shared] {
			for (int i = 0; i < 5000; i++)
			{
				Ref<Tracked> copy = shared;
				Ref<Tracked> another;
				another = copy;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(shared->GetRefCount(), 1u);
	EXPECT_TRUE(LiveReferences::Contains(address));
	EXPECT_EQ(destroyed, 0);

	// Last releases racing on many threads: each object dies exactly once.
	std::vector<int> counts(64, 0);
	// The objects keep references into counts, so that vector must not grow from here on.
	std::vector<Ref<Tracked>> objects;
	for (int& count : counts)
		objects.push_back(Ref<Tracked>::Create(count));
	// Each object now has two handles, one per vector; the two threads clear one vector each, and
	// either may make the last release.
	std::vector<Ref<Tracked>> copies = objects;
	std::thread releaser([&] { objects.clear(); });
	copies.clear();
	releaser.join();
	for (int count : counts)
		EXPECT_EQ(count, 1);
}

TEST(UUID, KeepsGivenValuesAndDrawsNewOnes)
{
	EXPECT_EQ(uint64_t(UUID(0)), 0u);
	EXPECT_EQ(uint64_t(UUID(0xFFFFFFFFFFFFFFFFull)), 0xFFFFFFFFFFFFFFFFull);
	EXPECT_NE(uint64_t(UUID()), uint64_t(UUID()));
	// Hashes as the plain number does.
	EXPECT_EQ(std::hash<UUID>()(UUID(42)), std::hash<uint64_t>()(42));
}
