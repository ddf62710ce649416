/*
 * Tests the script engine's .NET host from the first start to shutdown: failed and prefetched
 * starts, assembly loading, path resolution, repeated Init and calls in both directions. Start
 * cases that need a process without a runtime run as death tests and fold their checks into the
 * exit code; the others share the test process and go through StartEngine, or prepare the folders
 * and call Init themselves. Checks read the engine's state through Data(), the captured log, and
 * the call record that TakeCalls drains. The helpers at the top forge small PE files and find log
 * lines by position, so that the order of messages can be tested.
 */
#include "ScriptTestSupport.h"

#include "Scripting/ScriptBridge.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace Zelvane;
using namespace ScriptTest;

namespace {

	void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
	{
		// Binary mode keeps a 0x0A byte in a crafted image from being expanded to two bytes on
		// Windows, which would shift the offsets after it.
		std::ofstream file(path, std::ios::binary);
		file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
	}

	// Writes the value in the host's byte order, which on a little-endian machine is the order PE
	// files use. Copying the bytes also works for offsets that are not aligned for T.
	template<typename T>
	void Put(std::vector<uint8_t>& bytes, size_t offset, T value)
	{
		if (bytes.size() < offset + sizeof(T))
			bytes.resize(offset + sizeof(T));
		std::memcpy(bytes.data() + offset, &value, sizeof(T));
	}

	// A PE image header: "MZ", the PE offset at 60, "PE\0\0", the optional-header magic and the CLR directory entry.
	std::vector<uint8_t> CraftPE(uint16_t magic, uint32_t clrAddress, uint32_t signature = 0x4550)
	{
		// The highest field written ends at 128 + 24 + 224 + 4 = 380, so the image stays at 512
		// bytes and what is not set reads as zero.
		std::vector<uint8_t> bytes(512, 0);
		Put<uint16_t>(bytes, 0, 0x5A4D);
		Put<uint32_t>(bytes, 60, 128);
		Put<uint32_t>(bytes, 128, signature);
		// The optional header starts 24 bytes after the PE offset: 4 bytes of signature and 20 of
		// file header.
		Put<uint16_t>(bytes, 128 + 24, magic);
		// The CLR entry is number 14 of the data directories, 8 bytes each. They begin at 112 in a
		// 64-bit optional header and at 96 in a 32-bit one, so the entry is at 112 + 112 = 224 or
		// 96 + 112 = 208. An address of 0 there marks a native image.
		Put<uint32_t>(bytes, 128 + 24 + (magic == 0x20B ? 224 : 208), clrAddress);
		return bytes;
	}

	// Matches the status number too, so a start that failed for another reason does not count. The
	// tests expect 1 when the managed part is absent and 2 when it is there but is not an
	// assembly.
	bool Failed(const LogCapture& log, int status)
	{
		return log.ContainsText("Failed to initialize the .NET host for scripting (status " + std::to_string(status) + ").");
	}

	// Where the first line holding text is; the line count when none does.
	size_t LineOf(const LogCapture& log, const std::string& text)
	{
		// One local copy gives both iterators the same container. Because absent text yields the
		// line count, it sorts after every line that is present; a caller that needs the text to
		// exist has to compare the result with the count or with a later line.
		const std::vector<std::string> lines = log.Lines();
		return size_t(std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }) - lines.begin());
	}

}

