#include "Core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Each test program runs in its own temporary folder, so "logs", caches and written
// fixtures never touch the build tree; the folder is removed at the end.
int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);

	std::string pattern = (std::filesystem::temp_directory_path() / "zelvane-test-XXXXXX").string();
	char* folder = mkdtemp(pattern.data());
	if (!folder)
		return 1;
	const std::filesystem::path sourceDir = std::filesystem::current_path();
	std::filesystem::current_path(folder);

	Zelvane::Log::Init();
	int result = RUN_ALL_TESTS();
	Zelvane::Log::Shutdown();

	std::filesystem::current_path(sourceDir);
	std::error_code error;
	std::filesystem::remove_all(folder, error);
	return result;
}
