#pragma once

#include "Window/Layer.h"

namespace Zelvane {

class Window;

// The immediate-mode GUI overlay: owns the GUI context and its window and renderer back ends,
// from attach to detach. The GUI context and the back ends are process-wide.
class ImGuiLayer : public Layer
{
public:
	// The GUI draws in this window, which outlives the layer.
	explicit ImGuiLayer(Window& window);
	~ImGuiLayer() override;

	void OnAttach() override;
	void OnDetach() override;
	void OnEvent(Event& event) override;

	// Around every frame's GUI step, unless the application is minimised.
	static void Begin();
	static void End();

	static void SetThemeColors();

private:
	Window& m_Window;
};

}
