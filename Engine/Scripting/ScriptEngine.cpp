/*
 * Runs the managed side of scripting: starts the .NET host, loads the core, library, app and
 * package assemblies into one load context, and reflects entity classes into ScriptClass objects.
 * PrefetchHost can start the host on another thread, and Init then moves the loading there too.
 * The engine's entry points pass through AwaitLoading, which waits for that work and applies a
 * scene context set meanwhile. Reload keeps the host and replaces the context. Managed instances
 * and classes have to be dropped before their context is unloaded.
 */
#include "Scripting/ScriptEngine.h"
#include "Core/Allocator.h"
#include "Core/Log.h"
#include "Core/Profiling.h"
#include "Scene/Entity.h"
#include "Scene/ScriptFieldOverrides.h"
#include "Project/Project.h"
#include "Scripting/ScriptBridge.h"
#include "Scripting/ScriptEngineData.h"
#include "Utils/StringUtils.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <future>
#include <mutex>
#include <utility>

namespace Zelvane {

namespace {

	// Null until StateBlock is first called, which is why Shutdown, Reload and UnloadAssemblies
	// test it.
	ScriptEngineData* s_Data = nullptr;

	// Made on first use and never freed: it lives until the process ends.
	ScriptEngineData& StateBlock()
	{
		if (!s_Data)
			s_Data = new ScriptEngineData();
		return *s_Data;
	}
	std::unordered_map<std::string, std::string> s_EnumMemberCache; // lives across reloads
	const ScriptFieldMap s_EmptyFieldMap;

	const Coral::MethodName s_EnumMembers("EnumMembers");

	void LogCoralMessage(std::string_view message, Coral::MessageLevel level)
	{
		switch (level)
		{
		case Coral::MessageLevel::Warning: ZV_CORE_WARN("[Coral] {}", message); break;
		case Coral::MessageLevel::Error: ZV_CORE_ERROR("[Coral] {}", message); break;
		default: ZV_CORE_TRACE("[Coral] {}", message); break;
		}
	}

	// A host started ahead of Init, and what it reported until it was taken over; then the
	// assembly loading that Init hands to it, until the first use of the engine waits for it.
	struct HostPrefetch
	{
		// Valid from PrefetchHost until TakePrefetchedHost calls get(), so valid() also answers
		// whether a prefetched host still has to be taken.
		std::future<Coral::CoralInitStatus> Started;
		std::mutex Mutex;
		bool Holding = false; // guarded by Mutex
		std::vector<std::pair<std::string, Coral::MessageLevel>> Messages;

		std::future<void> Loaded;
		std::atomic<bool> LoadPending = false;
		bool HoldsLines = false; // Init's thread's lines wait until the loading is taken
		std::atomic<uint8_t> Awaited = 0; // set once Init's thread waits for the loading
		// A scene context set meanwhile, made current when the loading is taken.
		bool ContextPending = false;
		Ref<Scene> Context;

		// The load context and core assembly made with the host, until the host is taken; then
		// whether the engine's context came that way, until the loading takes it.
		Coral::AssemblyLoadContext LoadContext;
		// Points at an assembly obtained from LoadContext; stays null when the prefetch started
		// the host alone or the host failed to start.
		Coral::ManagedAssembly* Core = nullptr;
		std::filesystem::path CorePath;
		bool CoreAhead = false;
	};
	HostPrefetch s_HostPrefetch;
	// The thread that loads for Init: what it reaches of the engine must not wait for itself.
	thread_local bool t_LoadingThread = false;

	// Called by the host for its messages. While a prefetched host is untaken they are stored as
	// owned copies, since the view may not outlive the call; otherwise they are logged after the
	// lock is released.
	void OnCoralMessage(std::string_view message, Coral::MessageLevel level)
	{
		{
			std::scoped_lock lock(s_HostPrefetch.Mutex);
			if (s_HostPrefetch.Holding)
			{
				s_HostPrefetch.Messages.emplace_back(message, level);
				return;
			}
		}
		LogCoralMessage(message, level);
	}

	void OnCoralException(std::string_view message)
	{
		ZV_CORE_ERROR("[Coral] Unhandled managed exception: {}", message);
	}

