/*
 * Sums scope times per zone name in one mutex-guarded map: a timer's destructor adds its lifetime,
 * and the static functions read or clear the totals.
 */
#include "Core/Profiling.h"

#include <map>
#include <mutex>
#include <string>

namespace Zelvane {

namespace {
	struct Zones
	{
		std::mutex Lock;
		std::map<std::string, double, std::less<>> Milliseconds;
	};

	Zones& GetZones()
	{
		static Zones zones;
		return zones;
	}
}

ScopedFrameTimer::~ScopedFrameTimer()
{
	// Read before taking the lock, so waiting for other threads is not counted.
	const double elapsed = m_Timer.ElapsedMs();
	Zones& zones = GetZones();
	std::scoped_lock lock(zones.Lock);
	zones.Milliseconds[m_Zone] += elapsed;
}

double ScopedFrameTimer::GetZoneMilliseconds(const char* zone)
{
	Zones& zones = GetZones();
	std::scoped_lock lock(zones.Lock);
	auto it = zones.Milliseconds.find(std::string_view(zone));
	return it == zones.Milliseconds.end() ? 0.0 : it->second;
}

void ScopedFrameTimer::ResetZones()
{
	Zones& zones = GetZones();
	std::scoped_lock lock(zones.Lock);
	zones.Milliseconds.clear();
}

}
