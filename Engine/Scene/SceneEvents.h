/*
 * Events about a scene, each holding a counted reference that keeps the scene alive for as long as
 * the event exists.
 */
#pragma once

#include "Core/Event.h"
#include "Core/Ref.h"
#include "Scene/Scene.h"

#include <string>
#include <utility>

namespace Zelvane {

class SceneEvent : public Event
{
public:
	const Ref<Scene>& GetScene() const { return m_Scene; }

protected:
	// Protected, so that a scene event is made only through a derived type.
	explicit SceneEvent(Ref<Scene> scene) : m_Scene(std::move(scene)) {}

private:
	Ref<Scene> m_Scene;
};

// Raised when a scene's runtime starts.
class SceneStartEvent : public SceneEvent
{
public:
	explicit SceneStartEvent(Ref<Scene> scene) : SceneEvent(std::move(scene)) {}

	std::string ToString() const override { return "SceneStartEvent: "; }

	ZV_EVENT_CLASS_TYPE(SceneStart)
	ZV_EVENT_CLASS_CATEGORY(EventCategoryScene)
};

}
