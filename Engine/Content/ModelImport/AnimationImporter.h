#pragma once

#include "Content/Animation.h"
#include "Core/Ref.h"

#include <filesystem>
#include <vector>

struct aiAnimation;

namespace Zelvane {

// Every clip of the model file, in file order, in the file's own units; empty on failure.
std::vector<Ref<Animation>> ImportAnimationClips(const std::filesystem::path& source);
Ref<Animation> ImportFirstAnimationClip(const std::filesystem::path& source);

// Keys as the file has them: nothing is resampled, sorted or removed.
Ref<Animation> ConvertAnimationClip(const aiAnimation& animation);

}
