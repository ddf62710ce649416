/*
 * Turns mouse drags on the edges of the current GUI window into moves and resizes of the native
 * window. Each call finds the hovered edges, starts or ends the single drag kept in s_Drag, draws
 * the border, then applies the drag. Position and size are worked out from the values saved at the
 * press, not from the previous frame, so rounding and clamping do not add up.
 */
#include "GameWindowFrame.h"

#include "Window/WindowFrame.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace GameWindowFrame {

namespace {
	// Bits, so that a corner is two edges at once: Left | Top is 5.
	enum Edge : int { None = 0, Left = 1, Right = 2, Top = 4, Bottom = 8 };

	constexpr float GripThickness = 4.0f;

	// The drag in progress: which edges move, and the window and mouse in screen pixels at its start.
	struct Drag
	{
		int Edges = None;
		ImVec2 StartMouse;
		ImVec2 StartPos;
		ImVec2 StartSize;
	};
	Drag s_Drag;

	int EdgesUnder(const ImVec2& mouse, const ImVec2& min, const ImVec2& max)
	{
		if (mouse.x < min.x || mouse.y < min.y || mouse.x >= max.x || mouse.y >= max.y)
			return None;
		int edges = None;
		if (mouse.x < min.x + GripThickness) edges |= Left;
		if (mouse.x >= max.x - GripThickness) edges |= Right;
		if (mouse.y < min.y + GripThickness) edges |= Top;
		if (mouse.y >= max.y - GripThickness) edges |= Bottom;
		return edges;
	}

	ImGuiMouseCursor CursorFor(int edges)
	{
		// Corners come first, since a corner also contains Left or Right and would match the
		// single-edge test below.
		if ((edges & (Left | Top)) == (Left | Top) || (edges & (Right | Bottom)) == (Right | Bottom))
			return ImGuiMouseCursor_ResizeNWSE;
		if ((edges & (Right | Top)) == (Right | Top) || (edges & (Left | Bottom)) == (Left | Bottom))
			return ImGuiMouseCursor_ResizeNESW;
		if (edges & (Left | Right))
			return ImGuiMouseCursor_ResizeEW;
		return ImGuiMouseCursor_ResizeNS;
	}
}

bool IsMaximized(void* nativeWindow)
{
	return Zelvane::WindowFrame::IsMaximized(nativeWindow);
}

void DrawBorderAndResize(void* nativeWindow)
{
	const ImVec2 min = ImGui::GetWindowPos();
	const ImVec2 size = ImGui::GetWindowSize();
	const ImVec2 max(min.x + size.x, min.y + size.y);
	const ImVec2 mouse = ImGui::GetMousePos();

	const int hovered = ImGui::IsWindowHovered() ? EdgesUnder(mouse, min, max) : None;
	// Only the press itself starts a drag: a button already held when the pointer reaches an edge
	// does not.
	if (s_Drag.Edges == None && hovered != None && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
	{
		int x = 0, y = 0;
		Zelvane::WindowFrame::GetPosition(nativeWindow, x, y);
		// The mouse is relative to the native window, so adding that window's position gives
		// screen pixels.
		s_Drag = { hovered, ImVec2(mouse.x + float(x), mouse.y + float(y)), ImVec2(float(x), float(y)), size };
	}
	if (s_Drag.Edges != None && !ImGui::IsMouseDown(ImGuiMouseButton_Left))
		s_Drag.Edges = None;

	// A drag keeps its edges even when the pointer has left them.
	const int active = s_Drag.Edges != None ? s_Drag.Edges : hovered;
	if (active != None)
		ImGui::SetMouseCursor(CursorFor(active));

	ImDrawList* drawList = ImGui::GetWindowDrawList();
	drawList->AddRect(min, max, ImGui::GetColorU32(ImVec4(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f)), 0.0f, 0, 1.0f);
	if (active != None)
	{
		const ImU32 highlight = ImGui::GetColorU32(s_Drag.Edges != None ? ImGuiCol_SeparatorActive : ImGuiCol_SeparatorHovered);
		if (active & Left) drawList->AddLine(min, ImVec2(min.x, max.y), highlight, 2.0f);
		// One pixel inwards, because max lies just outside the window.
		if (active & Right) drawList->AddLine(ImVec2(max.x - 1.0f, min.y), ImVec2(max.x - 1.0f, max.y), highlight, 2.0f);
		if (active & Top) drawList->AddLine(min, ImVec2(max.x, min.y), highlight, 2.0f);
		if (active & Bottom) drawList->AddLine(ImVec2(min.x, max.y - 1.0f), ImVec2(max.x, max.y - 1.0f), highlight, 2.0f);
	}

	if (s_Drag.Edges == None)
		return;
	// Screen coordinates, so that moving the window under the mouse does not feed back into the drag.
	int x = 0, y = 0;
	Zelvane::WindowFrame::GetPosition(nativeWindow, x, y);
	const ImVec2 delta(mouse.x + float(x) - s_Drag.StartMouse.x, mouse.y + float(y) - s_Drag.StartMouse.y);
	const ImVec2 minimum = ImGui::GetStyle().WindowMinSize;
	ImVec2 pos = s_Drag.StartPos;
	ImVec2 newSize = s_Drag.StartSize;
	if (s_Drag.Edges & Right) newSize.x = std::max(minimum.x, s_Drag.StartSize.x + delta.x);
	if (s_Drag.Edges & Bottom) newSize.y = std::max(minimum.y, s_Drag.StartSize.y + delta.y);
	if (s_Drag.Edges & Left)
	{
		newSize.x = std::max(minimum.x, s_Drag.StartSize.x - delta.x);
		// Keeps the right edge still: from x 100 and width 800, a delta of 50 gives width 750 and
		// x 150. Using the clamped width also stops x once the minimum is reached.
		pos.x = s_Drag.StartPos.x + s_Drag.StartSize.x - newSize.x;
	}
	if (s_Drag.Edges & Top)
	{
		newSize.y = std::max(minimum.y, s_Drag.StartSize.y - delta.y);
		pos.y = s_Drag.StartPos.y + s_Drag.StartSize.y - newSize.y;
	}
	// Compared as whole pixels, so a still mouse makes no native call.
	if (int(pos.x) != x || int(pos.y) != y || int(newSize.x) != int(size.x) || int(newSize.y) != int(size.y))
		Zelvane::WindowFrame::SetPositionAndSize(nativeWindow, int(pos.x), int(pos.y), int(newSize.x), int(newSize.y));
}

}
