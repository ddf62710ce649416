// libFuzzer target for font loading: the input is the whole font file, read through the VFS
// from a memory file, outlined by FreeType and turned into a distance-field atlas.

#include "Content/Font.h"
#include "Content/FontAtlas.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Zelvane;

namespace {

int s_File = -1;
std::string s_Path;

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	s_File = memfd_create("font", 0);
	if (s_File < 0)
	{
		std::perror("memfd_create");
		std::abort();
	}
	s_Path = "/proc/self/fd/" + std::to_string(s_File);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (ftruncate(s_File, 0) != 0 || pwrite(s_File, data, size, 0) != ssize_t(size))
		std::abort();
	const Ref<Font> font = Ref<Font>::Create(s_Path);
	// Whatever loaded must fit the largest atlas.
	for (const GlyphGeometry& glyph : font->GetMSDFData().Glyphs)
		if (glyph.Box.Width < 0 || glyph.Box.Height < 0 || uint32_t(glyph.Box.X + glyph.Box.Width) > MaxFontAtlasSize
			|| uint32_t(glyph.Box.Y + glyph.Box.Height) > MaxFontAtlasSize)
			std::abort();
	return 0;
}
