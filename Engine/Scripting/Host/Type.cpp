/*
 * Answers reflection queries by passing an id or handle to s_ManagedFunctions and wrapping the
 * reply in a native value. The methods of Type test the id first and give an empty, false or
 * invalid result for an invalid type, while Attribute, MethodInfo and FieldInfo pass their handles
 * on as they are. Names arrive as strings that TakeString converts and frees.
 */
#include "Scripting/Host/Type.h"
#include "Scripting/Host/ManagedObject.h"

#include <algorithm>

namespace Coral {

namespace {

	// The managed side answers lists in two calls: the count, then the items.
	template<typename Item, typename Owner>
	std::vector<Item> ListOf(void (*list)(Owner, void**, int32_t*), Owner owner)
	{
		int32_t count = 0;
		list(owner, nullptr, &count);
		std::vector<void*> handles(size_t(count > 0 ? count : 0));
		list(owner, handles.data(), &count);
		// The second call may report another count than the first. Shrinking drops unfilled slots,
		// and min keeps resize from adding null handles: 5 then 3 leaves 3, 5 then 8 leaves 5.
		handles.resize(std::min(handles.size(), size_t(count > 0 ? count : 0)));
		// The range constructor builds each Item from a handle, so Item must be constructible from
		// void*.
		return std::vector<Item>(handles.begin(), handles.end());
	}

}

Type Attribute::GetType() const { return Type(s_ManagedFunctions.GetAttributeType(m_Handle)); }

std::string MethodInfo::GetName() const { return TakeString(s_ManagedFunctions.GetMethodInfoName(m_Handle)); }

std::string FieldInfo::GetName() const { return TakeString(s_ManagedFunctions.GetFieldInfoName(m_Handle)); }
Type FieldInfo::GetType() const { return Type(s_ManagedFunctions.GetFieldInfoType(m_Handle)); }
TypeAccessibility FieldInfo::GetAccessibility() const { return TypeAccessibility(s_ManagedFunctions.GetFieldInfoAccessibility(m_Handle)); }

std::vector<Attribute> FieldInfo::GetAttributes() const
{
	return ListOf<Attribute>(s_ManagedFunctions.GetFieldInfoAttributes, m_Handle);
}

std::string Type::GetFullName() const { return IsValid() ? TakeString(s_ManagedFunctions.GetFullTypeName(m_Id)) : std::string(); }
bool Type::IsSubclassOf(const Type& base) const { return IsValid() && base.IsValid() && s_ManagedFunctions.IsTypeSubclassOf(m_Id, base.m_Id) != 0; }
bool Type::IsAbstract() const { return IsValid() && s_ManagedFunctions.IsTypeAbstract(m_Id) != 0; }
bool Type::IsSZArray() const { return IsValid() && s_ManagedFunctions.IsTypeSZArray(m_Id) != 0; }
Type Type::GetElementType() const { return IsValid() ? Type(s_ManagedFunctions.GetElementType(m_Id)) : Type(); }

std::vector<MethodInfo> Type::GetMethods() const
{
	return IsValid() ? ListOf<MethodInfo>(s_ManagedFunctions.GetTypeMethods, m_Id) : std::vector<MethodInfo>();
}

std::vector<FieldInfo> Type::GetFields() const
{
	return IsValid() ? ListOf<FieldInfo>(s_ManagedFunctions.GetTypeFields, m_Id) : std::vector<FieldInfo>();
}

ManagedObject Type::CreateInstance() const
{
	if (!IsValid())
		return {};
	void* handle = s_ManagedFunctions.CreateObject(m_Id, nullptr, nullptr, 0);
	// A null handle yields an invalid object without a type; otherwise the caller holds the handle
	// until it calls Destroy.
	return handle ? ManagedObject(handle, *this) : ManagedObject();
}

}