// Each failing start runs in a fresh process: a process holds at most one .NET runtime.
TEST(ScriptHost, ReportsStartFailuresAndCanStartLater)
{
	// In this style GoogleTest runs the test binary again for each death test instead of only
	// forking, so the child does not inherit a runtime or threads from earlier tests. It restores
	// flags after a test, which is why each test with death cases sets this again.
	GTEST_FLAG_SET(death_test_style, "threadsafe");

	// A failed EXPECT in the child would not reach the parent, so the result travels as the exit
	// code. The second Init in the same process shows that a failed start leaves nothing behind
	// that blocks a later one.
	EXPECT_EXIT({
		LogCapture log;
		ScriptEngine::Init({ "ZelvaneScriptBridge.dll" }); // no managed part in the working directory
		const bool reported = Failed(log, 1) && !Data().HostInitialized && !Data().LoadContextCreated && Data().EntityClasses.empty();
		PrepareHostFolder();
		ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
		std::exit(reported && Data().HostInitialized && Data().EntityClass ? 0 : 1);
	}, testing::ExitedWithCode(0), "");

	// The file is overwritten after the folder is prepared, so it exists but cannot be read as an
	// assembly. The temporary stream closes at the end of its statement, before Init looks at the
	// file.
	EXPECT_EXIT({
		LogCapture log;
		PrepareHostFolder();
		std::ofstream("Coral.Managed.dll", std::ios::trunc) << "not an assembly";
		ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
		std::exit(Failed(log, 2) && !Data().HostInitialized ? 0 : 1);
	}, testing::ExitedWithCode(0), "");

	// Uses the host directly, because the runtime's root has to be pointed at an empty folder. The
	// managed part is in place, so only the search for .NET can fail.
	EXPECT_EXIT({
		PrepareHostFolder();
		fs::create_directories("empty-dotnet");
		Coral::HostInstance host;
		Coral::HostSettings settings;
		settings.CoralDirectory = fs::current_path();
		settings.DotNetRoot = fs::absolute("empty-dotnet");
		std::exit(host.Initialize(settings) == Coral::CoralInitStatus::DotNetNotFound && !host.IsInitialized() ? 0 : 1);
	}, testing::ExitedWithCode(0), "");
}

// A host started ahead is taken over by Init, or by Shutdown when no Init came; Init leaves the
// loading to it and the first use of the engine waits. What the start and the loading report
// comes where a host started in place would have reported it: before what Init's caller logs next.
TEST(ScriptHost, APrefetchedHostIsTakenOverByInitOrShutdown)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");

	// The pause gives the background start time to fail, and it must stay silent until then. Only
	// Init may bring out the report, which therefore has to stand before the line logged after it.
	EXPECT_EXIT({
		LogCapture log;
		ScriptEngine::PrefetchHost("ZelvaneScriptBridge.dll"); // no managed part in the working directory
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		const bool quiet = !Failed(log, 1);
		ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
		ZV_CORE_INFO("after Init");
		const bool failed = !Data().HostInitialized;
		std::exit(quiet && failed && Failed(log, 1) && LineOf(log, "Failed to initialize") < LineOf(log, "after Init") ? 0 : 1);
	}, testing::ExitedWithCode(0), "");

	// The engine calls come before the Data() checks, and && runs left to right, so the loading
	// has ended when its results are read. In the final chain each position must be lower than the
	// next and the last lower than the line count; as LineOf gives the count for absent text, this
	// also proves that all three lines were logged.
	EXPECT_EXIT({
		LogCapture log;
		PrepareHostFolder();
		ScriptEngine::PrefetchHost("ZelvaneScriptBridge.dll");
		ScriptEngine::PrefetchHost("ZelvaneScriptBridge.dll"); // one start only
		ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
		ZV_CONSOLE_WARN("after Init");
		const Ref<Scene> scene = Ref<Scene>::Create();
		ScriptEngine::SetSceneContext(scene);
		const bool loaded = ScriptEngine::GetEntityFields("ZelvaneEngine.Entity").empty() && Data().HostInitialized &&
			Data().LoadContextCreated && Data().EntityClass && Data().CoreAssembly && ScriptEngine::GetSceneContext() == scene &&
			ScriptEngine::GetCallContext().Owner == scene.Raw() && Data().CoreAssemblyFilepath == "ZelvaneScriptBridge.dll" &&
			s_HasComponentFuncs.contains("ZelvaneEngine.TransformComponent");
		ZV_CORE_INFO("after the first use");
		// Without a project there is no game assembly to load: the loading says so.
		const size_t loadFailure = LineOf(log, "Failed to load the app script assembly");
		std::exit(loaded && loadFailure < LineOf(log, "after Init") && LineOf(log, "after Init") < LineOf(log, "after the first use") &&
			LineOf(log, "after the first use") < log.Lines().size() ? 0 : 1);
	}, testing::ExitedWithCode(0), "");

	// Without an Init, Shutdown has to wait for or take over the started host itself; nothing of
	// it may remain in the engine's state.
	EXPECT_EXIT({
		PrepareHostFolder();
		ScriptEngine::PrefetchHost("ZelvaneScriptBridge.dll");
		ScriptEngine::Shutdown();
		std::exit(!Data().HostInitialized && !Data().LoadContextCreated && !Data().CoreAssembly ? 0 : 1);
	}, testing::ExitedWithCode(0), "");
}

