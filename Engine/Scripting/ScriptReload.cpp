#include "Core/Log.h"
#include "Scripting/ScriptEngineData.h"

#include <chrono>
#include <thread>

namespace Zelvane {

bool IsRuntimeApplication() { return true; }
void ScheduleOnMainThread(std::function<void()> task) {}
ScriptEngineConfig ApplicationScriptEngineConfig() { return ScriptEngine::GetData() ? ScriptEngine::GetData()->Config : ScriptEngineConfig(); }

void OnAppAssemblyFileChanged(const std::string& path, FileWatchEvent event)
{
	ScriptEngineData* data = ScriptEngine::GetData();
	if (!data || event != FileWatchEvent::Modified || IsSceneContextRunning())
		return;
	if (data->AssemblyReloadPending.exchange(true))
		return;
	// Let the build that writes the file finish.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	ScheduleOnMainThread(&AppAssemblyReloadTask);
}

void AppAssemblyReloadTask()
{
	if (ScriptEngineData* data = ScriptEngine::GetData())
	{
		std::unique_ptr<FileWatcher> watcher = std::move(data->AppAssemblyWatcher);
		watcher.reset();
	}
	ScriptEngine::Reload();
}

}
