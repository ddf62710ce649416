/*
 * Draws the queued debug lines through the 2D renderer with entity id -1, so that none of them
 * stands for an entity.
 */
#include "Scene/DebugDraw.h"

#include "Renderer2D/Renderer2D.h"

namespace Zelvane {

void DebugDraw::Render()
{
	for (const DebugLine& line : GetLines())
		Renderer2D::DrawLine(line.Start, line.End, line.Color, -1);
}

}