// The core assembly loaded with the host: a failed load is still reported where Init's loading
// reports it, and an Init that asks for another core assembly gets that one.
TEST(ScriptHost, ACoreAssemblyLoadedWithTheHostIsTakenOnlyWhenInitAsksForIt)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");

	// Here the host starts but the core assembly does not load. Being quiet means LineOf returns
	// the line count. The record of the failed assembly is not null, so the check asks it for a
	// type to tell that nothing was loaded. The failure has to fall between the two marker lines,
	// although the attempt was made before the first.
	EXPECT_EXIT({
		LogCapture log;
		PrepareHostFolder();
		ScriptEngine::PrefetchHost("Missing.dll");
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		const bool quiet = LineOf(log, "Failed to load the core script assembly") == log.Lines().size();
		ZV_CORE_INFO("before Init");
		ScriptEngine::Init({ "Missing.dll" });
		ZV_CORE_INFO("after Init");
		const bool unloaded = Data().HostInitialized && Data().CoreAssembly && !Data().CoreAssembly->GetType("ZelvaneEngine.Entity").IsValid();
		const size_t failure = LineOf(log, "Failed to load the core script assembly: Missing.dll");
		std::exit(quiet && unloaded && LineOf(log, "before Init") < failure && failure < LineOf(log, "after Init") ? 0 : 1);
	}, testing::ExitedWithCode(0), "");

	// The prefetched name and the one given to Init differ. Init's name wins, and the failure of
	// the one nobody asked for in the end must not be logged.
	EXPECT_EXIT({
		LogCapture log;
		PrepareHostFolder();
		ScriptEngine::PrefetchHost("Missing.dll");
		ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
		const bool loaded = Data().HostInitialized && Data().EntityClass && Data().CoreAssemblyFilepath == "ZelvaneScriptBridge.dll" &&
			s_HasComponentFuncs.contains("ZelvaneEngine.TransformComponent");
		std::exit(loaded && !log.ContainsText("Failed to load the core script assembly") ? 0 : 1);
	}, testing::ExitedWithCode(0), "");
}

TEST(ScriptHost, IsManagedAssemblyReadsThePEHeader)
{
	struct Case { const char* Name; std::vector<uint8_t> Bytes; bool Managed; };
	// Each case changes one thing: 40 bytes end before the PE offset at 60, 0x4551 is one off the
	// right signature, and the CLR address alone separates native from managed in both header
	// sizes.
	const Case cases[] = {
		{ "short.dll", std::vector<uint8_t>(40, 0x4D), false },
		{ "bad-signature.dll", CraftPE(0x20B, 0x2000, 0x4551), false },
		{ "native64.dll", CraftPE(0x20B, 0), false },
		{ "managed64.dll", CraftPE(0x20B, 0x2000), true },
		{ "managed32.dll", CraftPE(0x10B, 0x2000), true },
		{ "native32.dll", CraftPE(0x10B, 0), false },
	};
	for (const Case& c : cases)
	{
		WriteBytes(c.Name, c.Bytes);
		EXPECT_EQ(IsManagedAssembly(c.Name), c.Managed) << c.Name;
	}
	// A file that cannot be opened counts as not managed.
	EXPECT_FALSE(IsManagedAssembly("missing.dll"));
	EXPECT_TRUE(IsManagedAssembly(OutputDir / "ZelvaneScriptBridge.dll"));
}

