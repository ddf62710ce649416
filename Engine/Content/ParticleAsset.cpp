#include "Content/ParticleAsset.h"

namespace Zelvane {

namespace {
	// Keys in ascending time; Value(key) gives what is interpolated.
	template<typename Key, typename Value>
	auto EvaluateKeys(const std::vector<Key>& keys, float t, Value value)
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

Ref<ParticleAsset> CreateParticleAsset()
{
	return Ref<ParticleAsset>::Create();
}

glm::vec4 EvaluateColorGradient(const std::vector<ParticleColorKey>& keys, float t)
{
	if (keys.empty())
		return glm::vec4(1.0f);
	return EvaluateKeys(keys, t, [](const ParticleColorKey& key) { return key.Color; });
}

float EvaluateSizeCurve(const std::vector<ParticleSizeKey>& keys, float t)
{
	if (keys.empty())
		return 1.0f;
	return EvaluateKeys(keys, t, [](const ParticleSizeKey& key) { return key.Value; });
}

}
