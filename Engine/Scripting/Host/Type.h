#pragma once

#include "Scripting/Host/Arguments.h"
#include "Scripting/Host/ManagedFunctions.h"
#include "Scripting/Host/MethodName.h"

#include <string>
#include <vector>

namespace Coral {

class ManagedObject;
class Type;

class Attribute
{
public:
	explicit Attribute(void* handle) : m_Handle(handle) {}
	Type GetType() const;

private:
	void* m_Handle;
};

class MethodInfo
{
public:
	explicit MethodInfo(void* handle) : m_Handle(handle) {}
	std::string GetName() const;

private:
	void* m_Handle;
};

// 0 public, 1 private, 2 protected, 3 internal, 4 protected internal, 5 private protected.
enum class TypeAccessibility : int32_t { Public = 0, Private, Protected, Internal, ProtectedPublic, PrivateProtected };

class FieldInfo
{
public:
	explicit FieldInfo(void* handle) : m_Handle(handle) {}
	std::string GetName() const;
	Type GetType() const;
	TypeAccessibility GetAccessibility() const;
	std::vector<Attribute> GetAttributes() const;

private:
	void* m_Handle;
};

// A managed type, named by its number in the host's type registry; -1 is no type.
class Type
{
public:
	Type() = default;
	explicit Type(int32_t id) : m_Id(id) {}

	int32_t GetTypeId() const { return m_Id; }
	bool IsValid() const { return m_Id >= 0; }

	std::string GetFullName() const;
	bool IsSubclassOf(const Type& base) const;
	bool IsAbstract() const;
	bool IsSZArray() const;
	Type GetElementType() const;
	std::vector<MethodInfo> GetMethods() const;
	std::vector<FieldInfo> GetFields() const;

	// A new object made with the constructor that takes no arguments; invalid when that failed.
	ManagedObject CreateInstance() const;

	template<typename... Args>
	void InvokeStaticMethod(const MethodName& method, Args... args) const
	{
		ArgumentPack<Args...> pack(args...);
		s_ManagedFunctions.InvokeStaticMethodRet(m_Id, method.Id(), method.Managed(), pack.Values.data(), pack.Codes.data(), pack.Count, nullptr, 0);
	}

	// For methods returning an int or a string; the default value when the call yields nothing.
	template<typename Result, typename... Args>
	Result InvokeStaticMethodRet(const MethodName& method, Args... args) const
	{
		ArgumentPack<Args...> pack(args...);
		if constexpr (std::is_same_v<Result, std::string>)
		{
			String result;
			s_ManagedFunctions.InvokeStaticMethodRet(m_Id, method.Id(), method.Managed(), pack.Values.data(), pack.Codes.data(), pack.Count, &result, uint8_t(ArgumentCode::String));
			return TakeString(result);
		}
		else
		{
			static_assert(std::is_same_v<Result, int32_t>, "static calls return an int or a string");
			int32_t result = 0;
			s_ManagedFunctions.InvokeStaticMethodRet(m_Id, method.Id(), method.Managed(), pack.Values.data(), pack.Codes.data(), pack.Count, &result, uint8_t(ArgumentCode::Int32));
			return result;
		}
	}

private:
	int32_t m_Id = -1;
};

}
