/*
 * Fills in a script class's lazily learned facts: whether a numbered method exists, and which
 * values its fields have in a freshly constructed object.
 */
#include "Scripting/ScriptClass.h"

namespace Zelvane {

namespace {

	// Types whose default is a plain value that the managed field holds by value.
	bool HasCachedDefault(ScriptFieldType type)
	{
		return (type >= ScriptFieldType::Float && type <= ScriptFieldType::Color) || type == ScriptFieldType::Enum;
	}

}

bool ScriptClass::LearnPresence(const Coral::MethodName& name) const
{
	const auto id = size_t(name.Id());
	// Numbers index the vector directly: id 7 on an empty vector grows it to 8 entries, 0 to 6
	// still Unknown.
	if (id >= m_MethodPresence.size())
		m_MethodPresence.resize(id + 1, Presence::Unknown);
	m_MethodPresence[id] = HasMethod(name.Text()) ? Presence::Present : Presence::Absent;
	return m_MethodPresence[id] == Presence::Present;
}

void ScriptClass::CacheDefaultFieldValues()
{
	if (!m_Type.IsValid() || m_Fields.empty())
		return;
	Coral::ManagedObject temporary = m_Type.CreateInstance();
	if (!temporary.IsValid())
		return;
	for (auto& [name, field] : m_Fields)
		if (field.ShowInEditor && !field.IsCollection && HasCachedDefault(field.Type))
			temporary.GetFieldValueRaw(name, field.DefaultValue.Data.data());
	temporary.Destroy();
}

}
