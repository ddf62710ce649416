/*
 * Gives the shader tests their scratch set-up, small file helpers and a way to run one test in a
 * new process. RunChildTest passes the working folder through an environment variable, and
 * EnterChildWorkDir reads it in the child. The fixture sets up its scratch folder before the VFS.
 */
#include "ShaderTestSupport.h"

#include "Files/VFS.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

namespace Zelvane::Testing {

namespace {
	constexpr char WorkDirVariable[] = "ZV_SHADER_TEST_WORKDIR";
}

void ShaderTest::SetUp()
{
	ScratchFolderTest::SetUp();
	VFS::Initialize();
}

void CopyFixture(const std::string& fixture, const std::filesystem::path& to)
{
	// A bare file name has an empty parent path, which names no folder to create.
	if (to.has_parent_path())
		std::filesystem::create_directories(to.parent_path());
	std::filesystem::copy_file(std::filesystem::path(ZV_SHADER_FIXTURES) / fixture, to, std::filesystem::copy_options::overwrite_existing);
}

void WriteText(const std::filesystem::path& path, const std::string& text)
{
	if (path.has_parent_path())
		std::filesystem::create_directories(path.parent_path());
	// The temporary stream closes at the end of the statement, so the text can be read back as
	// soon as this returns.
	std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunChildTest(const std::string& testName, const std::filesystem::path& workDir)
{
	const std::string filter = "--gtest_filter=" + testName;
	const std::string folder = std::filesystem::absolute(workDir).string();
	std::error_code error;
	std::filesystem::create_directories(folder, error);
	const std::string outputFile = folder + "/child-output.txt";
	const pid_t pid = fork();
	if (pid == 0)
	{
		// The child's gtest report is shown only when it failed.
		const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (output >= 0)
		{
			dup2(output, STDOUT_FILENO);
			dup2(output, STDERR_FILENO);
		}
		// Set after the fork, so the parent's own environment stays as it was.
		setenv(WorkDirVariable, folder.c_str(), 1);
		char* const argv[] = { const_cast<char*>("ShadersTests"), const_cast<char*>(filter.c_str()),
			const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr };
		// Runs this same program again; it returns only if that failed. Then _exit leaves without
		// running the exit handlers copied from the parent.
		execv("/proc/self/exe", argv);
		_exit(127);
	}
	int status = 0;
	// The order matters: after a failed fork pid is -1, and waitpid would take that to mean any
	// child.
	if (pid < 0 || waitpid(pid, &status, 0) != pid)
		return -1;
	// A child ended by a signal has no exit status and counts as -1, so its output is shown too.
	const int result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	if (result != 0)
		std::cerr << ReadText(outputFile);
	std::filesystem::remove(outputFile);
	return result;
}

bool EnterChildWorkDir()
{
	const char* folder = std::getenv(WorkDirVariable);
	if (!folder)
		return false;
	std::filesystem::current_path(folder);
	return true;
}

}
