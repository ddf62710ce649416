/*
 * Names a font after its file and reads that file through the VFS, logging an error when no bytes
 * come back.
 */
#include "Renderer/Font.h"

#include "Core/Log.h"
#include "System/File/VFS.h"

namespace Zelvane {

Font::Font(const std::filesystem::path& path)
{
	const std::string fileName = path.filename().string();
	// "Sans.Bold.ttf" gives "Sans"; without a dot, find gives npos and the whole name stays.
	m_Name = fileName.substr(0, fileName.find('.'));

	uint64_t size = 0;
	uint8_t* bytes = VFS::Get().ReadBytes(path.string(), size);
	if (!bytes)
	{
		ZV_CORE_ERROR("Could not load font {}", path.string());
		return;
	}
	delete[] bytes;
}

}
