/*
 * Loads managed assemblies into a context and relays questions about them through
 * s_ManagedFunctions. LoadAssembly adds a record whatever the outcome and leaves its id at -1 on
 * failure, and methods that pass a record's id to the managed side test it first. Internal calls
 * are gathered natively, then sent in one batch.
 */
#include "Scripting/Host/Assembly.h"

namespace Coral {

const std::vector<Type>& ManagedAssembly::GetTypes() const
{
	if (!m_TypesListed && m_AssemblyId >= 0)
	{
		int32_t count = 0;
		s_ManagedFunctions.GetAssemblyTypes(m_AssemblyId, nullptr, &count);
		std::vector<int32_t> ids(size_t(count > 0 ? count : 0));
		// The first call asks only for the count, the second fills ids and may change count. The
		// loop therefore stops at the smaller of the two sizes.
		s_ManagedFunctions.GetAssemblyTypes(m_AssemblyId, ids.data(), &count);
		for (size_t i = 0; i < ids.size() && i < size_t(count); ++i)
			m_Types.emplace_back(ids[i]);
	}
	// Also set for a failed load, whose list stays empty; later calls return the cached vector.
	m_TypesListed = true;
	return m_Types;
}

Type ManagedAssembly::GetType(std::string_view fullName) const
{
	if (m_AssemblyId < 0)
		return Type();
	ScopedString name(fullName);
	return Type(s_ManagedFunctions.GetTypeByName(m_AssemblyId, name));
}

void ManagedAssembly::AddInternalCall(std::string_view className, std::string_view fieldName, void* function)
{
	m_InternalCallNames.emplace_back(std::string(className), std::string(fieldName));
	m_InternalCallFunctions.push_back(function);
}

void ManagedAssembly::UploadInternalCalls()
{
	if (m_AssemblyId < 0)
		return;
	// The records own their strings, which must live until the call returns and are freed below.
	// The member lists are not cleared, so another upload sends the earlier entries again.
	std::vector<InternalCallRecord> records;
	records.reserve(m_InternalCallNames.size());
	for (size_t i = 0; i < m_InternalCallNames.size(); ++i)
		records.push_back({ String::New(m_InternalCallNames[i].first), String::New(m_InternalCallNames[i].second), m_InternalCallFunctions[i] });
	s_ManagedFunctions.SetInternalCalls(m_AssemblyId, records.data(), int32_t(records.size()));
	for (InternalCallRecord& record : records)
	{
		String::Free(record.ClassName);
		String::Free(record.FieldName);
	}
}

void ManagedAssembly::PrepareCalls(std::string_view preparerType, const std::atomic<uint8_t>& stop) const
{
	// The managed side reads the flag as a plain byte.
	static_assert(sizeof(std::atomic<uint8_t>) == 1 && std::atomic<uint8_t>::is_always_lock_free);
	if (m_AssemblyId < 0)
		return;
	ScopedString name(preparerType);
	s_ManagedFunctions.PrepareCalls(m_AssemblyId, name, const_cast<std::atomic<uint8_t>*>(&stop));
}

ManagedAssembly& AssemblyLoadContext::LoadAssembly(const std::string& path)
{
	ManagedAssembly& assembly = m_Assemblies.emplace_back();
	assembly.m_Path = path;
	if (!m_Handle)
		return assembly;
	ScopedString managedPath(path);
	// Preset to an error, so a status left unwritten counts as a failed load.
	int32_t status = int32_t(AssemblyLoadStatus::UnknownError);
	assembly.m_AssemblyId = s_ManagedFunctions.LoadAssembly(m_Handle, managedPath, &status);
	assembly.m_LoadStatus = AssemblyLoadStatus(status);
	if (assembly.m_LoadStatus != AssemblyLoadStatus::Success)
		assembly.m_AssemblyId = -1;
	return assembly;
}

}
