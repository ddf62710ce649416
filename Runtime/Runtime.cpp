#include "Runtime.h"
#include "RuntimeLayer.h"

#include "Audio/AudioManager.h"
#include "Core/Allocator.h"
#include "Files/VFS.h"
#include "Scripting/ScriptEngine.h"

Runtime::Runtime(const Zelvane::ApplicationSpecification& specification)
	: Application(specification)
{
	// Without a window the application has already stopped; there is no game to start.
	if (IsRunning())
	{
		m_RuntimeLayer = new RuntimeLayer();
		PushLayer(m_RuntimeLayer);
		// The HRTF set loads once the first frame is out: beside the start-up, its threads slow
		// every other thread down. Queued tasks run as a frame begins, so this one waits a frame.
		ScheduleOnMainThread([this] { ScheduleOnMainThread(&Zelvane::AudioManager::PrefetchHrtf); });
	}
}

Zelvane::Application* Zelvane::CreateApplication(ApplicationCommandLineArgs args)
{
	// The audio engine starts before the HRTF prefetch that follows the first frame, and leaves
	// the set to it.
	AudioManager::PrefetchHrtfLater();
	VFS::Get().MountPack("GamePack.zpk");
	VFS::Get().LookupOrder = VfsLookupOrder::PacksFirst;

	ApplicationSpecification specification;
	specification.Name = "Zelvane Runtime";
	specification.WorkingDirectory = "";
	specification.CommandLineArgs = args;
	specification.ScriptEngineConfig.CoreAssemblyPath = "ZelvaneScriptBridge.dll";
	specification.IsRuntime = true;
	// The .NET host starts beside everything the renderer starts, which it is independent of.
	if (VFS::Get().Exists("gameproj"))
		ScriptEngine::PrefetchHost(specification.ScriptEngineConfig.CoreAssemblyPath);
	return zvnew Runtime(specification);
}
