// Compiled as a profiling build would be, so the scopes expand to real timers here.
#define ZELVANE_PROFILING 1
#include "Core/Profiling.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Zelvane;

namespace {
	// Its signature is the zone's name below, so renaming or moving it breaks that lookup.
	void TimedFunction()
	{
		ZV_PROFILE_FUNC();
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
}

TEST(ScopedFrameTimer, AddsMillisecondsPerZone)
{
	ScopedFrameTimer::ResetZones();
	for (int i = 0; i < 2; i++)
	{
		ZV_PROFILE_TIMER("Scene/Fixed");
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	// The timer adds its time when its scope ends, so two passes of at least 5 ms sum to 10 or
	// more; the upper bound is loose because sleeps may overrun.
	const double fixed = ScopedFrameTimer::GetZoneMilliseconds("Scene/Fixed");
	EXPECT_GE(fixed, 10.0);
	EXPECT_LT(fixed, 1000.0);
	EXPECT_EQ(ScopedFrameTimer::GetZoneMilliseconds("Render/SceneContent"), 0.0);

	TimedFunction();
	EXPECT_GE(ScopedFrameTimer::GetZoneMilliseconds("void {anonymous}::TimedFunction()"), 2.0);

	ScopedFrameTimer::ResetZones();
	EXPECT_EQ(ScopedFrameTimer::GetZoneMilliseconds("Scene/Fixed"), 0.0);
}
