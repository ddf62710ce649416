#pragma once

#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneSystem.h"

#include <string>
#include <vector>

namespace Zelvane::Testing {

// A scene with UI elements made by hand: each element has a rectangle and hangs under its parent.
struct UIScene
{
	Ref<Scene> Owner = Ref<Scene>::Create();

	Entity Element(const std::string& name, const Entity& parent = {}, const glm::vec2& size = glm::vec2(100.0f))
	{
		Entity e = Owner->CreateEntity(name);
		auto& rect = e.AddComponent<RectTransformComponent>();
		rect.SizeDelta = size;
		if (parent)
			e.SetParent(parent);
		return e;
	}

	Entity Canvas(int32_t renderMode = 0, int32_t sortOrder = 0)
	{
		Entity e = Owner->CreateEntity("Canvas");
		auto& canvas = e.AddComponent<CanvasComponent>();
		canvas.RenderMode = renderMode;
		canvas.SortOrder = sortOrder;
		return e;
	}

	// Places the element's last layout and drawing directly.
	static void Place(const Entity& e, const glm::vec4& rect)
	{
		auto& r = e.GetComponent<RectTransformComponent>();
		r.RectPosition = { rect.x, rect.y };
		r.RectSize = { rect.z, rect.w };
		r.ScreenRect = rect;
	}

	// A pointer target as the overlay drawing records it: x, y, width, height.
	void Hit(const Entity& e, const glm::vec4& rect)
	{
		Owner->UI.HitRects.push_back({ e.GetHandle(), glm::vec4(rect.x, rect.y, rect.x + rect.z, rect.y + rect.w), glm::vec4(0.0f), false });
	}
};

// The left button and the pointer as a test scripts them, handed to the scene as the runtime does.
struct ScriptedPointer
{
	// One frame: the button's state now, the pointer at p, then the UI pass.
	void Frame(Scene& scene, const glm::vec2& p, bool down)
	{
		PointerState& pointer = scene.UI.Pointer;
		pointer.Pressed = down && !m_Down;
		pointer.Released = !down && m_Down;
		pointer.Down = m_Down = down;
		// What the runtime layer's picking leaves when it finds nothing.
		scene.UI.HoveredEntity = NullEntity;
		pointer.Position = p;
		scene.UpdateUI();
	}
	void Click(Scene& scene, const glm::vec2& p)
	{
		Frame(scene, p, true);
		Frame(scene, p, false);
	}

private:
	bool m_Down = false;
};

// Stands in for the scripts: records the UI's calls, and gives each entity the number of script
// instances a test asks for.
class UIScriptRecorder final : public SceneScriptSystem
{
public:
	struct Call
	{
		uint64_t Entity = 0;
		std::string Method;
		ScriptMethodArgument::Kind Type = ScriptMethodArgument::Kind::None;
		int32_t Int = 0;
		float Float = 0.0f;
		std::string String;
		bool Bool = false;
		uint64_t Argument = 0; // the entity argument's UUID
	};

	UIScriptRecorder() : m_Previous(SceneSystems::Get().Scripts) { SceneSystems::Get().Scripts = this; }
	~UIScriptRecorder() override { SceneSystems::Get().Scripts = m_Previous; }
	UIScriptRecorder(const UIScriptRecorder&) = delete;
	UIScriptRecorder& operator=(const UIScriptRecorder&) = delete;

	const ScriptFieldMap& GetEntityFields(const std::string&) override { return m_NoFields; }
	void DispatchCollisionEvent(Scene&, const Entity&, const Entity&, const std::string&) override {}
	void CleanupDestroyedEntities() override {}

	void InvokeScriptMethod(Scene& scene, EntityId entity, const std::string& method, const ScriptMethodArgument& argument) override
	{
		Call call;
		call.Entity = scene.Registry.Get<IDComponent>(entity).ID;
		call.Method = method;
		call.Type = argument.Type;
		call.Int = argument.Int;
		call.Float = argument.Float;
		call.String = argument.String ? *argument.String : std::string();
		call.Bool = argument.Bool;
		if (argument.Type == ScriptMethodArgument::Kind::Entity)
			call.Argument = scene.Registry.Get<IDComponent>(argument.Entity).ID;
		Calls.push_back(call);
		if (OnCall)
			OnCall(call);
	}
	uint32_t CountScriptInstances(Scene&, EntityId) override { return Instances; }

	std::vector<std::string> Methods() const
	{
		std::vector<std::string> methods;
		for (const Call& call : Calls)
			methods.push_back(call.Method);
		return methods;
	}

	std::vector<Call> Calls;
	uint32_t Instances = 1;
	std::function<void(const Call&)> OnCall;

private:
	SceneScriptSystem* m_Previous;
	ScriptFieldMap m_NoFields;
};

}