TEST(ScriptHost, AppAndPackagePathsFollowTheProject)
{
	// An absolute path, with a drive letter or a leading slash, keeps only its file name and moves
	// to the Scripts folder under the assets. A relative one is joined to the project folder, with
	// backslashes read as separators: "Bin\\Game.dll" gives /game/Bin/Game.dll.
	EXPECT_EQ(ResolveAppAssemblyPath("/game", "Assets", "C:\\Build\\Game.dll"), fs::path("/game/Assets/Scripts/Game.dll"));
	EXPECT_EQ(ResolveAppAssemblyPath("/game", "Assets", "/builds/out/Game.dll"), fs::path("/game/Assets/Scripts/Game.dll"));
	EXPECT_EQ(ResolveAppAssemblyPath("/game", "Assets", "Game.dll"), fs::path("/game/Game.dll"));
	EXPECT_EQ(ResolveAppAssemblyPath("/game", "Assets", "Bin\\Game.dll"), fs::path("/game/Bin/Game.dll"));

	// A bare package name is looked up beside the app assembly, while an absolute one keeps its
	// own folder; both get ".dll" added.
	const auto packages = ResolvePackageAssemblyPaths("/game/Bin/Game.dll", { "Inventory", "/shared/Quests" });
	ASSERT_EQ(packages.size(), 2u);
	EXPECT_EQ(packages[0], fs::path("/game/Bin/Inventory.dll"));
	EXPECT_EQ(packages[1], fs::path("/shared/Quests.dll"));
}

TEST(ScriptHost, GameLibrariesBesideTheAppAssemblyFollowTheSkipTable)
{
	PrepareHostFolder();
	PrepareGameFolder();
	// The same valid library under two other names: neither may produce a "[Scripting]" line, so
	// the file name alone decides here.
	CopyInto(FixtureDir / "FixtureLib.dll", GameDir, "Zelvane.Tools.dll");
	CopyInto(FixtureDir / "FixtureLib.dll", GameDir, "Shouting.DLL");
	CopyInto(OutputDir / "ZelvaneScriptBridge.dll", GameDir);
	CopyInto(OutputDir / "Coral.Managed.dll", GameDir);
	// Native.dll has no CLR address and is passed over silently. Broken.dll has a header that
	// claims to be managed but no content behind it, so it gets as far as loading and is reported
	// there.
	WriteBytes(GameDir / "Native.dll", CraftPE(0x20B, 0));
	WriteBytes(GameDir / "Broken.dll", CraftPE(0x20B, 0x2000));

	LogCapture log;
	ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
	ScriptEngine::LoadGameLibraries(AppAssembly);
	ScriptEngine::LoadAppAssembly(AppAssembly);
	ScriptEngine::LoadPackageAssembly(GameDir / "Inventory.dll");
	ScriptEngine::LoadPackageAssembly(GameDir / "Missing.dll");
	// Registration comes last, since it fills EntityClasses from the assemblies loaded by then.
	ScriptEngine::RegisterEntityTypes();

	EXPECT_EQ(log.Count("[Scripting] Loaded game library 'FixtureLib.dll'"), 1u);
	EXPECT_EQ(log.Count("[Scripting] Loaded game library 'Inventory.dll'"), 1u);
	EXPECT_EQ(log.Count("[Scripting] Could not load 'Broken.dll' beside the game assembly"), 1u);
	EXPECT_EQ(log.Count("[Scripting]"), 3u) << "only the two libraries and the broken file are looked at";
	EXPECT_TRUE(log.ContainsText("[Packages] Loaded package assembly 'Inventory.dll'"));
	EXPECT_TRUE(log.ContainsText("Package assembly not found (is the package deployed?): " + (GameDir / "Missing.dll").string()));
	// The absent package leaves no record. Inventory.dll is counted once here, although it was
	// also loaded as a game library above.
	ASSERT_EQ(Data().PackageAssemblies.size(), 1u);

	const auto& classes = Data().EntityClasses;
	for (const char* name : { "Fixture.Lifecycle", "Fixture.Other", "Fixture.Fields", "Inventory.Bag" })
		EXPECT_TRUE(classes.contains(name)) << name;
	// Left out are the abstract class, the Entity base itself and classes from assemblies that are
	// neither the app nor a package, even though FixtureLib was loaded.
	for (const char* name : { "Fixture.AbstractScript", "ZelvaneEngine.Entity", "FixtureLib.LibScript", "Zelvane.Testing.Recorder" })
		EXPECT_FALSE(classes.contains(name)) << name;
}

