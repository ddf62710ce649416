#pragma once

#include "Window/Layer.h"

#include <cstdint>
#include <vector>

namespace Zelvane {

// Layers in front, overlays behind them; index order is update and draw order.
// Owns its layers: on destruction each one, first to last, is detached and deleted.
class LayerStack
{
public:
	LayerStack() = default;
	~LayerStack();

	LayerStack(const LayerStack&) = delete;
	LayerStack& operator=(const LayerStack&) = delete;

	void PushLayer(Layer* layer);   // before the overlays; attached at once
	void PushOverlay(Layer* layer); // after everything; attached at once

	std::vector<Layer*>::iterator begin() { return m_Layers.begin(); }
	std::vector<Layer*>::iterator end() { return m_Layers.end(); }
	std::vector<Layer*>::reverse_iterator rbegin() { return m_Layers.rbegin(); }
	std::vector<Layer*>::reverse_iterator rend() { return m_Layers.rend(); }
	size_t Size() const { return m_Layers.size(); }

private:
	std::vector<Layer*> m_Layers;
	uint32_t m_LayerInsertIndex = 0;
};

}
