/*
 * Creates the managed object behind one attached script and carries calls and field values from
 * the engine to it. The constructor binds the object to an entity; the lifecycle code then applies
 * the field overrides and calls OnCreate, in that order, so a script finds its configured values
 * there. Calls by name funnel through one template that checks the class first, while a few fixed
 * calls go straight to the object. The destructor cuts the shared coroutine flag before it gives
 * the object up.
 */
#include "Scripting/ScriptInstance.h"
#include "Core/Log.h"

namespace Zelvane {

namespace {

	// Built once and shared by all instances; InvokeNamed, by contrast, makes a MethodName on
	// every call.
	const Coral::MethodName s_SetID("SetID");
	const Coral::MethodName s_OnCreate("OnCreate");
	const Coral::MethodName s_OnUpdate("OnUpdate");
	const Coral::MethodName s_TickCoroutines("__TickCoroutines");
	const Coral::MethodName s_SetCoroutineFlag("__SetCoroutineFlag");
	const Coral::MethodName s_InternalDestroy("__OnDestroy");
	const Coral::MethodName s_SetCollectionBytes("SetCollectionBytes");
	const Coral::MethodName s_SetEntityFieldID("SetEntityFieldID");
	const Coral::MethodName s_SetEnumField("SetEnumField");
	const Coral::MethodName s_SetPrefabFieldID("SetPrefabFieldID");

	// Bytes of Data that a plain field of the type holds; 0 for types written another way.
	size_t PlainValueSize(ScriptFieldType type)
	{
		switch (type)
		{
		case ScriptFieldType::Float: case ScriptFieldType::Int: case ScriptFieldType::UInt: return 4;
		case ScriptFieldType::Double: case ScriptFieldType::Long: case ScriptFieldType::ULong: case ScriptFieldType::Vector2: return 8;
		case ScriptFieldType::Char: case ScriptFieldType::Short: case ScriptFieldType::UShort: return 2;
		case ScriptFieldType::Byte: case ScriptFieldType::Bool: return 1;
		case ScriptFieldType::Vector3: return 12;
		case ScriptFieldType::Vector4: case ScriptFieldType::Color: return 16;
		// Entity, String, Enum and the asset references end here, which sends SetFieldOverrides on
		// to their own branches.
		default: return 0;
		}
	}

	// These types are all written as a 64-bit id through SetPrefabFieldID, not just Prefab.
	bool IsAssetReference(ScriptFieldType type)
	{
		switch (type)
		{
		case ScriptFieldType::Prefab: case ScriptFieldType::AudioClip: case ScriptFieldType::Texture:
		case ScriptFieldType::Material: case ScriptFieldType::Mesh: case ScriptFieldType::Font:
			return true;
		default:
			return false;
		}
	}

}

ScriptInstance::ScriptInstance(Ref<ScriptClass> scriptClass, UUID entityID)
	: m_ScriptClass(std::move(scriptClass))
{
	m_Instance = m_ScriptClass->Instantiate();
	m_Instance.InvokeMethod(s_SetID, uint64_t(entityID));
	// The managed side keeps this address and writes through it, so the instance must stay at one
	// place in memory while it lives.
	m_Instance.InvokeMethod(s_SetCoroutineFlag, static_cast<void*>(&m_HoldsCoroutines));
}

ScriptInstance::~ScriptInstance()
{
	// The managed object may outlive this one (a script can keep it): it must not write here then.
	m_Instance.InvokeMethod(s_SetCoroutineFlag, static_cast<void*>(nullptr));
	m_Instance.Destroy();
}

void ScriptInstance::InvokeIfPresent(const Coral::MethodName& method)
{
	if (m_ScriptClass->HasMethod(method))
		m_Instance.InvokeMethod(method);
}

void ScriptInstance::InvokeOnCreate() { InvokeIfPresent(s_OnCreate); }
void ScriptInstance::InvokeOnUpdate() { InvokeIfPresent(s_OnUpdate); }
void ScriptInstance::TickCoroutines() { m_Instance.InvokeMethod(s_TickCoroutines); }
void ScriptInstance::InvokeInternalDestroy() { m_Instance.InvokeMethod(s_InternalDestroy); }

// A missing method or an empty name is skipped silently. The class is asked by name alone, so
// argument types are not compared here.
template<typename... Args>
void ScriptInstance::InvokeNamed(const std::string& method, Args... args)
{
	if (method.empty() || !m_ScriptClass->HasMethod(method))
		return;
	m_Instance.InvokeMethod(Coral::MethodName(method), args...);
}

void ScriptInstance::InvokeEntityEvent(const std::string& method, const Coral::ManagedObject* other)
{
	// With no other entity an empty argument is still passed, so the method is invoked with one
	// argument either way.
	InvokeNamed(method, other ? other->AsArgument() : Coral::ObjectArgument{});
}

void ScriptInstance::InvokeMethod(const std::string& method) { InvokeNamed(method); }
void ScriptInstance::InvokeMethod(const std::string& method, int32_t value) { InvokeNamed(method, value); }
void ScriptInstance::InvokeMethod(const std::string& method, float value) { InvokeNamed(method, value); }
void ScriptInstance::InvokeMethod(const std::string& method, bool value) { InvokeNamed(method, value); }

void ScriptInstance::InvokeMethod(const std::string& method, const std::string& text)
{
	// A named local, so that the string outlives the call that uses it.
	Coral::ScopedString managed(text);
	InvokeNamed(method, managed.Get());
}

// The value's type is not checked: it must point to storage laid out as the field expects. Unknown
// names are ignored without a log.
void ScriptInstance::SetFieldValue(const std::string& field, const void* value)
{
	if (m_ScriptClass->GetFields().contains(field))
		m_Instance.SetFieldValueRaw(field, value);
}

void ScriptInstance::SetFieldOverrides(std::unordered_map<std::string, FieldValue> values)
{
	const ScriptFieldMap fields = m_ScriptClass->GetFields();
	for (const auto& [name, value] : values)
	{
		auto it = fields.find(name);
		if (it == fields.end())
		{
			ZV_CORE_ERROR("An override was encountered for a field that does not exist: {}", name);
			continue;
		}
		const ScriptField& field = it->second;
		Coral::ScopedString fieldName(name);
		// Tested first because Type is the element type here: a list of Float would otherwise pass
		// the size test below (4 > 0) and be written as a single float.
		if (field.IsCollection)
		{
			std::vector<uint8_t> bytes = BuildCollectionBytes(value.Items, field.Type);
			m_Instance.InvokeMethod(s_SetCollectionBytes, fieldName.Get(), static_cast<void*>(bytes.data()), int32_t(bytes.size()));
		}
		else if (PlainValueSize(field.Type) > 0)
			m_Instance.SetFieldValueRaw(name, value.Data.data());
		else if (field.Type == ScriptFieldType::Entity)
			m_Instance.InvokeMethod(s_SetEntityFieldID, fieldName.Get(), value.Get<uint64_t>());
		else if (field.Type == ScriptFieldType::String)
		{
			Coral::ScopedString text(value.StringValue);
			m_Instance.SetFieldValueRaw(name, &text.Get());
		}
		else if (field.Type == ScriptFieldType::Enum)
			m_Instance.InvokeMethod(s_SetEnumField, fieldName.Get(), int64_t(value.Get<int32_t>()));
		else if (IsAssetReference(field.Type))
			m_Instance.InvokeMethod(s_SetPrefabFieldID, fieldName.Get(), value.Get<uint64_t>());
	}
}

}
