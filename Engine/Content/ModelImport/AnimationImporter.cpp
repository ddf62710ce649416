/*
 * Turns Assimp animations into engine clips. ImportAnimationClips first lets OverstatedCounts
 * refuse the file, then reads it and passes each animation to ConvertAnimationClip, which the mesh
 * importer uses as well. The Assimp importer owns the scene and frees it on return, so the clips
 * must hold copies of all they need.
 */
#include "Content/ModelImport/AnimationImporter.h"

#include "Content/ModelImport/ModelFileChecks.h"
#include "Core/Log.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

namespace Zelvane {

namespace {
	// Used when the file gives a rate of 0: a clip of 50 ticks then lasts 2 seconds.
	constexpr float DefaultTicksPerSecond = 25.0f;

	VectorKey ToVectorKey(const aiVectorKey& key)
	{
		return VectorKey{ float(key.mTime), glm::vec3(key.mValue.x, key.mValue.y, key.mValue.z) };
	}

	QuatKey ToQuatKey(const aiQuatKey& key)
	{
		// The parts are handed over with w first, then x, y and z; another order would still
		// compile but give different rotations.
		return QuatKey{ float(key.mTime), { key.mValue.w, key.mValue.x, key.mValue.y, key.mValue.z } };
	}

	AnimationChannel ConvertChannel(const aiNodeAnim& channel)
	{
		// Position, rotation and scale keys are separate lists, each with its own length and
		// times, so they must not be walked with a shared index.
		AnimationChannel converted;
		converted.NodeName = channel.mNodeName.C_Str();
		converted.PositionKeys.reserve(channel.mNumPositionKeys);
		for (unsigned int i = 0; i < channel.mNumPositionKeys; i++)
			converted.PositionKeys.push_back(ToVectorKey(channel.mPositionKeys[i]));
		converted.RotationKeys.reserve(channel.mNumRotationKeys);
		for (unsigned int i = 0; i < channel.mNumRotationKeys; i++)
			converted.RotationKeys.push_back(ToQuatKey(channel.mRotationKeys[i]));
		converted.ScaleKeys.reserve(channel.mNumScalingKeys);
		for (unsigned int i = 0; i < channel.mNumScalingKeys; i++)
			converted.ScaleKeys.push_back(ToVectorKey(channel.mScalingKeys[i]));
		return converted;
	}
}

Ref<Animation> ConvertAnimationClip(const aiAnimation& animation)
{
	std::vector<AnimationChannel> channels;
	channels.reserve(animation.mNumChannels);
	for (unsigned int i = 0; i < animation.mNumChannels; i++)
		channels.push_back(ConvertChannel(*animation.mChannels[i]));
	const float ticksPerSecond = animation.mTicksPerSecond != 0.0 ? float(animation.mTicksPerSecond) : DefaultTicksPerSecond;
	return Ref<Animation>::Create(animation.mName.C_Str(), float(animation.mDuration), ticksPerSecond, std::move(channels));
}

std::vector<Ref<Animation>> ImportAnimationClips(const std::filesystem::path& source)
{
	if (const std::optional<std::string> overstated = OverstatedCounts(source))
	{
		ZV_CORE_ERROR("AnimationImporter: '{0}' {1}", source.string(), *overstated);
		return {};
	}
	Assimp::Importer importer;
	// No post-processing: the clips keep the file's units.
	const aiScene* scene = importer.ReadFile(source.string(), 0);
	if (!scene || !scene->mRootNode)
	{
		ZV_CORE_ERROR("AnimationImporter: failed to load '{0}': {1}", source.string(), ImportFailureReason(importer));
		return {};
	}
	if (scene->mNumAnimations == 0)
	{
		ZV_CORE_WARN("AnimationImporter: '{0}' contains no animation clips.", source.string());
		return {};
	}
	std::vector<Ref<Animation>> clips;
	clips.reserve(scene->mNumAnimations);
	for (unsigned int i = 0; i < scene->mNumAnimations; i++)
		clips.push_back(ConvertAnimationClip(*scene->mAnimations[i]));
	return clips;
}

Ref<Animation> ImportFirstAnimationClip(const std::filesystem::path& source)
{
	// Converts all clips and keeps the first. An empty list has already been logged by the call.
	std::vector<Ref<Animation>> clips = ImportAnimationClips(source);
	return clips.empty() ? nullptr : clips.front();
}

}
