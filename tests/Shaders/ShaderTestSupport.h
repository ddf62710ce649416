#pragma once

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zelvane::Testing {

// Collects the messages of one logger while it lives.
class LogCapture
{
public:
	explicit LogCapture(const std::shared_ptr<spdlog::logger>& logger);
	~LogCapture();

	std::vector<std::string> Messages() const;
	size_t Count(const std::string& text) const; // messages that contain text

private:
	class Sink;
	std::shared_ptr<spdlog::logger> m_Logger;
	std::shared_ptr<Sink> m_Sink;
};

// A fresh folder for the running test, made the working folder while the object lives, so the
// shader cache of one test never serves another. Also makes sure the VFS exists.
class ScopedWorkFolder
{
public:
	ScopedWorkFolder();
	~ScopedWorkFolder();
	const std::filesystem::path& Path() const { return m_Path; }

private:
	std::filesystem::path m_Previous;
	std::filesystem::path m_Path;
};

// Copies a file of tests/Shaders/fixtures to a path under the working folder.
void CopyFixture(const std::string& fixture, const std::filesystem::path& to);
void WriteText(const std::filesystem::path& path, const std::string& text);
std::string ReadText(const std::filesystem::path& path);

// Runs one test of this program in a new process whose working folder is workDir; the child
// test calls EnterChildWorkDir first. Returns the child's exit status (0: passed).
int RunChildTest(const std::string& testName, const std::filesystem::path& workDir);
// In a child test: moves to the folder of the parent; false when not started by RunChildTest.
bool EnterChildWorkDir();

}
