#pragma once

#include "Scripting/Host/Assembly.h"
#include "Scripting/ScriptEngine.h"
#include "Scripting/ScriptEngineData.h"

#include <filesystem>
#include <string>

namespace Zelvane::Testing {

// The script host's managed part and the core assembly, copied from the build's output folder
// into the working directory, where the engine looks for them.
inline void CopyScriptHost(const std::filesystem::path& outputDir)
{
	for (const char* file : { "Coral.Managed.dll", "Coral.Managed.runtimeconfig.json", "ZelvaneScriptBridge.dll" })
		std::filesystem::copy_file(outputDir / file, file, std::filesystem::copy_options::overwrite_existing);
}

// Starts the script engine on a fixture game assembly (copied into Game/) and registers the
// fixture's one test hook; false when the host or the assembly does not load.
inline bool StartFixtureGame(const std::filesystem::path& outputDir, const std::filesystem::path& assembly, const std::string& hookType,
	const std::string& hookName, void* hook)
{
	CopyScriptHost(outputDir);
	std::filesystem::create_directories("Game");
	const std::filesystem::path game = std::filesystem::path("Game") / assembly.filename();
	std::filesystem::copy_file(assembly, game, std::filesystem::copy_options::overwrite_existing);
	ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
	if (!ScriptEngine::GetData()->HostInitialized)
		return false;
	ScriptEngine::LoadAppAssembly(game.string());
	ScriptEngine::RegisterEntityTypes();
	if (!ScriptEngine::GetData()->AppAssembly)
		return false;
	ScriptEngine::GetData()->AppAssembly->AddInternalCall(hookType, hookName, hook);
	ScriptEngine::GetData()->AppAssembly->UploadInternalCalls();
	return true;
}

}
