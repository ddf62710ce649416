/*
 * Compiles short GLSL strings through ShaderCompiler and checks how its Vulkan and OpenGL forms
 * differ, how the stage argument decides what is accepted, and what a failure reports. Compile
 * returns success as a bool and hands back the words and the message through its last two
 * arguments, so the success checks print the message. The last test passes that message on to
 * LogShaderCompileFailure and looks for it in both captured loggers.
 */
#include "ShaderTestSupport.h"

#include "Core/Log.h"
#include "Renderer/ShaderCompiler.h"

#include <gtest/gtest.h>

using namespace Zelvane;

namespace {
	class ShaderCompilerTest : public Testing::ShaderTest {};

	constexpr char Fragment[] = "#version 450\n"
		"layout(location = 0) out vec4 o_Colour;\n"
		"void main()\n{\n"
		"#ifdef ZELVANE_DX12\n\to_Colour = vec4(1.0);\n#else\n\to_Colour = vec4(0.0);\n#endif\n}\n";
}

TEST_F(ShaderCompilerTest, SitesDifferInTargetAndMacros)
{
	std::vector<uint32_t> vulkan, openGL, dx12;
	std::string error;
	// The three compiles are asserted because the comparisons below mean nothing unless each
	// vector holds real output.
	ASSERT_TRUE(ShaderCompiler::ForVulkan().Compile(Fragment, ShaderStage::Fragment, "F.glsl", vulkan, error)) << error;
	ASSERT_TRUE(ShaderCompiler::ForOpenGL().Compile(Fragment, ShaderStage::Fragment, "F.glsl", openGL, error)) << error;
	ASSERT_TRUE(ShaderCompiler::ForVulkan({ { "ZELVANE_DX12", "1" } }).Compile(Fragment, ShaderStage::Fragment, "F.glsl", dx12, error)) << error;
	EXPECT_NE(vulkan, openGL);
	EXPECT_NE(vulkan, dx12); // the define picked the other branch

	// Descriptor sets exist only for Vulkan targets.
	const std::string withSet = "#version 450\nlayout(set = 1, binding = 1) uniform B { vec4 X; } u_B;\n"
		"layout(location = 0) out vec4 o_Colour;\nvoid main() { o_Colour = u_B.X; }\n";
	EXPECT_TRUE(ShaderCompiler::ForVulkan().Compile(withSet, ShaderStage::Fragment, "S.glsl", vulkan, error)) << error;
	EXPECT_FALSE(ShaderCompiler::ForOpenGL().Compile(withSet, ShaderStage::Fragment, "S.glsl", openGL, error));
}

TEST_F(ShaderCompilerTest, StageKindFollowsTheStage)
{
	const std::string compute = "#version 450\nlayout(local_size_x = 8) in;\nvoid main() {}\n";
	std::vector<uint32_t> words;
	std::string error;
	EXPECT_TRUE(ShaderCompiler::ForVulkan().Compile(compute, ShaderStage::Compute, "C.glsl", words, error)) << error;
	// The text is unchanged: local_size_x belongs to compute shaders alone, so the vertex stage
	// has to refuse it.
	EXPECT_FALSE(ShaderCompiler::ForVulkan().Compile(compute, ShaderStage::Vertex, "C.glsl", words, error));
}

TEST_F(ShaderCompilerTest, FailureIsLoggedOnCoreAndConsole)
{
	Testing::LogCapture core(Log::GetCoreLogger());
	Testing::LogCapture console(Log::GetConsoleLogger());
	std::vector<uint32_t> words;
	std::string error;
	ASSERT_FALSE(ShaderCompiler::ForVulkan().Compile("#version 450\nvoid main() { x }\n", ShaderStage::Compute, "Assets/Shaders/C.glsl", words, error));
	// The broken statement is on the second line of the text, hence the 2 after the path.
	EXPECT_NE(error.find("Assets/Shaders/C.glsl:2: error:"), std::string::npos) << error;

	LogShaderCompileFailure("Assets/Shaders/C.glsl", ShaderStage::Compute, error);
	// The two loggers get different wording: the stage name appears on the console line only.
	EXPECT_TRUE(core.Contains("[Shader] Assets/Shaders/C.glsl compile failed:\n" + error));
	EXPECT_TRUE(console.Contains("[Shader] 'Assets/Shaders/C.glsl' (compute) failed to compile:\n" + error));
}
