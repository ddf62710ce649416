#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

namespace Zelvane {

// A reader-writer lock for maps that are read far more often than changed: a reader locks only
// its thread's stripe, on a cache line of its own, so readers on different threads never touch
// the same memory; a writer locks every stripe, in order. Not recursive.
class ReadMostlyMutex
{
public:
	static constexpr size_t StripeCount = 16;

	void lock()
	{
		for (Stripe& stripe : m_Stripes)
			stripe.Lock.lock();
	}
	void unlock()
	{
		for (size_t i = m_Stripes.size(); i-- > 0;)
			m_Stripes[i].Lock.unlock();
	}
	void lock_shared() { m_Stripes[ThreadStripe()].Lock.lock(); }
	void unlock_shared() { m_Stripes[ThreadStripe()].Lock.unlock(); }

private:
	struct alignas(64) Stripe
	{
		std::mutex Lock;
	};

	// Threads take stripes in turn, the first time they read.
	static size_t ThreadStripe()
	{
		static std::atomic<size_t> next = 0;
		thread_local const size_t stripe = next++ % StripeCount;
		return stripe;
	}

	std::array<Stripe, StripeCount> m_Stripes;
};

}
