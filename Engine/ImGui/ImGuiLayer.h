#pragma once

#include "Window/Layer.h"

namespace Zelvane {

// The immediate-mode GUI overlay: owns the GUI context and its window and renderer back ends,
// from attach to detach. The GUI context and the back ends are process-wide.
class ImGuiLayer : public Layer
{
public:
	ImGuiLayer();
	~ImGuiLayer() override;

	void OnAttach() override;
	void OnDetach() override;
	void OnEvent(Event& event) override;

	// Around every frame's GUI step, unless the application is minimised.
	static void Begin();
	static void End();

	static void SetThemeColors();
};

}
