#pragma once

#include "Application/Application.h"

// The player application: the engine's application with the one game layer.
class Runtime : public Zelvane::Application
{
public:
	explicit Runtime(const Zelvane::ApplicationSpecification& specification);
};
