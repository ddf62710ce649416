#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace Zelvane::Testing {

// Runs each test in its own empty folder under the program's temporary folder, so relative
// paths (packs, "Config", copied files) never meet another test's files.
class ScratchFolderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
		std::string name = std::string(info->test_suite_name()) + "." + info->name();
		std::replace(name.begin(), name.end(), '/', '_');
		m_Previous = std::filesystem::current_path();
		m_Folder = m_Previous / name;
		std::filesystem::remove_all(m_Folder);
		std::filesystem::create_directories(m_Folder);
		std::filesystem::current_path(m_Folder);
	}
	void TearDown() override { std::filesystem::current_path(m_Previous); }

	const std::filesystem::path& Folder() const { return m_Folder; }

private:
	std::filesystem::path m_Previous;
	std::filesystem::path m_Folder;
};

}
