/*
 * Brings the engine up, runs its frame loop and takes it down again. The constructor publishes the
 * instance, wires up script, asset and scene hooks, picks the renderer and creates the window; Run
 * then turns frames until m_Running goes false. A window close, Close() and a stop signal end the
 * loop through that flag, which is tested before the loop and at each frame's end. Tasks from
 * other threads enter through a locked queue that is emptied at the start of a frame.
 */
#include "App/Application.h"
#include "App/SceneSystemSetup.h"
#include "Asset/AssetContext.h"
#include "AssetManager/EditorAssetManager.h"
#include "Window/Events/ApplicationEvent.h"
#include "Window/InputManager.h"
#include "Audio/AudioManager.h"
#include "Core/Log.h"
#include "Core/Profiling.h"
#include "Core/ThreadPool.h"
#include "Scene/SceneSystem.h"
#include "Gui/ImGuiLayer.h"
#include "Project/ApplicationSettings.h"
#include "Project/Project.h"
#include "Renderer/Renderer.h"
#include "Devices/PresentableAPI.h"
#include "OS/StopSignals.h"
#include "Renderer/RendererAPI.h"
#include "Scripting/ScriptAppServices.h"
#include "Scripting/ScriptEngineData.h"

#include <cctype>
#include <filesystem>

namespace Zelvane {

Application* Application::s_Instance = nullptr;

namespace {

	// The script engine's view of the running application.
	class ApplicationForScripts final : public ScriptApplication
	{
	public:
		bool IsRuntime() const override { return Application::Get().IsRuntime(); }
		void ScheduleOnMainThread(std::function<void()> task) override { Application::Get().ScheduleOnMainThread(std::move(task)); }
		ScriptEngineConfig GetScriptEngineConfig() const override { return Application::Get().GetScriptEngineConfig(); }
	};

	// The script API's view of the running application.
	class ApplicationServicesForScripts final : public ScriptAppServices
	{
	public:
		uint32_t GetWindowWidth() const override { return Application::Get().GetWindow().GetWidth(); }
		uint32_t GetWindowHeight() const override { return Application::Get().GetWindow().GetHeight(); }

		// A handler, when set, decides; otherwise the application closes.
		void Exit() override
		{
			Application& application = Application::Get();
			if (application.GetExitHandler())
				application.GetExitHandler()();
			else
				application.Close();
		}

		void LoadScene(const std::string& path) override
		{
			const auto& handler = Application::Get().GetSceneLoadHandler();
			if (handler)
				handler(path);
		}
	};

