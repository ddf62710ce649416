#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace Zelvane::Architecture {

// A scratch source tree of the test's own, in which it plants the files a check reads.
class PlantedTree : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_Root = std::filesystem::temp_directory_path() /
			("zelvane-planted-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::remove_all(m_Root);
	}
	void TearDown() override { std::filesystem::remove_all(m_Root); }

	void Write(const std::string& path, const std::string& text)
	{
		const std::filesystem::path file = m_Root / path;
		std::filesystem::create_directories(file.parent_path());
		std::ofstream(file) << text;
	}

	std::filesystem::path m_Root;
};

}
