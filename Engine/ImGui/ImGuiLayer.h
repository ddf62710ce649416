#pragma once

#include "Application/Layer.h"

namespace Zelvane {

// The immediate-mode GUI overlay: builds the GUI context and back ends on attach.
class ImGuiLayer : public Layer
{
public:
	ImGuiLayer();
	~ImGuiLayer() override;

	void OnAttach() override;
	void OnDetach() override;
	void OnEvent(Event& event) override;

	void Begin();
	void End();
};

}
