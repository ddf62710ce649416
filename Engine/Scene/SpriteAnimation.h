#pragma once

#include "Content/AnimationComponents.h"
#include "Renderer2D/SpriteComponent.h"

#include <glm/glm.hpp>

namespace Zelvane {

// The sheet cell of the animation's current frame, (u min, v min, u max, v max). Frames run left
// to right along a row, rows from the top of the texture down. The sheet has at least one column
// and one row.
glm::vec4 SpriteAnimationFrameRect(const SpriteAnimationComponent& animation);

// Shows the animation's current frame on the entity's sprite at once: nothing while the animation
// is disabled, the whole texture for a sheet without cells.
void ApplySpriteAnimationFrame(const SpriteAnimationComponent& animation, SpriteComponent& sprite);

}
