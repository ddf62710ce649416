/*
 * Hooks that a LayerStack calls on the layers it owns: attach on push, detach just before
 * deletion; the defaults do nothing, so a layer overrides only what it needs.
 */
#pragma once

#include "Core/Event.h"
#include "Core/Timestep.h"

#include <string>

namespace Zelvane {

class IEventListener
{
public:
	virtual void OnEvent(Event& event) = 0;
};

class Layer : public IEventListener
{
public:
	explicit Layer(const std::string& name = "Layer") : m_DebugName(name) {}

	void OnEvent(Event& event) override {}
	virtual ~Layer() = default;
	virtual void OnAttach() {}
	virtual void OnDetach() {}
	virtual void OnUpdate(Timestep ts) {}
	virtual void OnImGuiRender() {}

	const std::string& GetName() const { return m_DebugName; }

protected:
	std::string m_DebugName;
};

}
