#pragma once

// The border and the border drags of the full-window game view, which stand in for the frame of
// the borderless operating-system window. Dear ImGui 1.86 keeps its own border drawing and
// manual resize internal, so both are done here in its manner.
namespace GameWindowFrame {

bool IsMaximized(void* nativeWindow);
// Inside the current GUI window: draws its border in the border colour (50/255 grey), with the
// hovered or dragged edge highlighted, and moves and resizes the native window while an edge or
// a corner is dragged.
void DrawBorderAndResize(void* nativeWindow);

}
