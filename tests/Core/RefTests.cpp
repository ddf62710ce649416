#include "Core/Ref.h"

#include <gtest/gtest.h>

using namespace Zelvane;

namespace {
	struct Tracked : RefCounted
	{
		explicit Tracked(bool& destroyed) : Destroyed(destroyed) {}
		~Tracked() { Destroyed = true; }
		bool& Destroyed;
	};
}

TEST(Ref, LastReleaseDeletesAndUnregisters)
{
	bool destroyed = false;
	Ref<Tracked> first = Ref<Tracked>::Create(destroyed);
	void* address = first.Raw();
	{
		Ref<Tracked> second = first;
		EXPECT_EQ(first->GetRefCount(), 2u);
	}
	EXPECT_TRUE(LiveReferences::Contains(address));
	EXPECT_FALSE(destroyed);
	first = first; // acquire before release keeps it alive
	EXPECT_FALSE(destroyed);
	first.Reset();
	EXPECT_TRUE(destroyed);
	EXPECT_FALSE(LiveReferences::Contains(address));
}
