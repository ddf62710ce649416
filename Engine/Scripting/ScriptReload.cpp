#include "Application/Application.h"
#include "Scripting/ScriptEngineData.h"

#include <chrono>
#include <thread>

namespace Zelvane {

namespace {

	class ProcessApplication final : public ScriptApplication
	{
	public:
		bool IsRuntime() const override { return Application::Get().IsRuntime(); }
		void ScheduleOnMainThread(std::function<void()> task) override { Application::Get().ScheduleOnMainThread(task); }
		ScriptEngineConfig GetScriptEngineConfig() const override { return Application::Get().GetScriptEngineConfig(); }
	};

	ProcessApplication s_ProcessApplication;
	ScriptApplication* s_Application = &s_ProcessApplication;

}

ScriptApplication& ScriptApplication::Get() { return *s_Application; }
void ScriptApplication::Set(ScriptApplication* application) { s_Application = application ? application : &s_ProcessApplication; }

void OnAppAssemblyFileChanged(const std::string& path, FileWatchEvent event)
{
	ScriptEngineData* data = ScriptEngine::GetData();
	if (!data || event != FileWatchEvent::Modified || IsSceneContextRunning())
		return;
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
		std::unique_ptr<FileWatcher> watcher = std::move(data->AppAssemblyWatcher);
		watcher.reset();
	}
	ScriptEngine::Reload();
}

}
