/*
 * Checks how GLSL sources become Direct3D 12 shader objects, through SPIR-V and HLSL to the files
 * kept in the cache. The tests share one two-stage source and a fixture that writes it and builds
 * it. They judge a build by its Compiled flag, its stage objects and its log lines, whose counts
 * tell a fresh compile from a cache hit. The cache tests depend on order: a first build has to
 * fill the folder before a file is damaged or the compiler is taken away.
 */
#include "support/D3D12TestSupport.h"
#include "support/StandInFixture.h"
#include "Devices/DirectX12/D3D12Shader.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/ShaderCache.h"
#include "Renderer/ShaderCompiler.h"
#include "Files/VFS.h"
#include "support/LogCapture.h"
#include "support/ScopedRendererAPI.h"
#include "support/ScratchFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Zelvane::Testing {
namespace {

namespace fs = std::filesystem;
namespace SI = D3D12StandIn;

// Binding 2 is used by both a uniform block and a sampler, and the camera block sits in set 1, so
// the register checks can see how kinds and sets are mapped. The fragment body compiles only with
// ZELVANE_DX12 defined, because the other branch names an undeclared identifier.
const char* const Textured = R"(
#type vertex
#version 450
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_Uv;
layout(location = 0) out vec2 v_Uv;
layout(std140, set = 1, binding = 3) uniform Camera { mat4 ViewProjection; } u_Camera;
void main() { v_Uv = a_Uv; gl_Position = u_Camera.ViewProjection * vec4(a_Position, 1.0); }
#type fragment
#version 450
layout(location = 0) in vec2 v_Uv;
layout(location = 0) out vec4 o_Colour;
layout(binding = 5) uniform sampler2D u_Albedo;
layout(std140, binding = 2) uniform Tint { vec4 Colour; } u_Tint;
layout(binding = 2) uniform sampler2D u_Mask;
void main()
{
#ifdef ZELVANE_DX12
	o_Colour = texture(u_Albedo, v_Uv) * texture(u_Mask, v_Uv) * u_Tint.Colour;
#else
	o_Colour = undefined_outside_dx12;
#endif
}
)";

