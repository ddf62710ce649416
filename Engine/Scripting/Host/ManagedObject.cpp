/*
 * Forwards field access and release to the managed side by handle, and does nothing when the
 * handle is null. Destroy clears the handle of this copy only; other copies still hold the
 * released one.
 */
#include "Scripting/Host/ManagedObject.h"

namespace Coral {

void ManagedObject::SetFieldValueRaw(std::string_view field, const void* value) const
{
	if (!m_Handle)
		return;
	ScopedString name(field);
	s_ManagedFunctions.SetFieldValue(m_Handle, m_Type.GetTypeId(), name, value);
}

void ManagedObject::GetFieldValueRaw(std::string_view field, void* value) const
{
	if (!m_Handle)
		return;
	ScopedString name(field);
	s_ManagedFunctions.GetFieldValue(m_Handle, m_Type.GetTypeId(), name, value);
}

void ManagedObject::Destroy()
{
	if (!m_Handle)
		return;
	s_ManagedFunctions.DestroyObject(m_Handle);
	m_Handle = nullptr;
}

}
