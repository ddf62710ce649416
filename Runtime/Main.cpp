#include "App/Application.h"
#include "Core/Log.h"
#include "Core/SystemInfo.h"
#include "Gui/ImGuiAllocator.h"
#include "OS/StopSignals.h"
#include "Files/VFS.h"

using namespace Zelvane;

namespace {
	// Taken once at start-up for the banner.
	MemoryInfo s_MemoryInfo;

	void StartEngineSystems()
	{
		ZV_CORE_TRACE("Initializing the Zelvane System...");
		InstallImGuiAllocator();
		s_MemoryInfo = SystemInfo::Get().GetMemoryInfo();
		ZV_CORE_INFO("----------------------------------");
		ZV_CORE_INFO("|      System Information        |");
		ZV_CORE_INFO("----------------------------------");
		MemoryInfo::Log(s_MemoryInfo);
		VFS::Initialize();
	}
}

int main(int argc, char** argv)
{
	// COM initialisation has no counterpart on this platform. A stop signal during start-up ends the
	// player after its first frame.
	StopSignals::Install();
	Log::Init();
	StartEngineSystems();
	if (VFS::Get().Exists("Assets.zpk"))
		VFS::Get().MountPack("Assets.zpk");

	Application* application = CreateApplication({argc, argv});
	// Again, so that ours hold whatever the .NET runtime, started with the game layer, put in place.
	StopSignals::Install();
	application->Run();
	delete application;

	Log::Shutdown();
	return 0;
}