	// Returns false when fewer than size bytes can be read at the offset, so a truncated file
	// fails the check that needed them.
	bool ReadAt(std::ifstream& file, std::streamoff offset, void* value, size_t size)
	{
		file.seekg(offset);
		return bool(file.read(static_cast<char*>(value), std::streamsize(size)));
	}

	bool LoadSucceeded(const Coral::ManagedAssembly& assembly)
	{
		return assembly.GetLoadStatus() == Coral::AssemblyLoadStatus::Success;
	}

	// Recognises "C:/Game.dll" on platforms whose filesystem library does not call a drive path
	// absolute. "C:Game.dll" fails, and backslashes have to be turned into forward slashes
	// beforehand.
	bool IsDriveAbsolute(const std::string& path)
	{
		return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '/';
	}

	// Skips the Entity base itself, unrelated types and abstract classes, which cannot be
	// instantiated. The map is keyed by full name, so a class registered later replaces an earlier
	// one of the same name.
	void RegisterEntityTypesFromAssembly(const Coral::ManagedAssembly& assembly, const Coral::Type& entityType)
	{
		for (const Coral::Type& type : assembly.GetTypes())
		{
			const std::string fullName = type.GetFullName();
			if (fullName == "ZelvaneEngine.Entity" || !type.IsSubclassOf(entityType) || type.IsAbstract())
				continue;
			Ref<ScriptClass> scriptClass = Ref<ScriptClass>::Create(type);
			ScriptEngine::ReflectClass(scriptClass, type);
			s_Data->EntityClasses[fullName] = scriptClass;
		}
	}

}

// Tells managed assemblies from native libraries by reading a few header fields, without loading
// the file. A missing, short or differently shaped file gives false.
bool IsManagedAssembly(const std::filesystem::path& path)
{
	std::ifstream file(path, std::ios::binary);
	if (!file)
		return false;
	uint16_t dosMagic = 0;
	uint32_t peOffset = 0;
	uint32_t peSignature = 0;
	uint16_t optionalMagic = 0;
	uint32_t clrHeader = 0;
	if (!ReadAt(file, 0, &dosMagic, 2) || dosMagic != 0x5A4D)
		return false;
	if (!ReadAt(file, 60, &peOffset, 4) || !ReadAt(file, peOffset, &peSignature, 4) || peSignature != 0x4550)
		return false;
	if (!ReadAt(file, std::streamoff(peOffset) + 24, &optionalMagic, 2))
		return false;
	// The optional header starts 24 bytes after the PE signature's offset, and its format decides
	// how far in the CLR entry lies. With peOffset 128 the header is at 152 and the entry at 376
	// for 0x20B, otherwise at 360.
	const std::streamoff clrEntry = std::streamoff(peOffset) + 24 + (optionalMagic == 0x20B ? 224 : 208);
	return ReadAt(file, clrEntry, &clrHeader, 4) && clrHeader != 0;
}

// A relative module path is taken from the project directory: "Bin/Game.dll" becomes
// <project>/Bin/Game.dll. Of an absolute path just the file name is kept and sought in the asset
// directory's Scripts folder, so "C:/Work/Game.dll" becomes <project>/<assets>/Scripts/Game.dll.
std::filesystem::path ResolveAppAssemblyPath(const std::filesystem::path& projectDirectory, const std::filesystem::path& assetDirectory, const std::string& scriptModulePath)
{
	const std::string module = Utils::ForwardSlashes(scriptModulePath);
	const std::filesystem::path modulePath(module);
	if (!IsDriveAbsolute(module) && !modulePath.is_absolute())
		return projectDirectory / modulePath;
	return projectDirectory / assetDirectory / "Scripts" / module.substr(module.find_last_of('/') + 1);
}

std::vector<std::filesystem::path> ResolvePackageAssemblyPaths(const std::filesystem::path& appAssemblyPath, const std::vector<std::string>& packages)
{
	std::vector<std::filesystem::path> paths;
	for (const std::string& name : packages)
	{
		// The suffix is appended to the text, so a dotted name stays whole: "My.Tools" gives
		// "My.Tools.dll". A relative name is placed beside the app assembly, while an absolute one
		// keeps its own folder.
		const std::filesystem::path file = name + ".dll";
		paths.push_back(std::filesystem::path(name).is_absolute() ? file : appAssemblyPath.parent_path() / file);
	}
	return paths;
}

// Costs one atomic load once the loading is taken. The result is null if no state block has been
// made yet.
ScriptEngineData* ScriptEngine::GetData()
{
	if (s_HostPrefetch.LoadPending.load(std::memory_order_acquire)) [[unlikely]]
		AwaitLoading();
	return s_Data;
}

void ScriptEngine::AwaitLoading()
{
	// The exchange lets a single caller through for each loading, so get() is called once on the
	// future. The loading thread returns at once, because waiting for its own result would never
	// end.
	if (t_LoadingThread || !s_HostPrefetch.LoadPending.exchange(false, std::memory_order_acq_rel))
		return;
	ZV_PROFILE_FUNC();
	// Set before waiting, so that PrepareCalls on the loading thread can see it and stop early.
	s_HostPrefetch.Awaited.store(1, std::memory_order_relaxed);
	// Also rethrows here an exception that left the loading.
	s_HostPrefetch.Loaded.get();
	if (std::exchange(s_HostPrefetch.HoldsLines, false))
		Log::ReleaseHeldLines();
	// Comes last because the context has to meet the loaded assemblies. Both exchanges reset their
	// fields for the next loading.
	if (std::exchange(s_HostPrefetch.ContextPending, false))
		AssignSceneContext(std::exchange(s_HostPrefetch.Context, nullptr));
}

// Returns true when the scene was kept for later and the caller has nothing more to do. A later
// call replaces the kept scene, and the separate flag lets a null scene be remembered as well.
bool ScriptEngine::DeferSceneContext(const Ref<Scene>& scene)
{
	if (t_LoadingThread || !s_HostPrefetch.LoadPending.load(std::memory_order_acquire))
		return false;
	s_HostPrefetch.Context = scene;
	s_HostPrefetch.ContextPending = true;
	return true;
}

void ScriptEngine::Init(const ScriptEngineConfig& config)
{
	ZV_PROFILE_FUNC();
	// An earlier loading has to finish first, since it reads the Config that is replaced below.
	AwaitLoading();
	MemoryCategoryScope memoryCategory(MemoryCategoryScripting);
	StateBlock().Config = config;

	// A host still starting ahead takes the loading too; the caller goes on meanwhile, its lines
	// held back so that the loading's lines come first, as they would have.
	if (s_HostPrefetch.Started.valid())
	{
		// Both paths are worked out on the calling thread and captured by value, so the loading
		// does not have to ask the active project for them.
		const std::filesystem::path appAssemblyPath = GetAppAssemblyPath();
		std::vector<std::filesystem::path> packages = GetPackageAssemblyPaths();
		s_HostPrefetch.HoldsLines = Log::HoldThreadLines();
		s_HostPrefetch.Loaded = std::async(std::launch::async, [appAssemblyPath, packages = std::move(packages)] {
			t_LoadingThread = true;
			MemoryCategoryScope loadingCategory(MemoryCategoryScripting);
			InitHost();
			if (s_Data->HostInitialized)
				LoadAllAssemblies(appAssemblyPath, packages);
		});
		// Stored after Loaded has been assigned; the release pairs with the acquiring reads, so
		// whoever sees true also sees the future it has to wait on.
		s_HostPrefetch.LoadPending.store(true, std::memory_order_release);
		return;
	}

	if (!s_Data->HostInitialized)
		InitHost();
	else if (s_Data->LoadContextCreated)
	{
		// The host is already running with a context loaded, so this Init replaces the assemblies
		// without starting the host again.
		DropLoadedClasses();
		UnloadAssemblies();
	}

	if (!s_Data->HostInitialized)
		return;
	LoadAllAssemblies(GetAppAssemblyPath(), GetPackageAssemblyPaths());
}

namespace {
	Coral::CoralInitStatus StartHost(Coral::HostInstance& host, const std::string& directory)
	{
		Coral::HostSettings settings;
		settings.CoralDirectory = directory;
		settings.MessageCallback = &OnCoralMessage;
		settings.MessageFilter = Coral::MessageLevel::All;
		settings.ExceptionCallback = &OnCoralException;
		return host.Initialize(settings);
	}

