/*
 * Produces the refusals and once-only warnings behind the inline checks of PhysicsInput. Its
 * members ask one shared helper for the subject's text; an empty answer means this subject, part
 * and field were reported before, so the log line is dropped while the check's result stays the
 * same. The record of past warnings is a process-wide set behind a mutex, so it outlives the scene
 * that caused an entry.
 */
#include "SceneSystems/PhysicsInput.h"

#include "Core/Log.h"
#include "Scene/Components/CoreComponents.h"
#include "Scene/Scene.h"

#include <fmt/format.h>

#include <mutex>
#include <set>
#include <span>
#include <string>

namespace Zelvane {

namespace {

	// The subject as the warning names it, or an empty text once it has warned for this part and field.
	std::string FirstWarning(const Scene* scene, EntityId entity, const char* call, const char* part, const char* field)
	{
		std::string subject;
		uint64_t key = 0;
		if (call)
			subject = call;
		else
		{
			const auto* name = scene->Registry.TryGet<NameComponent>(entity);
			const auto* id = scene->Registry.TryGet<IDComponent>(entity);
			subject = fmt::format("'{}'", name ? name->Name : std::string());
			// The ID is preferred as key, so an entity that comes back under another handle with
			// the same ID does not warn again.
			key = id ? uint64_t(id->ID) : uint64_t(entity);
		}
		static std::mutex mutex;
		static std::set<std::string> warned;
		std::lock_guard lock(mutex);
		// insert answers false for a text already in the set, such as a second "7//body/Velocity"
		// for the entity with ID 7.
		if (!warned.insert(fmt::format("{}/{}/{}/{}", key, call ? call : "", part, field)).second)
			return {};
		return subject;
	}

}

bool PhysicsInput::Refuse(const char* field, const float* values, int count)
{
	const std::string subject = FirstWarning(m_Scene, m_Entity, m_Call, m_Part, field);
	if (!subject.empty())
		ZV_CORE_WARN("[Physics] {0} {1}: {2} is not finite ({3}); it is skipped", subject, m_Part, field,
			fmt::join(std::span(values, size_t(count)), ", "));
	return false;
}

bool PhysicsInput::Positive(const char* field, float value)
{
	// NaN fails the first comparison; isfinite then turns away positive infinity, which passes it.
	if (value > 0.0f && std::isfinite(value))
		return true;
	const std::string subject = FirstWarning(m_Scene, m_Entity, m_Call, m_Part, field);
	if (!subject.empty())
		ZV_CORE_WARN("[Physics] {0} {1}: {2} {3} is not a finite value above 0; it is skipped", subject, m_Part, field, value);
	return false;
}

void PhysicsInput::NonFiniteReplaced(const char* field, size_t count)
{
	const std::string subject = FirstWarning(m_Scene, m_Entity, m_Call, m_Part, field);
	if (!subject.empty())
		ZV_CORE_WARN("[Physics] {0} {1}: {2} of its {3} are not finite; the lowest finite one is used in their place", subject, m_Part, count, field);
}

void PhysicsInput::Warn(const char* field, float value, float minimum, float maximum, float used)
{
	const std::string subject = FirstWarning(m_Scene, m_Entity, m_Call, m_Part, field);
	if (!subject.empty())
		ZV_CORE_WARN("[Physics] {0} {1}: {2} {3} is outside {4} to {5}; {6} is used", subject, m_Part, field, value, minimum, maximum, used);
}

}