TEST(ScriptHost, FailedLoadsAreReportedAndLeaveNoClasses)
{
	PrepareHostFolder();
	PrepareGameFolder();
	LogCapture log;
	ScriptEngine::Init({ "NoSuchCore.dll" });
	EXPECT_TRUE(log.ContainsText("Failed to load the core script assembly: NoSuchCore.dll"));
	// A non-null CoreAssembly therefore does not show that the load worked. The app assembly below
	// differs: after a failed load its pointer stays null.
	EXPECT_NE(Data().CoreAssembly, nullptr) << "the failed record is kept";
	EXPECT_FALSE(Data().CoreAssembly->GetType("ZelvaneEngine.Entity").IsValid());

	ScriptEngine::LoadAppAssembly(GameDir / "Absent.dll");
	EXPECT_TRUE(log.ContainsText("Failed to load the app script assembly: " + (GameDir / "Absent.dll").string()));
	EXPECT_EQ(Data().AppAssembly, nullptr);
	// Has to cope with a core without an Entity type and with no app assembly at all.
	ScriptEngine::RegisterEntityTypes();
	EXPECT_TRUE(Data().EntityClasses.empty());
}

TEST(ScriptHost, SecondInitDropsEverythingAndLoadsANewContext)
{
	StartEngine();
	Ref<ScriptClass> oldClass = Data().EntityClasses.at("Fixture.Lifecycle");
	Ref<ScriptInstance> instance = Ref<ScriptInstance>::Create(oldClass, UUID(7));
	Data().EntityInstances[UUID(7)]["Fixture.Lifecycle"] = instance;
	ScriptEngine::GetEntityOverrides(UUID(7))["Fixture.Lifecycle"]["Speed"] = FieldValue();
	// Drops the local reference so that only the engine's map holds the instance when Init clears
	// it.
	instance = nullptr;
	TakeCalls();
	// An instance held past the unload releases its object safely later.
	Ref<ScriptInstance> survivor = Ref<ScriptInstance>::Create(oldClass, UUID(8));

	ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
	// Released before the count below, so that the survivor cannot be what still refers to the
	// class. The one reference left is oldClass itself.
	survivor = nullptr;
	EXPECT_TRUE(Data().EntityInstances.empty());
	EXPECT_EQ(oldClass->GetRefCount(), 1u) << "the engine let go of the old class";
	EXPECT_TRUE(Data().LoadContextCreated);
	ASSERT_NE(Data().CoreAssembly, nullptr);
	EXPECT_TRUE(Data().CoreAssembly->GetType("ZelvaneEngine.Entity").IsValid());
	EXPECT_TRUE(Data().EntityClass);
	EXPECT_TRUE(ScriptEngine::HasEntityOverrides(UUID(7))) << "stored values survive";

	// The new context loads the game again.
	ScriptEngine::LoadAppAssembly(AppAssembly);
	ScriptEngine::RegisterEntityTypes();
	EXPECT_TRUE(Data().EntityClasses.contains("Fixture.Lifecycle"));
	// oldClass keeps the earlier object alive, so the new class cannot happen to get the same
	// address.
	EXPECT_NE(Data().EntityClasses.at("Fixture.Lifecycle"), oldClass);

	LogCapture log;
	ScriptEngine::Reload();
	EXPECT_TRUE(log.ContainsText("Reloading the app assembly."));
	EXPECT_TRUE(Data().LoadContextCreated);
}

