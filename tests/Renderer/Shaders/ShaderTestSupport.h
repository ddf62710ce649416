#pragma once

#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <string>

namespace Zelvane::Testing {

// A scratch working folder per test (the shader cache is relative to it) and a fresh VFS.
class ShaderTest : public ScratchFolderTest
{
protected:
	void SetUp() override;
};

// ShaderTest with the shared OpenGL context current and the OpenGL renderer API selected.
class GLShaderTestBase : public WithGLContext<ShaderTest> {};

// Copies a file of tests/Renderer/Shaders/fixtures to a path under the working folder.
void CopyFixture(const std::string& fixture, const std::filesystem::path& to);
void WriteText(const std::filesystem::path& path, const std::string& text);
std::string ReadText(const std::filesystem::path& path);

// Runs one test of this program in a new process whose working folder is workDir (made when
// missing); the child test calls EnterChildWorkDir first. Returns the child's exit status
// (0: passed).
int RunChildTest(const std::string& testName, const std::filesystem::path& workDir);
// In a child test: moves to the folder of the parent; false when not started by RunChildTest.
bool EnterChildWorkDir();

}
