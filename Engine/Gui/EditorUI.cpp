#include "Gui/EditorUI.h"
#include "Core/Log.h"
#include "Core/ThreadPool.h"
#include "Files/VFS.h"

#include <imgui.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <future>

namespace Zelvane {

namespace {
	std::unordered_map<std::string, ImFont*> s_Fonts;
	std::future<void> s_AtlasBaked;
}

void EditorUI::AddFont(const FontConfiguration& config, bool isDefault)
{
	WaitForFontAtlas();
	if (s_Fonts.contains(config.Name))
	{
		ZV_CORE_WARN("[EditorUI] Tried to add a font with name '{}' but that name already exists!", config.Name);
		return;
	}

	ImFontConfig imguiConfig;
	imguiConfig.MergeMode = config.MergeWithLast;
	ImFontAtlas* atlas = ImGui::GetIO().Fonts;
	const ImWchar* ranges = config.GlyphRanges ? config.GlyphRanges : atlas->GetGlyphRangesDefault();

	// The library treats these as programming errors and stops the program in checked builds.
	if (config.MergeWithLast && atlas->Fonts.empty())
	{
		ZV_CORE_ERROR("[EditorUI] Font '{}' merges into the previous font, but there is none", config.Name);
		return;
	}

	ImFont* font = nullptr;
	uint64_t size = 0;
	uint8_t* bytes = VFS::Get().Exists(config.FilePath) ? VFS::Get().ReadBytes(config.FilePath, size) : nullptr;
	if (bytes && size > 0 && size <= INT_MAX)
	{
		// The atlas frees its font data with the GUI's own allocator, so it gets a copy made with it.
		void* data = IM_ALLOC(size);
		std::memcpy(data, bytes, size);
		font = atlas->AddFontFromMemoryTTF(data, static_cast<int>(size), config.Size, &imguiConfig, ranges);
	}
	else if (std::error_code error; std::filesystem::is_regular_file(config.FilePath, error))
	{
		font = atlas->AddFontFromFileTTF(config.FilePath.c_str(), config.Size, &imguiConfig, ranges);
	}
	delete[] bytes;
	if (!font)
	{
		ZV_CORE_ERROR("[EditorUI] Could not load the font '{}' from '{}'", config.Name, config.FilePath);
		return;
	}

	s_Fonts[config.Name] = font;
	if (isDefault)
		ImGui::GetIO().FontDefault = font;
}

ImFont* EditorUI::GetFont(const std::string& name)
{
	auto it = s_Fonts.find(name);
	return it == s_Fonts.end() ? nullptr : it->second;
}

const std::unordered_map<std::string, ImFont*>& EditorUI::GetFonts()
{
	return s_Fonts;
}

void EditorUI::ClearFonts()
{
	WaitForFontAtlas();
	s_Fonts.clear();
}

void EditorUI::BakeFontAtlasInBackground()
{
	WaitForFontAtlas();
	ImFontAtlas* atlas = ImGui::GetIO().Fonts;
	if (atlas->IsBuilt() || atlas->Fonts.empty())
		return;
	// The renderer back ends take the atlas as 32-bit texels; converted here, not in the first frame.
	s_AtlasBaked = ThreadPool::Async([atlas] {
		unsigned char* pixels = nullptr;
		int width = 0, height = 0;
		atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
	});
}

void EditorUI::WaitForFontAtlas()
{
	if (s_AtlasBaked.valid())
		s_AtlasBaked.get();
}

}