TEST(ScriptHost, ShutdownClosesTheHostAndInitStartsItAgain)
{
	StartEngine();
	ScriptEngine::Shutdown();
	EXPECT_FALSE(Data().HostInitialized);
	EXPECT_FALSE(Data().LoadContextCreated);
	EXPECT_EQ(Data().CoreAssembly, nullptr);
	ScriptEngine::Shutdown(); // twice is harmless

	// Starting again in the same process has to work even though the .NET runtime itself can be
	// started only once there.
	StartEngine();
	EXPECT_TRUE(Data().EntityClasses.contains("Fixture.Fields"));
}

TEST(ScriptHost, ManagedExceptionsAreLoggedAndCallsGoOn)
{
	StartEngine();
	Ref<ScriptInstance> thrower = Ref<ScriptInstance>::Create(Data().EntityClasses.at("Fixture.Thrower"), UUID(5));
	LogCapture log;
	// Two calls and two log entries: an exception neither reaches native code nor stops the
	// instance from being called again.
	thrower->InvokeOnUpdate();
	thrower->InvokeOnUpdate();
	EXPECT_EQ(log.Count("[Coral] Unhandled managed exception: System.InvalidOperationException: thrown by a script"), 2u);

	thrower->InvokeMethod("Greet", "Ann");
	thrower->InvokeMethod("Count", int32_t(5));
	thrower->InvokeMethod("Scale", 1.5f);
	thrower->InvokeMethod("Toggle", true);
	// An unknown name and an empty one add nothing to the call record and do not disturb the calls
	// after them.
	thrower->InvokeMethod("NotThere");
	thrower->InvokeMethod("");
	Coral::ManagedObject other = Data().EntityClass->Instantiate();
	other.InvokeMethod("SetID", uint64_t(99));
	thrower->InvokeEntityEvent("Touched", &other);
	// Destroyed only after the event, because the handler reads the ID from this object: the 99
	// set above shows up as "Touched 99".
	other.Destroy();
	EXPECT_EQ(TakeCalls(), "Hello Ann;Count 5;Scale 1.5;Toggle True;Touched 99");
}

TEST(ScriptHost, InternalCallsReachNativeFunctions)
{
	StartEngine();
	// Lambdas that become plain function pointers cannot capture, so their results go into
	// statics.
	static void* published = nullptr;
	static int emptyCalls = 0;
	// One upload over two classes, going back to the first, with fields and a class that are not there.
	LogCapture log;
	// The calls are only collected here; the upload then binds them together. An absent field and
	// an absent class are each logged once, and neither keeps the valid entries in the same batch
	// from being bound.
	Data().AppAssembly->AddInternalCall("Fixture.TestHooks", "Undeclared_Native", nullptr);
	Data().AppAssembly->AddInternalCall("Fixture.CallLoops", "EmptyNative_Native", reinterpret_cast<void*>(+[] { ++emptyCalls; }));
	Data().AppAssembly->AddInternalCall("Fixture.NoSuchClass", "Any_Native", nullptr);
	Data().AppAssembly->AddInternalCall("Fixture.TestHooks", "Publish_Native", reinterpret_cast<void*>(+[](void* pointer) { published = pointer; }));
	Data().AppAssembly->UploadInternalCalls();
	EXPECT_TRUE(log.ContainsText("[Coral] No internal-call field Fixture.TestHooks.Undeclared_Native"));
	EXPECT_TRUE(log.ContainsText("[Coral] No internal-call field Fixture.NoSuchClass.Any_Native"));
	EXPECT_EQ(log.Count("No internal-call field"), 2u);

	FixtureType("Fixture.CallLoops").InvokeStaticMethod(Coral::MethodName("EmptyNativeCalls"), int32_t(2));
	EXPECT_EQ(emptyCalls, 2);
	FixtureType("Fixture.TestHooks").InvokeStaticMethod(Coral::MethodName("PublishEmptyCall"));
	// The managed side passes a function pointer to Publish_Native, which stores it. A fatal check
	// is needed because the next line calls through it.
	ASSERT_NE(published, nullptr);
	reinterpret_cast<void (*)()>(published)(); // the managed function is callable from here
}
