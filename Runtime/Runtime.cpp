#include "Runtime.h"
#include "RuntimeLayer.h"

#include "Audio/AudioManager.h"
#include "Core/Allocator.h"
#include "Core/ThreadPool.h"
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
	}
}

Zelvane::Application* Zelvane::CreateApplication(ApplicationCommandLineArgs args)
{
	// Loading and resampling the HRTF set, and starting the .NET host, are independent of
	// everything the renderer starts. The resampling runs on the worker pool, started for it here.
	ThreadPool::Start(-1);
	AudioManager::PrefetchHrtf();
	VFS::Get().MountPack("GamePack.zpk");
	VFS::Get().LookupOrder = VfsLookupOrder::PacksFirst;

	ApplicationSpecification specification;
	specification.Name = "Zelvane Runtime";
	specification.WorkingDirectory = "";
	specification.CommandLineArgs = args;
	specification.ScriptEngineConfig.CoreAssemblyPath = "ZelvaneScriptBridge.dll";
	specification.IsRuntime = true;
	if (VFS::Get().Exists("gameproj"))
		ScriptEngine::PrefetchHost(specification.ScriptEngineConfig.CoreAssemblyPath);
	return zvnew Runtime(specification);
}
