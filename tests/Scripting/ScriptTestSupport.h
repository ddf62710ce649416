#pragma once

#include "Core/Log.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scripting/ScriptEngineData.h"
#include "support/LogCapture.h"
#include "support/ScriptFixtureGame.h"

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
	Zelvane::Testing::CopyScriptHost(OutputDir);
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
class ScriptTestApplication final : public Zelvane::ScriptApplication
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

	static ScriptTestApplication& Instance()
	{
		static ScriptTestApplication application;
		return application;
	}

private:
	std::mutex m_Mutex;
};

// Every test of this program talks to the test application, never to a real one.
inline const bool s_TestApplicationSet = (Zelvane::ScriptApplication::Set(&ScriptTestApplication::Instance()), true);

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
	return FixtureType("Zelvane.Testing.Recorder").InvokeStaticMethodRet<std::string>(Coral::MethodName("Take"));
}

// A running scene with the fixture game loaded; frames are driven the way the scene update drives them.
class RunningScene : public testing::Test
{
protected:
	void SetUp() override
	{
		StartEngine();
		m_Scene = Zelvane::Ref<Zelvane::Scene>::Create();
		m_Scene->IsRunning = true;
		TakeCalls();
	}

	void TearDown() override
	{
		Zelvane::ScriptEngine::OnRuntimeStop(nullptr);
		m_Scene->IsRunning = false;
	}

	Zelvane::Entity Add(uint64_t id, std::vector<Zelvane::AttachedEntityScript> scripts, const std::string& name = "Entity")
	{
		Zelvane::Entity entity = m_Scene->CreateEntityWithId(Zelvane::UUID(id), name);
		entity.AddComponent<Zelvane::ScriptComponent>().AttachedEntityScripts = std::move(scripts);
		m_Entities.push_back(entity);
		return entity;
	}

	void Start()
	{
		Zelvane::ScriptEngine::OnRuntimeStart(m_Scene, false);
		for (Zelvane::Entity& entity : m_Entities)
			Zelvane::ScriptEngine::OnCreateEntity(entity);
	}

	// Fixed steps, then the frame update, each over a list taken before its calls; then the destroy queue.
	void Frame(int fixedSteps = 0, float delta = 0.02f)
	{
		for (int step = 0; step < fixedSteps; ++step)
			for (Zelvane::Entity entity : Live())
				Zelvane::ScriptEngine::OnFixedUpdateEntity(entity, 0.016666668f);
		for (Zelvane::Entity entity : Live())
			Zelvane::ScriptEngine::OnUpdateEntity(entity, Zelvane::Timestep{ delta, 0.0f });
		Zelvane::ScriptEngine::CleanupDestroyedEntities();
	}

	std::vector<Zelvane::Entity> Live() const
	{
		std::vector<Zelvane::Entity> live;
		for (const Zelvane::Entity& entity : m_Entities)
			if (m_Scene->Registry.Valid(entity.GetHandle()))
				live.push_back(entity);
		return live;
	}

	bool Exists(uint64_t id) { return bool(m_Scene->GetEntityByUUID(Zelvane::UUID(id))); }

	Zelvane::Ref<Zelvane::Scene> m_Scene;
	std::vector<Zelvane::Entity> m_Entities;
};

}
