#pragma once

#include "Core/Log.h"
#include "Scripting/ScriptEngineData.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ScriptTest {

namespace fs = std::filesystem;

inline const fs::path OutputDir = ZELVANE_OUTPUT_DIR;
inline const fs::path FixtureDir = SCRIPT_FIXTURE_DIR;
inline const fs::path GameDir = "Game";
inline const fs::path AppAssembly = GameDir / "Fixture.dll";

inline void CopyInto(const fs::path& from, const fs::path& folder, const std::string& name = {})
{
	fs::create_directories(folder);
	fs::copy_file(from, folder / (name.empty() ? from.filename().string() : name), fs::copy_options::overwrite_existing);
}

// The working directory is the host directory: it gets the host's managed part and the core assembly.
inline void PrepareHostFolder()
{
	for (const char* file : { "Coral.Managed.dll", "Coral.Managed.runtimeconfig.json", "ZelvaneScriptBridge.dll" })
		CopyInto(OutputDir / file, fs::current_path());
}

inline void PrepareGameFolder()
{
	fs::remove_all(GameDir);
	CopyInto(FixtureDir / "Fixture.dll", GameDir);
	CopyInto(FixtureDir / "FixtureLib.dll", GameDir);
	CopyInto(FixtureDir / "Inventory.dll", GameDir);
}

using Zelvane::Testing::LogCapture;

// Stands in for the Application: the runtime flag, a main-thread queue the test drains, the configuration.
class TestApplication final : public Zelvane::ScriptApplication
{
public:
	bool Runtime = true;
	std::vector<std::function<void()>> Tasks;
	Zelvane::ScriptEngineConfig Config{ "ZelvaneScriptBridge.dll" };

	bool IsRuntime() const override { return Runtime; }
	void ScheduleOnMainThread(std::function<void()> task) override
	{
		std::lock_guard lock(m_Mutex);
		Tasks.push_back(std::move(task));
	}
	Zelvane::ScriptEngineConfig GetScriptEngineConfig() const override { return Config; }

	size_t PendingTasks()
	{
		std::lock_guard lock(m_Mutex);
		return Tasks.size();
	}
	void RunTasks()
	{
		std::vector<std::function<void()>> tasks;
		{
			std::lock_guard lock(m_Mutex);
			tasks.swap(Tasks);
		}
		for (auto& task : tasks)
			task();
	}

	static TestApplication& Instance()
	{
		static TestApplication application;
		return application;
	}

private:
	std::mutex m_Mutex;
};

// Every test of this program talks to the test application, never to a real one.
inline const bool s_TestApplicationSet = (Zelvane::ScriptApplication::Set(&TestApplication::Instance()), true);

inline Zelvane::ScriptEngineData& Data() { return *Zelvane::ScriptEngine::GetData(); }

// Host up, core assembly, the fixture's game library, app assembly and package, script classes registered.
inline void StartEngine()
{
	PrepareHostFolder();
	PrepareGameFolder();
	Zelvane::ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
	ASSERT_TRUE(Data().HostInitialized);
	Zelvane::ScriptEngine::LoadGameLibraries(AppAssembly);
	Zelvane::ScriptEngine::LoadAppAssembly(AppAssembly);
	Zelvane::ScriptEngine::LoadPackageAssembly(GameDir / "Inventory.dll");
	Zelvane::ScriptEngine::RegisterEntityTypes();
	ASSERT_NE(Data().AppAssembly, nullptr);
}

inline Coral::Type FixtureType(const std::string& name) { return Data().AppAssembly->GetType(name); }

// The calls the fixture's scripts recorded since the last look, separated by ';'.
inline std::string TakeCalls()
{
	return FixtureType("Fixture.Recorder").InvokeStaticMethodRet<std::string>(Coral::MethodName("Take"));
}

}
