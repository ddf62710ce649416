#pragma once

namespace Zelvane::WindowFrame {

// The operating-system window behind a native handle; a null handle is never maximised.
bool IsMaximized(void* nativeWindow);
// Screen position of the window's content area.
void GetPosition(void* nativeWindow, int& x, int& y);
void SetPositionAndSize(void* nativeWindow, int x, int y, int width, int height);

}
