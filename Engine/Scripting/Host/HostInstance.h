#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Coral {

enum class CoralInitStatus : int32_t
{
	Success = 0,
	CoralManagedNotFound = 1,
	CoralManagedInitError = 2,
	DotNetNotFound = 3,
};

enum class MessageLevel : int32_t
{
	Trace = 1,
	Info = 2,
	Warning = 4,
	Error = 8,
	All = Trace | Info | Warning | Error,
};

using MessageCallbackFn = void (*)(std::string_view message, MessageLevel level);
using ExceptionCallbackFn = void (*)(std::string_view message);

struct HostSettings
{
	std::filesystem::path CoralDirectory; // where "Coral.Managed.dll" and its runtimeconfig are
	MessageCallbackFn MessageCallback = nullptr;
	MessageLevel MessageFilter = MessageLevel::All;
	ExceptionCallbackFn ExceptionCallback = nullptr;
	std::filesystem::path DotNetRoot; // empty: found the usual way (app-local, DOTNET_ROOT, install locations)
};

class AssemblyLoadContext;

// The .NET runtime of the process and the managed half of the host. The runtime cannot be
// unloaded: shutting a host down closes its context, a later Initialize attaches again.
class HostInstance
{
public:
	CoralInitStatus Initialize(const HostSettings& settings);
	void Shutdown();
	bool IsInitialized() const { return m_Initialized; }

	AssemblyLoadContext CreateAssemblyLoadContext(std::string_view name);
	void UnloadAssemblyLoadContext(AssemblyLoadContext& context);

private:
	bool m_Initialized = false;
	void* m_HostContext = nullptr;
	int32_t (*m_CloseContext)(void*) = nullptr;
};

}
