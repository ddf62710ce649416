#pragma once

#include <vector>

namespace Zelvane {

// A key list in ascending time at time t: held at the first and last keys, linear between the
// two around t (the earlier key's value when they lie 1e-6 or less apart). value(key) gives
// what is interpolated; the list must not be empty.
template<typename Key, typename Value>
auto InterpolateKeys(const std::vector<Key>& keys, float t, Value value)
{
	if (t <= keys.front().Time)
		return value(keys.front());
	if (t >= keys.back().Time)
		return value(keys.back());
	size_t next = 1;
	while (keys[next].Time < t)
		++next;
	const Key& a = keys[next - 1];
	const Key& b = keys[next];
	const float span = b.Time - a.Time;
	const float f = span <= 1e-6f ? 0.0f : (t - a.Time) / span;
	return value(a) + (value(b) - value(a)) * f;
}

}
