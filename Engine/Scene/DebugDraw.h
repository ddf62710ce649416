#pragma once

#include <glm/glm.hpp>

#include <cstddef>
#include <vector>

namespace Zelvane {

struct DebugLine
{
	glm::vec3 Start = glm::vec3(0.0f);
	glm::vec3 End = glm::vec3(0.0f);
	glm::vec4 Color = glm::vec4(1.0f);
	float TimeLeft = 0.0f; // seconds
};

// Timed lines that scripts draw for debugging, in one process-wide list outside any scene.
class DebugDraw
{
public:
	static constexpr size_t MaxLines = 20000;

	// Ignored without a message while the list is full.
	static void DrawLine(const glm::vec3& start, const glm::vec3& end, const glm::vec4& color, float duration);
	// Ages the lines and drops those whose time has run out, keeping the order of the rest.
	static void AdvanceTime(float deltaTime);
	// Inside the 2D renderer's scene; lines carry no entity id, so they are never picked. Drawn by
	// the scene's drawing layer (SceneDrawing/), above the scene.
	static void Render();
	static void Clear();

	static const std::vector<DebugLine>& GetLines();
};

}
