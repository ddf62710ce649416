/*
 * Keeps the start as a raw clock count and converts to seconds on reading, so reading never
 * restarts it.
 */
#pragma once

#include <chrono>
#include <cstdint>

namespace Zelvane::Utils {

// Stopwatch over the monotonic clock; starts at construction.
class Timer
{
public:
	Timer() { Reset(); }

	void Reset() { m_Start = Now(); }
	// Subtracting as integers first keeps small intervals exact before scaling.
	float Elapsed() const { return float(double(uint64_t(Now() - m_Start)) * m_SecondsPerCount); }
	float ElapsedMs() const { return Elapsed() * 1000.0f; }

private:
	static int64_t Now() { return Clock::now().time_since_epoch().count(); }

	using Clock = std::chrono::steady_clock;
	int64_t m_Start = 0;
	double m_SecondsPerCount = double(Clock::period::num) / double(Clock::period::den);
};

}