	// These hold no state and look the application up on each call, so one static pair serves
	// whichever application is current.
	ApplicationForScripts s_ScriptApplication;
	ApplicationServicesForScripts s_ScriptServices;

}

bool ApplicationCommandLineArgs::Contains(std::string_view option) const
{
	auto equalIgnoringCase = [](std::string_view a, std::string_view b) {
		if (a.size() != b.size())
			return false;
		// The unsigned char casts matter, as tolower is undefined for negative char values.
		for (size_t i = 0; i < a.size(); i++)
			if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
				return false;
		return true;
	};
	for (int i = 1; i < Count; i++)
		if (Args[i] && equalIgnoringCase(Args[i], option))
			return true;
	return false;
}

Application::Application(const ApplicationSpecification& specification)
	: m_Specification(specification)
{
	// Set first, since the hooks installed below reach the application through Get().
	s_Instance = this;
	ScriptApplication::SetProcessDefault(&s_ScriptApplication);
	ScriptAppServices::Set(&s_ScriptServices);
	ProvideAssetContext();
	RegisterSceneSystems();
	SceneSystems::Get().EventCallback = [this](Event& event) { OnEvent(event); };

	// Later switches win: Direct3D 12 over Vulkan over OpenGL.
	const ApplicationCommandLineArgs& args = m_Specification.CommandLineArgs;
	if (args.Contains("-OpenGL"))
		CurrentRendererAPI = RendererAPIType::OpenGL;
	if (args.Contains("-Vulkan"))
		CurrentRendererAPI = RendererAPIType::Vulkan;
	if (args.Contains("-DirectX12"))
		CurrentRendererAPI = RendererAPIType::DirectX12;
	ZV_CORE_INFO("Renderer API: {0}", Renderer::GetAPIName());
	CurrentRendererAPI = PresentableAPI(CurrentRendererAPI, args.Contains("-DirectX12"));

	// Relative paths resolve against this directory from here on, so it is set before the window,
	// settings and renderer start.
	if (!m_Specification.WorkingDirectory.empty())
		std::filesystem::current_path(m_Specification.WorkingDirectory);

	m_Window = Window::Create(WindowProps{m_Specification.Name, 1600, 900, false, false});
	if (!m_Window)
	{
		ZV_CORE_ERROR("Could not create the window for the {0} renderer; the player stops", Renderer::GetAPIName());
		// With the flag down Run returns before its loop, which would use the timer and ImGui
		// layer that this early return leaves null.
		m_Running = false;
		return;
	}
	m_Window->SetEventCallback([this](Event& event) { OnEvent(event); });

	ApplicationSettings::Init();
	Renderer::Init();
	ThreadPool::Start(-1);

	m_ImGuiLayer = new ImGuiLayer(*m_Window);
	PushOverlay(m_ImGuiLayer);

	m_FrameTimer = std::make_unique<Utils::Timer>();
}

Application::~Application()
{
	// The callback captures this, so it goes before anything is torn down. The window, being a
	// member, is destroyed after this body and so still exists during Renderer::Shutdown.
	SceneSystems::Get().EventCallback = nullptr;
	ThreadPool::Stop();
	ScriptEngine::Shutdown();
	Project::SetActive(nullptr);
	// The renderer was initialised only when the window could be made.
	if (m_Window)
		Renderer::Shutdown();
	ScriptAppServices::Set(nullptr);
	ScriptApplication::SetProcessDefault(nullptr);
	// Asset code outlives the application; from here on its main-thread tasks are dropped, as
	// before any application existed.
	if (s_Instance == this)
	{
		// A default AssetContext supplies the dropping hook. The one in place calls Get(), which
		// dereferences s_Instance, so it must be replaced before the pointer is cleared.
		AssetContext::Get().ScheduleOnMainThread = AssetContext().ScheduleOnMainThread;
		s_Instance = nullptr;
	}
}

// PackMode is copied once; the other entries are functions that ask the project or application at
// call time, so they follow a change of project.
void Application::ProvideAssetContext()
{
	AssetContext& context = AssetContext::Get();
	context.PackMode = m_Specification.IsRuntime;
	context.ActiveManager = &Project::GetAssetManager;
	context.ProjectDirectory = [] {
		const Ref<Project> project = Project::GetActive();
		return project ? project->GetConfig().ProjectDirectory : std::filesystem::path();
	};
	context.AssetDirectory = &Project::GetAssetDirectory;
	context.AssetRegistryPath = &Project::GetAssetRegistryPath;
	context.HandleFromFilePath = [](const std::filesystem::path& path) {
		const Ref<AssetManagerBase> manager = Project::GetAssetManager();
		// Any other manager, or none, fails the cast and gives handle 0.
		auto* editor = dynamic_cast<EditorAssetManager*>(manager.Raw());
		return editor ? editor->GetAssetHandleFromFilePath(path) : AssetHandle(0);
	};
	context.ScheduleOnMainThread = [](std::function<void()> task) { Get().ScheduleOnMainThread(std::move(task)); };
}

void Application::PushLayer(Layer* layer)
{
	m_LayerStack.PushLayer(layer);
}

void Application::PushOverlay(Layer* overlay)
{
	m_LayerStack.PushOverlay(overlay);
}

void Application::ScheduleOnMainThread(std::function<void()> task)
{
	std::scoped_lock lock(m_MainThreadQueueMutex);
	m_MainThreadQueue.push_back(std::move(task));
}

// The swap keeps the lock short and lets a task schedule another without deadlock on the
// non-recursive mutex. If A runs and schedules C, C lands in the emptied member queue and runs
// next frame.
void Application::ExecuteMainThreadQueue()
{
	std::vector<std::function<void()>> tasks;
	{
		std::scoped_lock lock(m_MainThreadQueueMutex);
		tasks.swap(m_MainThreadQueue);
	}
	for (auto& task : tasks)
		task();
}

void Application::Run()
{
	// Starts the clock at the loop, so time spent between construction and Run is not in the first
	// timestep. The timer is null when the window could not be made.
	if (m_FrameTimer)
		m_FrameTimer->Reset();
	if (!m_Running)
		return;

	float previousTime = 0.0f;
	while (true)
	{
		const float time = m_FrameTimer->Elapsed();
		// Step and total: times of 0.50 and then 0.52 give a step of 0.02 and a total of 0.52.
		const Timestep timestep{time - previousTime, time};

		// Queued tasks run even while minimized or after a lost device, since they stand outside
		// the test below.
		ExecuteMainThreadQueue();
		m_Window->BeginFrame();
		Renderer::BeginFrame();

		// A lost device was reported once by its back end; the window still polls and closes.
		if (!m_Minimized && !m_Window->IsDeviceLost())
		{
			ZV_PROFILE_FRAME("Frame");

			InputManager::Update();
			AudioManager::Get().Update();

			for (Layer* layer : m_LayerStack)
				layer->OnUpdate(timestep);

			// A second pass over the layers: every update is done before the first GUI call, and
			// the GUI calls must stay between Begin and End.
			m_ImGuiLayer->Begin();
			for (Layer* layer : m_LayerStack)
				layer->OnImGuiRender();
			m_ImGuiLayer->End();
		}

		// Also runs while drawing is skipped; otherwise the resize that ends minimizing could not
		// arrive.
		m_Window->OnUpdate();

		// A stop signal ends the loop as a window close does, after the frame it arrived in.
		if (const char* signal = StopSignals::Received(); signal && m_Running)
		{
			ZV_CORE_INFO("{0} received; the player stops", signal);
			m_Running = false;
		}
		if (!m_Running)
			break;
		previousTime = time;
	}
}

void Application::OnEvent(Event& event)
{
	EventDispatcher dispatcher(event);
	dispatcher.Dispatch<WindowCloseEvent>([this](WindowCloseEvent&) {
		m_Running = false;
		return true;
	});
	dispatcher.Dispatch<WindowResizeEvent>([this](WindowResizeEvent& resize) {
		if (resize.GetWidth() == 0 || resize.GetHeight() == 0)
		{
			// Run skips layers and GUI until a resize with both sides above zero arrives; the
			// renderer is not told of the empty size.
			m_Minimized = true;
			return false;
		}
		m_Minimized = false;
		Renderer::OnWindowResize(resize.GetWidth(), resize.GetHeight());
		return false;
	});

	// Topmost first; the top layer sees the event even when it is already handled.
	for (auto it = m_LayerStack.rbegin(); it != m_LayerStack.rend(); ++it)
	{
		(*it)->OnEvent(event);
		if (event.Handled)
			break;
	}
}

}
