#pragma once

#include "Asset/Asset.h"
#include "Core/UUID.h"
#include "Scripting/Host/ManagedObject.h"
#include "Scripting/ScriptClass.h"
#include "Scripting/ScriptEngine.h"

#include <string>
#include <unordered_map>

namespace Zelvane {

// One managed object of a script class, bound to one entity. Methods that a class may lack are
// called only when the class declares them.
class ScriptInstance : public Asset
{
public:
	// Makes the managed object and gives it the entity's id ("SetID").
	ScriptInstance(Ref<ScriptClass> scriptClass, UUID entityID);
	~ScriptInstance() override;

	void InvokeOnCreate();
	void InvokeOnUpdate();
	void TickCoroutines();
	// Whether the script holds coroutines: the managed side keeps this flag.
	bool HoldsCoroutines() const { return m_HoldsCoroutines != 0; }
	void InvokeInternalDestroy();
	void InvokeEntityEvent(const std::string& method, const Coral::ManagedObject* other);

	void InvokeMethod(const std::string& method);
	void InvokeMethod(const std::string& method, const std::string& text);
	void InvokeMethod(const std::string& method, const char* text) { InvokeMethod(method, std::string(text)); }
	void InvokeMethod(const std::string& method, int32_t value);
	void InvokeMethod(const std::string& method, float value);
	void InvokeMethod(const std::string& method, bool value);

	void SetFieldValue(const std::string& field, const void* value);
	void SetFieldOverrides(std::unordered_map<std::string, FieldValue> values);

	const Ref<ScriptClass>& GetScriptClass() const { return m_ScriptClass; }
	const Coral::ManagedObject& GetManagedObject() const { return m_Instance; }
	bool IsStarted() const { return m_Started; }
	bool IsEnabled() const { return m_Enabled; }

private:
	friend class ScriptEngine;

	// Calls a method that takes no arguments when the class declares it.
	void InvokeIfPresent(const Coral::MethodName& method);
	template<typename... Args>
	void InvokeNamed(const std::string& method, Args... args);

	Ref<ScriptClass> m_ScriptClass;
	Coral::ManagedObject m_Instance;
	bool m_Started = false;
	bool m_Enabled = false;
	uint8_t m_HoldsCoroutines = 0; // written by the managed object
};

}
