#pragma once

#include <glm/glm.hpp>

#include <cstdint>

namespace Zelvane {

// Batched 2D drawing: quads, circles, lines and text.
class Renderer2D
{
public:
	static void Init();
	static void Shutdown();

	static void DrawQuad(const glm::mat4& transform, const glm::vec4& color, int entityID = -1);
	// Adds one line to the current batch; only between the scene's begin and end.
	static void DrawLine(const glm::vec3& p0, const glm::vec3& p1, const glm::vec4& color, int entityID = -1);
};

}
