/*
 * Keeps the debug lines in one function-local list that every call shares, adding lines up to a
 * cap and dropping them as their time runs out.
 */
#include "Scene/DebugDraw.h"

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
	if (lines.size() >= MaxLines)
		return;
	lines.push_back({ start, end, color, duration });
}

void DebugDraw::AdvanceTime(float deltaTime)
{
	std::erase_if(Lines(), [deltaTime](DebugLine& line) {
		// A line drawn with zero duration lasts until the next call here.
		if (line.TimeLeft <= 0.0f)
			return true;
		line.TimeLeft -= deltaTime;
		return line.TimeLeft <= 0.0f;
	});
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
