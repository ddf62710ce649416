#pragma once

// What the script benchmarks share: a scratch working folder and the script engine started on
// the tests' fixture game, copied out of the build (ZELVANE_OUTPUT_DIR, SCRIPT_FIXTURE_DIR).
#include "App/SceneSystemSetup.h"
#include "Scripting/ScriptEngineData.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Zelvane::Bench {

class ScriptBenchApplication final : public ScriptApplication
{
public:
	bool IsRuntime() const override { return true; }
	void ScheduleOnMainThread(std::function<void()>) override {}
	ScriptEngineConfig GetScriptEngineConfig() const override { return { "ZelvaneScriptBridge.dll" }; }
};

// A fresh working directory for the logs and the copied assemblies; the caller removes it.
inline std::filesystem::path EnterScratchFolder()
{
	std::string pattern = (std::filesystem::temp_directory_path() / "zelvane-bench-XXXXXX").string();
	if (!mkdtemp(pattern.data()))
		return {};
	std::filesystem::current_path(pattern);
	return pattern;
}

// The host, the core assembly and the fixture game in the working directory; false when the
// fixture's classes are missing.
inline bool StartFixtureScripts()
{
	namespace fs = std::filesystem;
	static ScriptBenchApplication application;
	const fs::path output = ZELVANE_OUTPUT_DIR;
	const fs::path fixture = SCRIPT_FIXTURE_DIR;
	fs::create_directories("Game");
	for (const char* file : { "Coral.Managed.dll", "Coral.Managed.runtimeconfig.json", "ZelvaneScriptBridge.dll" })
		fs::copy_file(output / file, file);
	for (const char* file : { "Fixture.dll", "FixtureLib.dll" })
		fs::copy_file(fixture / file, fs::path("Game") / file);
	ScriptApplication::Set(&application);
	RegisterSceneSystems();
	ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
	ScriptEngine::LoadGameLibraries("Game/Fixture.dll");
	ScriptEngine::LoadAppAssembly("Game/Fixture.dll");
	ScriptEngine::RegisterEntityTypes();
	return ScriptEngine::GetData()->AppAssembly && ScriptEngine::EntityClassExists("Fixture.Empty");
}

}
