/*
 * Runs the owned layers through attach, detach and deletion.
 */
#include "Window/LayerStack.h"

namespace Zelvane {

LayerStack::~LayerStack()
{
	for (Layer* layer : m_Layers)
	{
		layer->OnDetach();
		delete layer;
	}
}

void LayerStack::PushLayer(Layer* layer)
{
	// Pushing A, overlay O, then B gives A, B, O: overlays leave the index alone.
	m_Layers.insert(m_Layers.begin() + m_LayerInsertIndex, layer);
	m_LayerInsertIndex++;
	layer->OnAttach();
}

void LayerStack::PushOverlay(Layer* layer)
{
	m_Layers.push_back(layer);
	layer->OnAttach();
}

}
