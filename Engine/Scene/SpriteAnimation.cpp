#include "Scene/SpriteAnimation.h"

#include "Scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Zelvane {

namespace {

	// Time x FPS truncated toward zero. The product is clamped into the integer range before it
	// is converted, since a huge or NaN float has no integer value; NaN plays frame 0.
	int32_t PlayedFrames(float product)
	{
		if (std::isnan(product))
			return 0;
		constexpr double lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
		return int32_t(std::clamp(double(product), lowest, highest));
	}

}

glm::vec4 SpriteAnimationFrameRect(const SpriteAnimationComponent& animation)
{
	// In 64 bits: columns times rows may pass the 32-bit range.
	const int64_t columns = animation.Columns, rows = animation.Rows;
	const int64_t cells = columns * rows;
	const int64_t count = std::clamp<int64_t>(animation.FrameCount > 0 ? animation.FrameCount : cells, 1, cells);
	int64_t frame = animation.StartFrame;
	if (animation.Playing)
	{
		const int64_t played = PlayedFrames(animation.Time * animation.FPS);
		frame = animation.Loop ? played % count : std::min(played, count - 1);
	}
	frame = std::clamp<int64_t>(frame, 0, count - 1);
	const int64_t column = frame % columns, row = frame / columns;
	const float iu = 1.0f / float(columns), iv = 1.0f / float(rows);
	return { float(column) * iu, 1.0f - float(row + 1) * iv, float(column + 1) * iu, 1.0f - float(row) * iv };
}

void ApplySpriteAnimationFrame(const SpriteAnimationComponent& animation, SpriteComponent& sprite)
{
	if (!animation.Enabled)
		return;
	if (animation.Columns < 1 || animation.Rows < 1)
	{
		sprite.UVRect = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
		return;
	}
	sprite.UVRect = SpriteAnimationFrameRect(animation);
}

void Scene::UpdateSpriteAnimations(float deltaTime)
{
	Registry.ViewOf<SpriteAnimationComponent, SpriteComponent>().Each([&](EntityId id, SpriteAnimationComponent& animation, SpriteComponent& sprite) {
		// A sheet without cells leaves the sprite as it is and its time where it is.
		if (!animation.Enabled || !IsActiveInHierarchy(id) || animation.Columns < 1 || animation.Rows < 1)
			return;
		if (animation.Playing)
			animation.Time += deltaTime;
		sprite.UVRect = SpriteAnimationFrameRect(animation);
	});
}

}
