#include "SamplePack.h"

#include "Files/PackWriter.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace Zelvane::Testing {

void WriteGamePack(const std::filesystem::path& gameFolder, const std::filesystem::path& packPath)
{
	PackSpec pack;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(gameFolder))
	{
		if (!entry.is_regular_file())
			continue;
		std::ifstream file(entry.path(), std::ios::binary);
		std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		pack.Entries.emplace_back(std::filesystem::relative(entry.path(), gameFolder).generic_string(), std::move(data));
	}
	// A fixed order keeps the pack the same from run to run.
	std::sort(pack.Entries.begin(), pack.Entries.end(), [](const PackEntrySpec& a, const PackEntrySpec& b) { return a.Name < b.Name; });
	WritePack(packPath.string(), pack);
}

}
