/*
 * Checks that UUIDSet keeps the contract of a set: an id goes in once, is found afterwards and is
 * visited once by iteration. Equality depends on contents alone, and a cleared set can be filled
 * again. std::set serves as the reference for the large mixed case.
 */
#include "Core/UUID.h"
#include "Core/UUIDSet.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace Zelvane;

namespace {
	// Small consecutive ids (as tests and hand-written files use), 0, and drawn ones.
	std::vector<uint64_t> MixedIds()
	{
		std::vector<uint64_t> ids = { 0 };
		for (uint64_t i = 1; i <= 3000; ++i)
			ids.push_back(i);
		for (int i = 0; i < 3000; ++i)
			ids.push_back(uint64_t(UUID()));
		return ids;
	}

	std::set<uint64_t> Visited(const UUIDSet& set)
	{
		std::set<uint64_t> visited;
		// insert reports a repeat through second; without that check the std::set would quietly
		// absorb an id visited twice.
		for (uint64_t id : set)
			EXPECT_TRUE(visited.insert(id).second) << "visited twice: " << id;
		return visited;
	}
}

TEST(UUIDSet, HoldsEveryIdOnceThroughGrowth)
{
	const std::vector<uint64_t> ids = MixedIds();
	UUIDSet set;
	for (uint64_t id : ids)
		EXPECT_TRUE(set.insert(id)) << id;
	for (uint64_t id : ids)
		EXPECT_FALSE(set.insert(id)) << "again: " << id;

	const std::set<uint64_t> expected(ids.begin(), ids.end());
	EXPECT_EQ(set.size(), expected.size());
	for (uint64_t id : ids)
		EXPECT_TRUE(set.contains(id)) << id;
	// Expected absence is asked of the std::set, because a drawn id could happen to equal one of
	// these three.
	for (uint64_t absent : { uint64_t(3001), uint64_t(1) << 40, ~uint64_t(0) })
		EXPECT_EQ(set.contains(absent), expected.contains(absent)) << absent;
	EXPECT_EQ(Visited(set), expected);
}

TEST(UUIDSet, EmptySetsFindNothing)
{
	const UUIDSet empty;
	EXPECT_TRUE(empty.empty());
	EXPECT_FALSE(empty.contains(0));
	EXPECT_FALSE(empty.contains(7));
	EXPECT_EQ(empty.begin(), empty.end());
	EXPECT_EQ(empty, UUIDSet{});
}

TEST(UUIDSet, EqualByContentsNotByOrderOrTableSize)
{
	const UUIDSet small = { 3, 1, 2 };
	UUIDSet reserved;
	reserved.reserve(10'000);
	for (uint64_t id : { 2, 3, 1 })
		reserved.insert(id);
	EXPECT_EQ(small, reserved);
	// Compared both ways round, since the answer must not depend on which side is walked and which
	// is searched.
	EXPECT_EQ(reserved, small);

	EXPECT_NE(small, (UUIDSet{ 1, 2, 4 })) << "same size, one id differs";
	EXPECT_NE(small, (UUIDSet{ 0, 1, 2 })) << "0 against a table id";
	EXPECT_NE(small, (UUIDSet{ 1, 2 }));
}

TEST(UUIDSet, ClearForgetsEveryIdAndFillsAgain)
{
	UUIDSet set = { 0, 5, 9 };
	set.clear();
	EXPECT_TRUE(set.empty());
	for (uint64_t id : { 0, 5, 9 })
		EXPECT_FALSE(set.contains(id)) << id;
	EXPECT_EQ(set.begin(), set.end());

	EXPECT_TRUE(set.insert(9));
	EXPECT_EQ(set, (UUIDSet{ 9 }));
}
