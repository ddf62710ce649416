#pragma once

#include "App/Application.h"

class RuntimeLayer;

// The player application: the engine's application with the one game layer.
class Runtime : public Zelvane::Application
{
public:
	explicit Runtime(const Zelvane::ApplicationSpecification& specification);

	// Null when the application stopped before the layer could start.
	RuntimeLayer* GetRuntimeLayer() const { return m_RuntimeLayer; }

private:
	RuntimeLayer* m_RuntimeLayer = nullptr; // owned by the layer stack
};
