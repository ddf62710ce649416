#pragma once

#include <filesystem>

namespace Zelvane {

struct ScriptEngineConfig
{
	std::filesystem::path CoreAssemblyPath;
};

// The .NET script host.
class ScriptEngine
{
public:
	static void Init(const ScriptEngineConfig& config);
	static void Shutdown();
};

}
