#pragma once

#include "Scripting/Host/Type.h"

#include <atomic>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace Coral {

enum class AssemblyLoadStatus : int32_t
{
	Success = 0,
	FileNotFound = 1,
	FileLoadFailure = 2,
	InvalidFilePath = 3,
	InvalidAssembly = 4,
	UnknownError = 5,
};

// One load of an assembly into a context, successful or not; a failed record has no types.
class ManagedAssembly
{
public:
	AssemblyLoadStatus GetLoadStatus() const { return m_LoadStatus; }
	const std::string& GetPath() const { return m_Path; }

	const std::vector<Type>& GetTypes() const;
	// Type by full name; an invalid type (id -1) when the assembly has none of that name.
	Type GetType(std::string_view fullName) const;

	// Collects (class, static function-pointer field, native function); UploadInternalCalls sets them all.
	void AddInternalCall(std::string_view className, std::string_view fieldName, void* function);
	void UploadInternalCalls();

	// Compiles ahead what the host's first calls into this assembly's context run, then the methods
	// that the static Methods() of the named type of this assembly lists; stops early once stop is set.
	void PrepareCalls(std::string_view preparerType, const std::atomic<uint8_t>& stop) const;

private:
	friend class AssemblyLoadContext;

	int32_t m_AssemblyId = -1;
	AssemblyLoadStatus m_LoadStatus = AssemblyLoadStatus::UnknownError;
	std::string m_Path;
	mutable std::vector<Type> m_Types;
	mutable bool m_TypesListed = false;
	std::vector<std::pair<std::string, std::string>> m_InternalCallNames;
	std::vector<void*> m_InternalCallFunctions;
};

// A collectible managed context; unloading it unloads every assembly loaded into it.
class AssemblyLoadContext
{
public:
	AssemblyLoadContext() = default;
	explicit AssemblyLoadContext(void* handle) : m_Handle(handle) {}

	bool IsValid() const { return m_Handle != nullptr; }

	// Always yields a record of this context; its status tells whether the load worked.
	ManagedAssembly& LoadAssembly(const std::string& path);

private:
	friend class HostInstance;

	void* m_Handle = nullptr;
	std::deque<ManagedAssembly> m_Assemblies; // records keep their addresses
};

}
