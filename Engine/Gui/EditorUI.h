#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

struct ImFont;

namespace Zelvane {

struct FontConfiguration
{
	std::string Name;
	std::string FilePath;
	float Size = 18.0f;
	const uint16_t* GlyphRanges = nullptr; // zero-terminated code-point pairs; null = the library's default
	bool MergeWithLast = false;
};

namespace EditorUI {

	// Loads a font into the GUI's atlas and records it by name; a name already taken is refused.
	// Needs a current GUI context.
	void AddFont(const FontConfiguration& config, bool isDefault = false);

	ImFont* GetFont(const std::string& name);
	const std::unordered_map<std::string, ImFont*>& GetFonts();

	// Forgets every font; called when the GUI context that owns them is destroyed.
	void ClearFonts();

	// Rasterises the fonts added so far into the GUI's atlas, as the 32-bit texels the renderer back
	// ends upload, on the worker pool, unless it is built.
	// Until WaitForFontAtlas returns, nothing else may touch the atlas or allocate through the GUI.
	void BakeFontAtlasInBackground();
	// Returns once a bake begun above has finished; at once when there is none.
	void WaitForFontAtlas();

}

}