	// Waits for the prefetched host, then logs what it reported, in order.
	Coral::CoralInitStatus TakePrefetchedHost()
	{
		// Leaves Started invalid, so InitHost would start a host directly if it were called again.
		const Coral::CoralInitStatus status = s_HostPrefetch.Started.get();
		std::vector<std::pair<std::string, Coral::MessageLevel>> messages;
		{
			// Holding ends and the messages are taken under the same lock, so a message either
			// lands in this batch or is logged directly. The logging itself happens outside the
			// lock.
			std::scoped_lock lock(s_HostPrefetch.Mutex);
			s_HostPrefetch.Holding = false;
			messages.swap(s_HostPrefetch.Messages);
		}
		for (const auto& [message, level] : messages)
			LogCoralMessage(message, level);
		if (s_HostPrefetch.Core)
		{
			// Core was obtained from this context before the move, so the pointer is usable only
			// if moving a context leaves its assemblies where they are.
			s_Data->AppLoadContext = std::move(s_HostPrefetch.LoadContext);
			s_Data->LoadContextCreated = true;
			s_Data->CoreAssembly = std::exchange(s_HostPrefetch.Core, nullptr);
			s_Data->CoreAssemblyFilepath = s_HostPrefetch.CorePath;
			s_HostPrefetch.CoreAhead = true;
		}
		return status;
	}
}

// Starts the host on another thread and, given a path, loads the core assembly there too. Does
// nothing when a host is running or already being started.
void ScriptEngine::PrefetchHost(const std::filesystem::path& coreAssemblyPath)
{
	AwaitLoading();
	ScriptEngineData& data = StateBlock();
	if (data.HostInitialized || s_HostPrefetch.Started.valid())
		return;
	{
		// Holding is switched on before the thread exists, so the host's very first messages are
		// caught.
		std::scoped_lock lock(s_HostPrefetch.Mutex);
		s_HostPrefetch.Holding = true;
	}
	// The working directory is read on the calling thread. The host can be captured by reference
	// because the state block is not freed before the process ends.
	s_HostPrefetch.Started = std::async(std::launch::async, [&host = data.Host, directory = std::filesystem::current_path().string(), coreAssemblyPath] {
		const Coral::CoralInitStatus status = StartHost(host, directory);
		// With an empty path the host alone is prefetched, and LoadAllAssemblies loads the core
		// assembly later.
		if (status != Coral::CoralInitStatus::Success || coreAssemblyPath.empty())
			return status;
		// As the loading would: what the load reports is held with the host's messages.
		s_HostPrefetch.LoadContext = host.CreateAssemblyLoadContext("ZelvaneScriptContext");
		Coral::ManagedAssembly& core = s_HostPrefetch.LoadContext.LoadAssembly(coreAssemblyPath.string());
		ScriptBridge::RegisterFunctions(core);
		ScriptBridge::RegisterComponents();
		s_HostPrefetch.CorePath = coreAssemblyPath;
		// Written without a lock: TakePrefetchedHost reads these fields after Started.get(), which
		// orders them after this thread's writes.
		s_HostPrefetch.Core = &core;
		return status;
	});
}

// Takes the prefetched host or starts one on the spot. A failure is logged and leaves
// HostInitialized false, which the callers check before loading anything.
void ScriptEngine::InitHost()
{
	ZV_PROFILE_FUNC();
	const Coral::CoralInitStatus status =
		s_HostPrefetch.Started.valid() ? TakePrefetchedHost() : StartHost(s_Data->Host, std::filesystem::current_path().string());
	if (status != Coral::CoralInitStatus::Success)
	{
		ZV_CORE_ERROR("Failed to initialize the .NET host for scripting (status {}).", int32_t(status));
		return;
	}
	s_Data->HostInitialized = true;
}

// Instances first: their managed objects belong to the context about to be unloaded.
void ScriptEngine::DropLoadedClasses()
{
	s_Data->EntityInstances.clear();
	// Raised here and in SetEntityScriptInstance, so a changed number shows that the instance map
	// was modified.
	++s_Data->InstancesGeneration;
	s_Data->EntityClasses.clear();
	s_Data->CoreClasses.clear();
	s_Data->EntityClass = nullptr;
}

// Takes down what loading built in dependency order: instances and classes, then their load
// context, then the file watcher, then the host. Without a running host it just releases the scene
// contexts.
void ScriptEngine::Shutdown()
{
	AwaitLoading();
	// A prefetched host that no Init took is taken here, to be shut down with the rest.
	if (s_HostPrefetch.Started.valid())
		InitHost();
	if (s_Data && s_Data->HostInitialized)
	{
		DropLoadedClasses();
		UnloadAssemblies();
		s_Data->AppAssemblyWatcher.reset();
		s_Data->Host.Shutdown();
		s_Data->HostInitialized = false;
	}
	ReleaseSavedSceneContext();
	if (s_Data)
		SetSceneContext(nullptr);
}

// Keeps the host and the stored Config and replaces the assemblies. With no running host it
// becomes a full Init with the application's configuration.
void ScriptEngine::Reload()
{
	ZV_PROFILE_FUNC();
	AwaitLoading();
	if (!s_Data || !s_Data->HostInitialized)
	{
		Init(ScriptApplication::Get().GetScriptEngineConfig());
		return;
	}
	ZV_CORE_TRACE("Reloading the app assembly.");
	DropLoadedClasses();
	UnloadAssemblies();
	LoadAllAssemblies(GetAppAssemblyPath(), GetPackageAssemblyPaths());
}

// Fills the load context in a fixed order: core, game libraries, app, packages. Types are
// registered afterwards, because finding entity classes needs the core's Entity type as well as
// the app and package assemblies. CoreAhead is consumed here, so a reload loads the core assembly
// afresh.
void ScriptEngine::LoadAllAssemblies(const std::filesystem::path& appAssemblyPath, const std::vector<std::filesystem::path>& packages)
{
	// A core assembly loaded with the host is taken when it is the one asked for.
	const bool coreAhead = std::exchange(s_HostPrefetch.CoreAhead, false) && s_Data->LoadContextCreated &&
		s_Data->CoreAssemblyFilepath == s_Data->Config.CoreAssemblyPath;
	if (coreAhead)
	{
		if (!LoadSucceeded(*s_Data->CoreAssembly))
			ZV_CORE_ERROR("Failed to load the core script assembly: {}", s_Data->CoreAssemblyFilepath.string());
	}
	else
	{
		// Also discards a core assembly that was loaded ahead from another path than the one
		// configured; with no context it does nothing.
		UnloadAssemblies();
		s_Data->AppLoadContext = s_Data->Host.CreateAssemblyLoadContext("ZelvaneScriptContext");
		s_Data->LoadContextCreated = true;
		LoadAssembly(s_Data->Config.CoreAssemblyPath);
	}
	LoadGameLibraries(appAssemblyPath);
	LoadAppAssembly(appAssemblyPath);
	s_Data->PackageAssemblies.clear();
	for (const std::filesystem::path& package : packages)
		LoadPackageAssembly(package);
	// LoadAssembly sets the pointer even when the load failed, so this tests for presence and not
	// for success.
	if (!s_Data->CoreAssembly)
		return;
	// For a core assembly loaded ahead, PrefetchHost has already done both registrations.
	if (!coreAhead)
	{
		ScriptBridge::RegisterFunctions(*s_Data->CoreAssembly);
		ScriptBridge::RegisterComponents();
	}
	RegisterEntityTypes();
	RegisterCoreTypes();
	s_Data->EntityClass = Ref<ScriptClass>::Create(s_Data->CoreAssembly->GetType("ZelvaneEngine.Entity"));
	// What the start calls first is compiled here while Init's thread is busy elsewhere; it stops once
	// that thread waits, which then does the rest where it always did.
	if (t_LoadingThread && !s_HostPrefetch.Awaited.load(std::memory_order_relaxed))
		s_Data->CoreAssembly->PrepareCalls("ZelvaneEngine.StartPreparation", s_HostPrefetch.Awaited);
}

void ScriptEngine::LoadAssembly(const std::filesystem::path& path)
{
	ZV_PROFILE_FUNC();
	AwaitLoading();
	Coral::ManagedAssembly& assembly = s_Data->AppLoadContext.LoadAssembly(path.string());
	s_Data->CoreAssembly = &assembly;
	s_Data->CoreAssemblyFilepath = path;
	if (!LoadSucceeded(assembly))
		ZV_CORE_ERROR("Failed to load the core script assembly: {}", path.string());
}

// Loads the managed libraries that lie beside the app assembly. A library that fails gives a
// warning and the rest still load.
void ScriptEngine::LoadGameLibraries(const std::filesystem::path& appAssemblyPath)
{
	AwaitLoading();
	const std::filesystem::path folder = appAssemblyPath.parent_path();
	std::error_code error;
	// The error_code overload turns an unreadable or missing folder into "no libraries" instead of
	// an exception. The folder is empty when no project is active.
	if (folder.empty() || !std::filesystem::is_directory(folder, error))
		return;
	const std::string appFileName = appAssemblyPath.filename().string();
	for (const auto& entry : std::filesystem::directory_iterator(folder, error))
	{
		const std::filesystem::path& path = entry.path();
		const std::string fileName = path.filename().string();
		// The app assembly is loaded separately, and the bridge, host and engine files are left
		// out by name. IsManagedAssembly stands last because it opens the file; native libraries
		// are passed over silently.
		if (path.extension() != ".dll" || fileName == appFileName || fileName == "ZelvaneScriptBridge.dll" ||
			fileName == "Coral.Managed.dll" || fileName.starts_with("Zelvane.") || !IsManagedAssembly(path))
			continue;
		if (LoadSucceeded(s_Data->AppLoadContext.LoadAssembly(path.string())))
			ZV_CORE_INFO("[Scripting] Loaded game library '{}'", fileName);
		else
			ZV_CORE_WARN("[Scripting] Could not load '{}' beside the game assembly", fileName);
	}
}

void ScriptEngine::LoadAppAssembly(const std::filesystem::path& path)
{
	ZV_PROFILE_FUNC();
	AwaitLoading();
	Coral::ManagedAssembly& assembly = s_Data->AppLoadContext.LoadAssembly(path.string());
	// On failure AppAssembly is left as it was, null after an unload, and RegisterEntityTypes then
	// registers no classes.
	if (!LoadSucceeded(assembly))
	{
		ZV_CORE_ERROR("Failed to load the app script assembly: {}", path.string());
		return;
	}
	s_Data->AppAssembly = &assembly;
	s_Data->AppAssemblyFilepath = path;
	// Outside the runtime the file is watched for changes. Assigning the new watcher destroys the
	// previous one, and a pending reload is dropped because the assembly has just been loaded.
	if (!ScriptApplication::Get().IsRuntime())
	{
		s_Data->AppAssemblyWatcher = std::make_unique<FileWatcher>(path, &OnAppAssemblyFileChanged);
		s_Data->AssemblyReloadPending = false;
	}
}

// A package that is missing or fails to load is logged and left out of PackageAssemblies, and the
// others carry on.
void ScriptEngine::LoadPackageAssembly(const std::filesystem::path& path)
{
	ZV_PROFILE_FUNC();
	AwaitLoading();
	std::error_code error;
	if (!std::filesystem::exists(path, error))
	{
		ZV_CORE_ERROR("Package assembly not found (is the package deployed?): {}", path.string());
		return;
	}
	Coral::ManagedAssembly& assembly = s_Data->AppLoadContext.LoadAssembly(path.string());
	if (!LoadSucceeded(assembly))
	{
		ZV_CORE_ERROR("Failed to load package assembly: {}", path.string());
		return;
	}
	s_Data->PackageAssemblies.push_back(&assembly);
	ZV_CORE_INFO("[Packages] Loaded package assembly '{}'", path.filename().string());
}

// Rebuilds the class map from the app assembly first and the packages after it, so on equal full
// names the package's class is the one kept.
void ScriptEngine::RegisterEntityTypes()
{
	ZV_PROFILE_FUNC();
	AwaitLoading();
	s_Data->EntityClasses.clear();
	if (!s_Data->AppAssembly || !s_Data->CoreAssembly)
		return;
	const Coral::Type entityType = s_Data->CoreAssembly->GetType("ZelvaneEngine.Entity");
	RegisterEntityTypesFromAssembly(*s_Data->AppAssembly, entityType);
	for (const Coral::ManagedAssembly* package : s_Data->PackageAssemblies)
		RegisterEntityTypesFromAssembly(*package, entityType);
}

void ScriptEngine::RegisterCoreTypes()
{
	ZV_PROFILE_FUNC();
	AwaitLoading();
	s_Data->CoreClasses.clear();
	if (!s_Data->CoreAssembly)
		return;
	for (const char* name : { "ZelvaneEngine.Prefab" })
	{
		const Coral::Type type = s_Data->CoreAssembly->GetType(name);
		// A core assembly without the type gives an invalid Type, and the class is then simply
		// absent from CoreClasses.
		if (!type.IsValid())
			continue;
		Ref<ScriptClass> scriptClass = Ref<ScriptClass>::Create(type);
		ReflectClass(scriptClass, type);
		s_Data->CoreClasses[name] = scriptClass;
	}
}

// Safe to repeat: without a context it returns at once. Callers holding instances or classes run
// DropLoadedClasses first.
void ScriptEngine::UnloadAssemblies()
{
	AwaitLoading();
	if (!s_Data || !s_Data->LoadContextCreated)
		return;
	s_Data->Host.UnloadAssemblyLoadContext(s_Data->AppLoadContext);
	s_Data->LoadContextCreated = false;
	// These pointers refer to assemblies of the unloaded context and must not outlive it.
	s_Data->CoreAssembly = nullptr;
	s_Data->AppAssembly = nullptr;
	s_Data->PackageAssemblies.clear();
}

// Fills the class's method names and fields from the managed type. The presence cache is cleared
// along with the methods, since its answers were derived from them.
void ScriptEngine::ReflectClass(const Ref<ScriptClass>& scriptClass, const Coral::Type& type)
{
	scriptClass->m_Fields.clear();
	scriptClass->m_Methods.clear();
	scriptClass->m_MethodPresence.clear();
	for (const Coral::MethodInfo& method : type.GetMethods())
		scriptClass->m_Methods.insert(method.GetName());

	for (const Coral::FieldInfo& info : type.GetFields())
	{
		ScriptField field;
		field.Name = info.GetName();
		const Coral::Type fieldType = info.GetType();
		const std::string fullName = fieldType.GetFullName();
		// Arrays and lists record their element's type plus a flag: a float array has Type Float
		// and IsCollection set, and a list has IsList as well.
		if (fieldType.IsSZArray())
		{
			field.IsCollection = true;
			field.Type = ScriptFieldTypeFromManagedName(fieldType.GetElementType().GetFullName());
		}
		else if (const std::string element = GetListElementTypeName(fullName); !element.empty())
		{
			field.IsCollection = field.IsList = true;
			field.Type = ScriptFieldTypeFromManagedName(element);
		}
		else
			field.Type = ScriptFieldTypeFromManagedName(fullName);

		// A type with no native counterpart may still be an enum, so the managed side is asked.
		// Collections are not asked, so one of enums keeps the type None and stays hidden.
		if (field.Type == ScriptFieldType::None && !field.IsCollection && QueryEnumMembers(fullName, field.EnumNames, field.EnumValues))
			field.Type = ScriptFieldType::Enum;

		bool shown = false;
		bool hidden = false;
		for (const Coral::Attribute& attribute : info.GetAttributes())
		{
			const std::string attributeName = attribute.GetType().GetFullName();
			shown |= attributeName == "ZelvaneEngine.ShowInEditorAttribute";
			hidden |= attributeName == "ZelvaneEngine.HideInEditorAttribute";
		}
		// Hiding wins over showing. A private float marked ShowInEditor is shown, a public one
		// marked HideInEditor is not, and a field of unsupported type is not shown even when
		// public.
		field.ShowInEditor = field.Type != ScriptFieldType::None && !hidden && (info.GetAccessibility() == Coral::TypeAccessibility::Public || shown);
		// std::move is just a cast, so field.Name is still intact when it is copied as the key;
		// its contents move in the assignment that follows.
		scriptClass->m_Fields[field.Name] = std::move(field);
	}
	// Runs after the loop because it chooses fields by their ShowInEditor, IsCollection and Type.
	scriptClass->CacheDefaultFieldValues();
}

// Returns true when the type is an enum whose members could be parsed into names and values.
bool ScriptEngine::QueryEnumMembers(const std::string& managedTypeName, std::vector<std::string>& names, std::vector<int64_t>& values)
{
	if (!GetData() || !s_Data->CoreAssembly)
		return false;
	auto it = s_EnumMemberCache.find(managedTypeName);
	if (it == s_EnumMemberCache.end())
	{
		Coral::ScopedString typeName(managedTypeName);
		const Coral::Type reflection = s_Data->CoreAssembly->GetType("ZelvaneEngine.ScriptReflection");
		std::string text = reflection.IsValid() ? reflection.InvokeStaticMethodRet<std::string>(s_EnumMembers, typeName.Get()) : std::string();
		// An empty answer is stored too, so a type that is no enum is asked about once and then
		// refused from the cache.
		it = s_EnumMemberCache.emplace(managedTypeName, std::move(text)).first;
	}
	if (it->second.empty())
		return false;
	return ParseEnumMembers(it->second, names, values);
}

bool ScriptEngine::EntityClassExists(const std::string& className)
{
	return GetData() && s_Data->EntityClasses.contains(className);
}

// An unknown class, or an engine without state, gives a shared empty map. Otherwise the reference
// points into the ScriptClass, so do not keep it over a reload, which drops the classes.
const ScriptFieldMap& ScriptEngine::GetEntityFields(const std::string& className)
{
	if (!GetData())
		return s_EmptyFieldMap;
	auto it = s_Data->EntityClasses.find(className);
	return it != s_Data->EntityClasses.end() ? it->second->GetFields() : s_EmptyFieldMap;
}

}

