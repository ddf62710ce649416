#pragma once

#include "Application/Layer.h"

// The player's game layer: starts the game on attach and runs one game frame per update.
class RuntimeLayer : public Zelvane::Layer
{
public:
	RuntimeLayer() : Layer("Layer") {}

	void OnAttach() override;
};
