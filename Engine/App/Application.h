#pragma once

#include "Window/LayerStack.h"
#include "Window/Window.h"
#include "Scripting/ScriptEngine.h"
#include "Core/Timer.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Zelvane {

class ImGuiLayer;

// The process arguments; the strings stay owned by the process.
struct ApplicationCommandLineArgs
{
	int Count = 0;
	char** Args = nullptr;

	const char* operator[](int index) const { return Args[index]; }

	// Case-insensitive; the program path (the first argument) is never compared.
	bool Contains(std::string_view option) const;
};

struct ApplicationSpecification
{
	std::string Name = "Zelvane Application";
	std::string WorkingDirectory; // empty: the current directory stays
	ApplicationCommandLineArgs CommandLineArgs;
	Zelvane::ScriptEngineConfig ScriptEngineConfig;
	bool IsRuntime = false;
};

// The process-wide application: window, layer stack, frame timer and main loop.
class Application
{
public:
	explicit Application(const ApplicationSpecification& specification);
	virtual ~Application();

	Application(const Application&) = delete;
	Application& operator=(const Application&) = delete;

	static Application& Get() { return *s_Instance; }
	// Null while no application exists (tools and tests that run scripts without one).
	static Application* TryGet() { return s_Instance; }

	void Run();
	void Close() { m_Running = false; }
	void OnEvent(Event& event);

	void PushLayer(Layer* layer);
	void PushOverlay(Layer* overlay);

	// Callable from any thread: the task runs on the main thread at the start of a later frame.
	void ScheduleOnMainThread(std::function<void()> task);

	Window& GetWindow() { return *m_Window; }
	bool HasWindow() const { return m_Window != nullptr; }
	bool IsRunning() const { return m_Running; }
	bool IsMinimized() const { return m_Minimized; }
	bool IsRuntime() const { return m_Specification.IsRuntime; }
	const ApplicationSpecification& GetSpecification() const { return m_Specification; }
	const ScriptEngineConfig& GetScriptEngineConfig() const { return m_Specification.ScriptEngineConfig; }

	// A script's request to load a scene; does nothing while no handler is set.
	void SetSceneLoadHandler(std::function<void(const std::string&)> handler) { m_SceneLoadHandler = std::move(handler); }
	const std::function<void(const std::string&)>& GetSceneLoadHandler() const { return m_SceneLoadHandler; }
	// A script's quit request; closes the application while no handler is set.
	void SetExitHandler(std::function<void()> handler) { m_ExitHandler = std::move(handler); }
	const std::function<void()>& GetExitHandler() const { return m_ExitHandler; }

protected:
	// Runs the queued tasks in order, outside the queue's lock; once per frame.
	void ExecuteMainThreadQueue();

private:
	// Asset code reads these start-up facts instead of asking the application and the project.
	void ProvideAssetContext();

	ApplicationSpecification m_Specification;
	std::unique_ptr<Window> m_Window;
	bool m_Running = true;
	bool m_Minimized = false;
	LayerStack m_LayerStack;
	ImGuiLayer* m_ImGuiLayer = nullptr; // owned by the layer stack
	std::unique_ptr<Utils::Timer> m_FrameTimer;
	std::vector<std::function<void()>> m_MainThreadQueue;
	std::mutex m_MainThreadQueueMutex;
	std::function<void()> m_ExitHandler;
	std::function<void(const std::string&)> m_SceneLoadHandler;

	static Application* s_Instance;
};

// Implemented by the client program (the player's runtime).
Application* CreateApplication(ApplicationCommandLineArgs args);

}