namespace Zelvane {

// Gives an empty path when no project is active.
std::filesystem::path ScriptEngine::GetAppAssemblyPath()
{
	const Ref<Project> project = Project::GetActive();
	if (!project)
		return {};
	const ProjectConfig& config = project->GetConfig();
	return ResolveAppAssemblyPath(config.ProjectDirectory, config.AssetDirectory, config.ScriptModulePath.string());
}

std::vector<std::filesystem::path> ScriptEngine::GetPackageAssemblyPaths()
{
	const Ref<Project> project = Project::GetActive();
	if (!project)
		return {};
	return ResolvePackageAssemblyPaths(GetAppAssemblyPath(), project->GetConfig().Packages);
}

// Overrides are kept in ScriptFieldOverrides, not in the engine's state, so DropLoadedClasses
// leaves them alone.
EntityOverrideMap& ScriptEngine::GetEntityOverrides(UUID entityID)
{
	return ScriptFieldOverrides::Get(entityID);
}

// Returns a reference into the instance map, or to a static empty map for an entity without
// scripts. DropLoadedClasses clears that map, which ends the reference's validity.
const ScriptInstanceMap& ScriptEngine::GetEntityScriptInstances(Entity entity)
{
	static const ScriptInstanceMap none;
	AwaitLoading();
	const auto& instances = StateBlock().EntityInstances;
	const auto entry = instances.find(entity.GetUUID());
	return entry != instances.end() ? entry->second : none;
}

// Stores one instance per class name and entity: a second one under the same name replaces the
// first, and the entity's entry is made on demand.
void ScriptEngine::SetEntityScriptInstance(UUID entityID, const std::string& className, Ref<ScriptInstance> instance)
{
	AwaitLoading();
	StateBlock().EntityInstances[entityID][className] = std::move(instance);
	++StateBlock().InstancesGeneration;
}

bool ScriptEngine::HasEntityOverrides(UUID entityID)
{
	return ScriptFieldOverrides::Has(entityID);
}

void ScriptEngine::ClearEntityOverrides()
{
	ScriptFieldOverrides::Clear();
}

}
