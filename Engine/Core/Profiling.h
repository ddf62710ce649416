#pragma once

#include "Core/Timer.h"

namespace Zelvane {

// Adds the milliseconds of its lifetime to a named zone ("Render/SceneContent", "Scene/Fixed").
class ScopedFrameTimer
{
public:
	explicit ScopedFrameTimer(const char* zone) : m_Zone(zone) {}
	~ScopedFrameTimer();

	ScopedFrameTimer(const ScopedFrameTimer&) = delete;
	ScopedFrameTimer& operator=(const ScopedFrameTimer&) = delete;

	// Milliseconds gathered in the zone since the last reset; thread-safe.
	static double GetZoneMilliseconds(const char* zone);
	static void ResetZones();

private:
	const char* m_Zone;
	Utils::Timer m_Timer;
};

}

#define ZV_PROFILE_CONCAT_(a, b) a##b
#define ZV_PROFILE_CONCAT(a, b) ZV_PROFILE_CONCAT_(a, b)

// Profiler scopes cost nothing unless the build enables profiling (ZELVANE_PROFILING).
// With it, each scope is timed into the zone of its name; functions are named by their signature.
#ifdef ZELVANE_PROFILING
#define ZV_PROFILE_SCOPE(name) ::Zelvane::ScopedFrameTimer ZV_PROFILE_CONCAT(zvProfileScope_, __LINE__)(name)
#define ZV_PROFILE_FUNC() ZV_PROFILE_SCOPE(__PRETTY_FUNCTION__)
#define ZV_PROFILE_FRAME(name) ZV_PROFILE_SCOPE(name)
#define ZV_PROFILE_TIMER(zone) ZV_PROFILE_SCOPE(zone)
#else
#define ZV_PROFILE_SCOPE(name) ((void)0)
#define ZV_PROFILE_FUNC() ((void)0)
#define ZV_PROFILE_FRAME(name) ((void)0)
#define ZV_PROFILE_TIMER(zone) ((void)0)
#endif
