#pragma once

#include "Asset/Asset.h"
#include "Scene/ScriptField.h"
#include "Scripting/Host/ManagedObject.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Zelvane {

// The native description of a managed script class: its methods, its fields and their defaults.
class ScriptClass : public Asset
{
public:
	explicit ScriptClass(Coral::Type type) : m_Type(type) {}

	bool HasMethod(const std::string& name) const { return m_Methods.contains(name); }
	// The same answer for a numbered name, remembered per number: the per-frame path hashes no text.
	bool HasMethod(const Coral::MethodName& name) const
	{
		const auto id = size_t(name.Id());
		if (id < m_MethodPresence.size() && m_MethodPresence[id] != Presence::Unknown) [[likely]]
			return m_MethodPresence[id] == Presence::Present;
		return LearnPresence(name);
	}
	// A new object of the class; the caller owns it and destroys it.
	Coral::ManagedObject Instantiate() const { return m_Type.CreateInstance(); }
	void CacheDefaultFieldValues();

	const Coral::Type& GetType() const { return m_Type; }
	const std::unordered_map<std::string, ScriptField>& GetFields() const { return m_Fields; }

private:
	friend class ScriptEngine;

	enum class Presence : uint8_t { Unknown, Present, Absent };

	// Out of line: a name's first look, which keeps the per-frame check small.
	bool LearnPresence(const Coral::MethodName& name) const;

	Coral::Type m_Type;
	std::unordered_map<std::string, ScriptField> m_Fields;
	std::unordered_set<std::string> m_Methods;
	mutable std::vector<Presence> m_MethodPresence; // by method-name number; emptied when m_Methods changes
};

}
