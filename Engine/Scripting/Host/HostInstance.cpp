/*
 * Starts the .NET runtime through hostfxr and connects it to Coral.Managed. Initialize locates
 * hostfxr, opens a runtime context, obtains the managed entry point and has it fill
 * s_ManagedFunctions, the table through which native code then calls managed code. Messages and
 * exceptions travel the other way through two static callbacks, shared by all hosts of the
 * process. Load contexts can be created only between a successful Initialize and Shutdown, which
 * closes the hostfxr context but leaves the table and callbacks as they are.
 */
#include "Scripting/Host/HostInstance.h"
#include "Scripting/Host/Assembly.h"
#include "Scripting/Host/ManagedFunctions.h"

#include <coreclr_delegates.h>
#include <hostfxr.h>
#include <nethost.h>

#include <dlfcn.h>

namespace Coral {

// All null until Initialize passes it to the managed side, so nothing may be called through it
// earlier.
ManagedFunctions s_ManagedFunctions{};

namespace {

	struct HostFxr
	{
		hostfxr_initialize_for_runtime_config_fn InitializeForRuntimeConfig = nullptr;
		hostfxr_get_runtime_delegate_fn GetRuntimeDelegate = nullptr;
		hostfxr_close_fn Close = nullptr;
	};

	// The managed side receives plain function pointers with no user data, so the host's callbacks
	// have to sit in statics.
	MessageCallbackFn s_MessageCallback = nullptr;
	ExceptionCallbackFn s_ExceptionCallback = nullptr;

	void OnManagedMessage(String message, int32_t level)
	{
		// ToUTF8 yields a temporary, so the view is valid only during the callback; a receiver
		// that keeps the text must copy it.
		if (s_MessageCallback)
			s_MessageCallback(message.ToUTF8(), MessageLevel(level));
	}

	void OnManagedException(String message)
	{
		if (s_ExceptionCallback)
			s_ExceptionCallback(message.ToUTF8());
	}

	// Asks nethost for the path of hostfxr and resolves three functions from it. The library stays
	// loaded, because the pointers in fxr, and later m_CloseContext, lead into it.
	bool LoadHostFxr(const std::filesystem::path& dotnetRoot, HostFxr& fxr)
	{
		get_hostfxr_parameters parameters{ sizeof(get_hostfxr_parameters), nullptr, nullptr };
		// The parameters only borrow these characters, so root must outlive the get_hostfxr_path
		// call.
		const std::string root = dotnetRoot.string();
		if (!dotnetRoot.empty())
			parameters.dotnet_root = root.c_str();
		char path[4096];
		size_t size = sizeof(path);
		if (get_hostfxr_path(path, &size, &parameters) != 0)
			return false;
		void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
		if (!library)
			return false;
		fxr.InitializeForRuntimeConfig = reinterpret_cast<hostfxr_initialize_for_runtime_config_fn>(dlsym(library, "hostfxr_initialize_for_runtime_config"));
		fxr.GetRuntimeDelegate = reinterpret_cast<hostfxr_get_runtime_delegate_fn>(dlsym(library, "hostfxr_get_runtime_delegate"));
		fxr.Close = reinterpret_cast<hostfxr_close_fn>(dlsym(library, "hostfxr_close"));
		return fxr.InitializeForRuntimeConfig && fxr.GetRuntimeDelegate && fxr.Close;
	}

	using ManagedInitializeFn = int32_t (*)(void** functions, int32_t count, void (*message)(String, int32_t), void (*exception)(String), int32_t filter);

}

CoralInitStatus HostInstance::Initialize(const HostSettings& settings)
{
	if (m_Initialized)
		return CoralInitStatus::Success;

	const std::filesystem::path managedPath = settings.CoralDirectory / "Coral.Managed.dll";
	std::error_code error;
	if (!std::filesystem::is_regular_file(managedPath, error))
		return CoralInitStatus::CoralManagedNotFound;

	HostFxr fxr;
	if (!LoadHostFxr(settings.DotNetRoot, fxr))
		return CoralInitStatus::DotNetNotFound;

	const std::string runtimeConfig = (settings.CoralDirectory / "Coral.Managed.runtimeconfig.json").string();
	hostfxr_handle context = nullptr;
	// Positive codes mean the runtime was already running in this process: the new context attaches to it.
	if (fxr.InitializeForRuntimeConfig(runtimeConfig.c_str(), nullptr, &context) < 0 || !context)
	{
		if (context)
			fxr.Close(context);
		return CoralInitStatus::CoralManagedInitError;
	}

	load_assembly_and_get_function_pointer_fn loadAssembly = nullptr;
	ManagedInitializeFn initialize = nullptr;
	// Each step runs only if the one before it succeeded and left a non-null pointer.
	// UNMANAGEDCALLERSONLY_METHOD takes the place of a delegate type name.
	bool started = fxr.GetRuntimeDelegate(context, hdt_load_assembly_and_get_function_pointer, reinterpret_cast<void**>(&loadAssembly)) == 0 && loadAssembly &&
		loadAssembly(managedPath.c_str(), "Coral.Managed.ManagedHost, Coral.Managed", "Initialize", UNMANAGEDCALLERSONLY_METHOD, nullptr, reinterpret_cast<void**>(&initialize)) == 0 &&
		initialize;

	// Set before initialize runs, so that messages and exceptions raised during it already reach
	// the callbacks.
	s_MessageCallback = settings.MessageCallback;
	s_ExceptionCallback = settings.ExceptionCallback;
	// Treats the struct as an array of pointers, which holds only while it contains nothing but
	// pointers: ten of them on a 64-bit system give 80 / 8 = 10.
	constexpr int32_t functionCount = int32_t(sizeof(ManagedFunctions) / sizeof(void*));
	started = started && initialize(reinterpret_cast<void**>(&s_ManagedFunctions), functionCount, &OnManagedMessage, &OnManagedException, int32_t(settings.MessageFilter)) == 0;
	if (!started)
	{
		fxr.Close(context);
		return CoralInitStatus::CoralManagedInitError;
	}

	m_HostContext = context;
	m_CloseContext = fxr.Close;
	m_Initialized = true;
	return CoralInitStatus::Success;
}

void HostInstance::Shutdown()
{
	if (!m_Initialized)
		return;
	m_CloseContext(static_cast<hostfxr_handle>(m_HostContext));
	m_HostContext = nullptr;
	m_Initialized = false;
}

AssemblyLoadContext HostInstance::CreateAssemblyLoadContext(std::string_view name)
{
	if (!m_Initialized)
		return AssemblyLoadContext();
	ScopedString managedName(name);
	return AssemblyLoadContext(s_ManagedFunctions.CreateAssemblyLoadContext(managedName));
}

void HostInstance::UnloadAssemblyLoadContext(AssemblyLoadContext& context)
{
	if (m_Initialized && context.m_Handle)
		s_ManagedFunctions.UnloadAssemblyLoadContext(context.m_Handle);
	// Done even when the host is shut down. References that LoadAssembly returned for this context
	// dangle from here on.
	context.m_Handle = nullptr;
	context.m_Assemblies.clear();
}

}
