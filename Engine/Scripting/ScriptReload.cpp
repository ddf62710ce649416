/*
 * Turns a change of the script assembly file into one reload run through the application's
 * scheduler. The file callback filters events, claims a pending flag, waits briefly and hands the
 * reload task to the current application. That application is the one last set, else the process
 * default, else a built-in one whose scheduler drops the task.
 */
#include "Scripting/ScriptEngineData.h"

#include <chrono>
#include <thread>

namespace Zelvane {

namespace {

	class NoApplication final : public ScriptApplication
	{
	public:
		bool IsRuntime() const override { return false; }
		void ScheduleOnMainThread(std::function<void()>) override {}
		ScriptEngineConfig GetScriptEngineConfig() const override { return {}; }
	};

	NoApplication s_NoApplication;
	ScriptApplication* s_ProcessDefault = &s_NoApplication;
	ScriptApplication* s_Application = nullptr;

}

ScriptApplication& ScriptApplication::Get() { return s_Application ? *s_Application : *s_ProcessDefault; }
void ScriptApplication::Set(ScriptApplication* application) { s_Application = application; }
void ScriptApplication::SetProcessDefault(ScriptApplication* application) { s_ProcessDefault = application ? application : &s_NoApplication; }

void OnAppAssemblyFileChanged(const std::string& path, FileWatchEvent event)
{
	ScriptEngineData* data = ScriptEngine::GetData();
	if (!data || event != FileWatchEvent::Modified || IsSceneContextRunning())
		return;
	// The exchange lets one caller through, so further events during the wait below return here.
	if (data->AssemblyReloadPending.exchange(true))
		return;
	// Let the build that writes the file finish.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	ScriptApplication::Get().ScheduleOnMainThread(&AppAssemblyReloadTask);
}

void AppAssemblyReloadTask()
{
	if (ScriptEngineData* data = ScriptEngine::GetData())
	{
		// Moving the watcher out leaves the data's pointer null while the watcher is destroyed,
		// before the reload begins.
		std::unique_ptr<FileWatcher> watcher = std::move(data->AppAssemblyWatcher);
		watcher.reset();
	}
	ScriptEngine::Reload();
}

}
