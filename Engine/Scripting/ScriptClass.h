#pragma once

#include "Asset/Asset.h"
#include "Scripting/Host/ManagedObject.h"
#include "Scripting/ScriptField.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Zelvane {

// The native description of a managed script class: its methods, its fields and their defaults.
class ScriptClass : public Asset
{
public:
	explicit ScriptClass(Coral::Type type) : m_Type(type) {}

	bool HasMethod(const std::string& name) const { return m_Methods.contains(name); }
	// A new object of the class; the caller owns it and destroys it.
	Coral::ManagedObject Instantiate() const { return m_Type.CreateInstance(); }
	void CacheDefaultFieldValues();

	const Coral::Type& GetType() const { return m_Type; }
	const std::unordered_map<std::string, ScriptField>& GetFields() const { return m_Fields; }
	const std::unordered_set<std::string>& GetMethods() const { return m_Methods; }

private:
	friend class ScriptEngine;

	Coral::Type m_Type;
	std::unordered_map<std::string, ScriptField> m_Fields;
	std::unordered_set<std::string> m_Methods;
};

}
