#pragma once

// What the under-an-X-server benchmarks share: the packed sample staged as a game ships, and the
// empty window that stands for the least a back end can present.
#include "Files/PackWriter.h"

#include "Core/Log.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/RenderPass.h"
#include "Window/Window.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace Zelvane::Bench {

inline constexpr const char* EmptyWindowTitle = "Zelvane Empty Window";

// The packed sample beside the player's assemblies and the engine's assets, in the working folder.
inline bool StagePackedSample()
{
	namespace fs = std::filesystem;
	const fs::path output = ZELVANE_OUTPUT_DIR;
	std::error_code error;
	for (const char* file : { "Coral.Managed.dll", "Coral.Managed.runtimeconfig.json", "ZelvaneScriptBridge.dll", "Sample.dll" })
		if (!fs::copy_file(output / file, file, error))
			return false;
	fs::copy(output / "Assets", "Assets", fs::copy_options::recursive, error);
	if (error)
		return false;
	Testing::WriteGamePack(ZELVANE_SAMPLE_DIR, "GamePack.zpk");
	// No sound card here: SDL's disk driver plays to the null device.
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
	// Nor a desktop session: without a session bus to name, libdbus forks the whole player to
	// go and look for one, which it never does on a desktop.
	setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
	return true;
}

// A scratch folder holding the staged sample, the working folder while it lives; the folder the
// process started in comes back, and the scratch folder goes, when it ends.
class StagedSampleFolder
{
public:
	StagedSampleFolder() : m_Start(std::filesystem::current_path())
	{
		std::string scratch = (std::filesystem::temp_directory_path() / "zelvane-bench-XXXXXX").string();
		if (!mkdtemp(scratch.data()))
			return;
		m_Scratch = scratch;
		std::filesystem::current_path(m_Scratch);
		m_Staged = StagePackedSample();
		if (!m_Staged)
			std::fprintf(stderr, "the sample could not be staged beside the player\n");
	}
	~StagedSampleFolder()
	{
		std::error_code error;
		std::filesystem::current_path(m_Start, error);
		if (!m_Scratch.empty())
			std::filesystem::remove_all(m_Scratch, error);
	}
	StagedSampleFolder(const StagedSampleFolder&) = delete;
	StagedSampleFolder& operator=(const StagedSampleFolder&) = delete;

	bool Staged() const { return m_Staged; }

private:
	std::filesystem::path m_Start, m_Scratch;
	bool m_Staged = false;
};

// The engine's window and graphics context on api, presenting one clear pass a frame while
// keepGoing says so (it is asked once per frame, after the present). 1 when no window opened.
inline int RunEmptyWindow(RendererAPIType api, uint32_t width, uint32_t height, const std::function<bool()>& keepGoing)
{
	Log::Init();
	CurrentRendererAPI = api;
	std::unique_ptr<Window> window = Window::Create(WindowProps{ EmptyWindowTitle, width, height, false, false });
	if (!window)
		return 1;
	RenderPassSpecification specification;
	specification.ClearColor = { 0.2f, 0.3f, 0.4f, 1.0f };
	Ref<RenderPass> pass = RenderPass::Create(specification);
	Ref<CommandBuffer> commands = CommandBuffer::Create();
	do
	{
		Renderer::BeginFrame();
		window->BeginFrame();
		commands->BeginRenderPass(pass);
		commands->EndRenderPass();
		window->OnUpdate();
	} while (keepGoing());
	return 0;
}

}