std::string ReadAll(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class D3D12ShaderTest : public D3D12Test
{
protected:
	Ref<Shader> Write(const std::string& name, const std::string& source) { return WriteShader(name, source); }
	static const D3D12Shader& As(const Ref<Shader>& shader) { return *shader.As<D3D12Shader>(); }
};

TEST_F(D3D12ShaderTest, StagesBuildTheDirect3D12BranchWithExplicitRegisters)
{
	std::vector<uint32_t> words;
	std::string error;
	// The marker is 14 characters and its newline makes 15, so the slice starts at #version, which
	// GLSL wants ahead of other code. The vertex slice below skips 12 + 1 in the same way.
	const std::string fragment = std::string(Textured).substr(std::string(Textured).find("#type fragment") + 15);
	ASSERT_TRUE(ShaderCompiler::ForVulkan({ { "ZELVANE_DX12", "1" } }).Compile(fragment, 0x10, "Textured", words, error)) << error;
	const std::string hlsl = D3D12Shader::TranslateToHlsl(words, 1);
	// The combined sampler at binding 5 splits into t5 and s5. Binding 2 can serve b2 and t2 at
	// once because HLSL numbers each register class separately.
	EXPECT_NE(hlsl.find("register(t5, space0)"), std::string::npos) << hlsl;
	EXPECT_NE(hlsl.find("register(s5, space0)"), std::string::npos) << hlsl;
	EXPECT_NE(hlsl.find("register(b2, space0)"), std::string::npos) << hlsl;
	EXPECT_NE(hlsl.find("register(t2, space0)"), std::string::npos) << hlsl;
	const std::string source = Textured;
	const size_t vertexStart = source.find("#type vertex") + 13;
	const std::string vertex = source.substr(vertexStart, source.find("#type fragment") - vertexStart);
	ASSERT_TRUE(ShaderCompiler::ForVulkan({ { "ZELVANE_DX12", "1" } }).Compile(vertex, 0x01, "Textured", words, error)) << error;
	EXPECT_NE(D3D12Shader::TranslateToHlsl(words, 0).find("register(b3, space0)"), std::string::npos) << "set 1 lands in space 0";

	LogCapture log(Log::GetCoreLogger());
	const Ref<Shader> shader = Write("Textured.glsl", Textured);
	ASSERT_TRUE(shader->Compiled);
	EXPECT_FALSE(As(shader).GetVertexDxil().empty());
	EXPECT_FALSE(As(shader).GetPixelDxil().empty());
	EXPECT_EQ(log.Count("[Shader] Compiling Shaders/Textured.glsl (vertex, dx12)"), 1u);
	EXPECT_EQ(log.Count("[Shader] Compiling Shaders/Textured.glsl (pixel, dx12)"), 1u);
	EXPECT_EQ(shader->GetReflection().UniformBuffers.size(), 2u);
	for (const char* suffix : { ".cached_dx12_v2.vert", ".cached_dx12_v2.frag" })
	{
		const fs::path spirv = ShaderCache::GetCachePath("Shaders/Textured.glsl", suffix);
		EXPECT_TRUE(fs::exists(spirv)) << suffix;
		EXPECT_TRUE(fs::exists(fs::path(spirv) += ".dxil")) << suffix;
		EXPECT_TRUE(fs::exists(fs::path(spirv) += ".hash")) << suffix;
	}
}

// Cut short, overwritten or removed: each damaged cache file makes its stage compile again.
TEST_F(D3D12ShaderTest, DamagedCacheFilesAreMisses)
{
	ASSERT_TRUE(Write("Textured.glsl", Textured)->Compiled);
	const fs::path spirv = ShaderCache::GetCachePath("Shaders/Textured.glsl", ".cached_dx12_v2.frag");
	const fs::path object = fs::path(spirv) += ".dxil";
	// Cutting halves the size and rounds down to whole 4-byte words: 1007 bytes become 503, then
	// 500. Overwriting puts eight 0xff bytes at each eighth of the file, so 800 bytes are hit at
	// 100, 200 and on to 700, while the start stays intact. Under eight bytes the loop does not
	// run.
	auto damage = [](const fs::path& path, bool cut) {
		std::string bytes = ReadAll(path);
		if (cut)
			bytes.resize(bytes.size() / 2 & ~size_t(3));
		else
			for (size_t at = bytes.size() / 8; at + 8 <= bytes.size(); at += bytes.size() / 8)
				bytes.replace(at, 8, "\xff\xff\xff\xff\xff\xff\xff\xff", 8);
		std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
	};
	// Each round relies on the build before it having left a whole cache, so that just one file is
	// bad at a time. The vertex count of 0 shows that the stages are cached independently.
	for (int round = 0; round < 5; ++round)
	{
		if (round == 0) damage(spirv, true);
		if (round == 1) damage(spirv, false);
		if (round == 2) damage(object, true);
		if (round == 3) damage(object, false);
		if (round == 4) fs::remove(object);
		LogCapture log(Log::GetCoreLogger());
		const Ref<Shader> shader = Shader::Create("Shaders/Textured.glsl");
		EXPECT_TRUE(shader->Compiled) << round;
		EXPECT_EQ(log.Count("(pixel, dx12)"), 1u) << round;
		EXPECT_EQ(log.Count("(vertex, dx12)"), 0u) << round;
	}
}

TEST_F(D3D12ShaderTest, MissingFilesAndPixelBesideComputeAreNotCompiled)
{
	LogCapture log;
	EXPECT_FALSE(Shader::Create("Shaders/Missing.glsl")->Compiled);
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[Shader] Shaders/Missing.glsl cannot be built: the file is missing or empty"));
	const Ref<Shader> both = Write("Both.glsl", "#type fragment\n#version 450\nvoid main() {}\n#type compute\n#version 450\nlayout(local_size_x = 1) in;\nvoid main() {}\n");
	EXPECT_FALSE(both->Compiled);
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[Shader] Shaders/Both.glsl cannot be built: it has both a fragment and a compute section"));
	EXPECT_FALSE(fs::exists(ShaderCache::GetCachePath("Shaders/Both.glsl", ".cached_dx12_v2.frag")));
}

TEST_F(D3D12ShaderTest, GlslFailuresStopTheLaterStages)
{
	std::string broken = Textured;
	// Flipping the 19-character directive sends the DX12 build into the branch with the undeclared
	// name, so the fragment stage fails while the vertex stage is untouched.
	broken.replace(broken.find("#ifdef ZELVANE_DX12"), 19, "#ifndef ZELVANE_DX12");
	LogCapture log;
	const Ref<Shader> shader = Write("Broken.glsl", broken);
	EXPECT_FALSE(shader->Compiled);
	EXPECT_FALSE(As(shader).GetVertexDxil().empty()) << "the vertex stage came first and keeps its object";
	EXPECT_TRUE(As(shader).GetPixelDxil().empty());
	EXPECT_EQ(log.Count("undefined_outside_dx12"), 2u); // core and Console
}

// Each runs in a fresh process, where no compiler object exists yet.
TEST_F(D3D12ShaderTest, WithoutTheCompilerOnlyCachedStagesLoad)
{
	// The threadsafe style runs the test again from its start in a child process. The environment
	// variable tells that child that the parent has already filled the cache; without it the child
	// would compile here itself and create a compiler before the check.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const char* warm = std::getenv("ZV_D3D12_WARM_FOLDER");
	if (!warm)
	{
		ASSERT_TRUE(Write("Textured.glsl", Textured)->Compiled);
		setenv("ZV_D3D12_WARM_FOLDER", fs::current_path().c_str(), 1);
	}
	// The child moves to the parent's folder and exits with 0 only if both checks hold. The warm
	// load has to come from cached files alone. Other.glsl has the same text but a path with no
	// cache entry, so it needs the compiler and fails.
	EXPECT_EXIT(
		{
			if (chdir(std::getenv("ZV_D3D12_WARM_FOLDER")) != 0)
				std::_Exit(2);
			SI::SetCompilerAvailable(false);
			LogCapture log(Log::GetCoreLogger());
			const bool warmLoads = Shader::Create("Shaders/Textured.glsl")->Compiled && log.Count("[Shader] Compiling") == 0 &&
				SI::CompilerCreations() == 0;
			std::ofstream("Shaders/Other.glsl") << Textured;
			const bool coldFails = !Shader::Create("Shaders/Other.glsl")->Compiled &&
				log.Contains(spdlog::level::err, "[Shader] DXC unavailable (dxcompiler.dll)");
			std::_Exit(warmLoads && coldFails ? 0 : 1);
		},
		testing::ExitedWithCode(0), "");
	unsetenv("ZV_D3D12_WARM_FOLDER");
}

} // namespace
} // namespace Zelvane::Testing
