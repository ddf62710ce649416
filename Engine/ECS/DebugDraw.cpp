/*
 * Keeps one process-wide list of debug lines, which DrawLine fills, AdvanceTime ages and Render
 * passes to the 2D renderer without removing any.
 */
#include "ECS/DebugDraw.h"

#include "Renderer2D/Renderer2D.h"

namespace Zelvane {

namespace {
	std::vector<DebugLine>& Lines()
	{
		static std::vector<DebugLine> lines;
		return lines;
	}
}

void DebugDraw::DrawLine(const glm::vec3& start, const glm::vec3& end, const glm::vec4& color, float duration)
{
	std::vector<DebugLine>& lines = Lines();
	// At the limit new lines are dropped and the old ones stay.
	if (lines.size() >= MaxLines)
		return;
	lines.push_back({ start, end, color, duration });
}

void DebugDraw::AdvanceTime(float deltaTime)
{
	std::erase_if(Lines(), [deltaTime](DebugLine& line) {
		// A line with no duration lasts until the next AdvanceTime. Scene::UpdateScene ages the
		// list before scripts run, so such a line drawn by a script can still be rendered that
		// frame.
		if (line.TimeLeft <= 0.0f)
			return true;
		line.TimeLeft -= deltaTime;
		return line.TimeLeft <= 0.0f;
	});
}

void DebugDraw::Render()
{
	for (const DebugLine& line : Lines())
		Renderer2D::DrawLine(line.Start, line.End, line.Color, -1);
}

void DebugDraw::Clear()
{
	Lines().clear();
}

const std::vector<DebugLine>& DebugDraw::GetLines()
{
	return Lines();
}

}
