#pragma once

// Getter and setter pairs of script calls, run against an entity with the component and where the
// component, the entity or the scene is missing.
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scripting/ScriptEngine.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace ScriptTest {

inline std::string Show(bool value) { return value ? "true" : "false"; }
inline std::string Show(int32_t value) { return std::to_string(value); }
inline std::string Show(uint64_t value) { return std::to_string(value); }
inline std::string Show(float value)
{
	std::ostringstream text;
	text.precision(9);
	text << value;
	return text.str();
}
template<int N>
std::string Show(const glm::vec<N, float>& value)
{
	std::string text = "(";
	for (int i = 0; i < N; ++i)
		text += (i ? ", " : "") + Show(value[i]);
	return text + ")";
}

// One field: storing Value and reading it back, printed for the comparison.
struct FieldCase
{
	std::string Name;
	std::function<void(uint64_t)> Store;
	std::function<std::string(uint64_t)> Read;
	std::string Value;
	std::string Fallback; // what the getter gives without the component
};

template<typename V>
FieldCase Field(std::string name, V (*get)(uint64_t), void (*set)(uint64_t, V), V value, V fallback)
{
	return { std::move(name), [=](uint64_t id) { set(id, value); }, [=](uint64_t id) { return Show(get(id)); }, Show(value), Show(fallback) };
}

// Vectors pass by pointer; the output starts at -7, so that a getter that writes nothing shows.
template<typename V>
FieldCase Field(std::string name, void (*get)(uint64_t, V*), void (*set)(uint64_t, const V*), V value, V fallback)
{
	return { std::move(name), [=](uint64_t id) { set(id, &value); },
		[=](uint64_t id) { V out(-7.0f); get(id, &out); return Show(out); }, Show(value), Show(fallback) };
}

// Without the component on the entity, for a UUID the scene lacks and without a scene, each getter
// gives its fallback and each setter changes nothing; with the component each value round-trips.
template<typename T>
void ExpectFieldCases(const Zelvane::Ref<Zelvane::Scene>& scene, const std::vector<FieldCase>& cases)
{
	using namespace Zelvane;
	Entity with = scene->CreateEntity("With");
	with.AddComponent<T>();
	Entity without = scene->CreateEntity("Without");
	const uint64_t withID = with.GetUUID(), withoutID = without.GetUUID(), stranger = 0x5EEDu;
	ScriptEngine::SetSceneContext(scene);
	std::vector<std::string> initial;
	for (const FieldCase& field : cases)
		initial.push_back(field.Read(withID));

	struct Missing { const char* What; uint64_t ID; bool Scene; };
	for (const Missing& missing : { Missing{ "component missing", withoutID, true }, Missing{ "entity missing", stranger, true },
			 Missing{ "no scene", withID, false } })
	{
		ScriptEngine::SetSceneContext(missing.Scene ? scene : nullptr);
		for (const FieldCase& field : cases)
		{
			field.Store(missing.ID);
			EXPECT_EQ(field.Read(missing.ID), field.Fallback) << field.Name << ", " << missing.What;
		}
	}
	ScriptEngine::SetSceneContext(scene);
	EXPECT_FALSE(without.HasComponent<T>());
	for (size_t i = 0; i < cases.size(); ++i)
		EXPECT_EQ(cases[i].Read(withID), initial[i]) << cases[i].Name << " changed without a scene";
	for (const FieldCase& field : cases)
	{
		field.Store(withID);
		EXPECT_EQ(field.Read(withID), field.Value) << field.Name;
	}
}

}
