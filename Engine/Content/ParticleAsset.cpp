/*
 * Samples an effect's colour and size keys at a normalised age, answering an empty list here with
 * a neutral value so that the interpolation always has a key.
 */
#include "Content/ParticleAsset.h"

#include "Utils/KeyframeTrack.h"

namespace Zelvane {

Ref<ParticleAsset> CreateParticleAsset()
{
	return Ref<ParticleAsset>::Create();
}

glm::vec4 EvaluateColorGradient(const std::vector<ParticleColorKey>& keys, float t)
{
	if (keys.empty())
		return glm::vec4(1.0f);
	return InterpolateKeys(keys, t, [](const ParticleColorKey& key) { return key.Color; });
}

float EvaluateSizeCurve(const std::vector<ParticleSizeKey>& keys, float t)
{
	if (keys.empty())
		return 1.0f;
	return InterpolateKeys(keys, t, [](const ParticleSizeKey& key) { return key.Value; });
}

}
