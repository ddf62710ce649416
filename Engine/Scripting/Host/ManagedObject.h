#pragma once

#include "Scripting/Host/Type.h"

#include <string_view>

namespace Coral {

// A handle to a managed object (a GCHandle) and its type. Copies share the object;
// Destroy releases it, once.
class ManagedObject
{
public:
	ManagedObject() = default;
	ManagedObject(void* handle, Type type) : m_Handle(handle), m_Type(type) {}

	bool IsValid() const { return m_Handle != nullptr; }
	void* GetHandle() const { return m_Handle; }
	const Type& GetType() const { return m_Type; }
	ObjectArgument AsArgument() const { return { m_Handle }; }

	template<typename... Args>
	void InvokeMethod(const MethodName& method, Args... args) const
	{
		if (!m_Handle)
			return;
		ArgumentPack<Args...> pack(args...);
		s_ManagedFunctions.InvokeMethod(m_Handle, m_Type.GetTypeId(), method.Id(), method.Managed(), pack.Values.data(), pack.Codes.data(), pack.Count);
	}

	template<typename... Args>
	void InvokeMethod(std::string_view method, Args... args) const { InvokeMethod(MethodName(method), args...); }

	// Raw field values, laid out as the managed field holds them; strings travel as String.
	void SetFieldValueRaw(std::string_view field, const void* value) const;
	void GetFieldValueRaw(std::string_view field, void* value) const;

	void Destroy();

private:
	void* m_Handle = nullptr;
	Type m_Type;
};

}
