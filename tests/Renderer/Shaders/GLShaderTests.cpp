/*
 * Builds shaders for OpenGL from GLSL and checks the drawing, the error reports and the files kept
 * in the shader cache. Each stage is stored as a Vulkan module and an OpenGL module with a hash
 * file beside each, and the OpenGL module can be made again from the Vulkan one. The tests tell
 * what was rebuilt from the count of "Compiling" log lines, from file times and from file bytes.
 * Where a fresh process is needed, a test starts the disabled child test in its own folder and
 * reads the report that it leaves there.
 */
#include "ShaderTestSupport.h"

#include "Core/Log.h"
#include "Renderer/Buffer.h"
#include "Renderer/Shader.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/ShaderCache.h"
#include "Renderer/Texture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>

using namespace Zelvane;
using Testing::LogCapture;
using Testing::ReadText;
using Testing::WriteText;
namespace fs = std::filesystem;

namespace {
	constexpr char TexturedPath[] = "Assets/Shaders/Textured.glsl";

	// What a full build of the shader leaves behind: two stages for two targets. Each name also
	// has a side file with ".hash" added.
	const char* const TexturedCacheFiles[] = {
		"Textured.glsl.cached_vulkan.vert", "Textured.glsl.cached_vulkan.frag",
		"Textured.glsl.cached_opengl.vert", "Textured.glsl.cached_opengl.frag",
	};

	// The shader includes Lib/Tint.glsl, so both files have to be in place before a build.
	void CopyTextured()
	{
		Testing::CopyFixture("Textured.glsl", TexturedPath);
		Testing::CopyFixture("Lib/Tint.glsl", "Assets/Shaders/Lib/Tint.glsl");
	}

	// The suite name is part of the string that starts the child test, so renaming this class
	// means changing those strings as well.
	class GLShaderTest : public Testing::GLShaderTestBase {};
}

// The source puts the sampler at binding 1 and the uniform block at 2. For OpenGL the sampler
// moves down one to unit 0 while the block stays at 2. Decoys sit where a wrong binding would
// read, so a mistake shows up in the pixels.
TEST_F(GLShaderTest, DrawsATexturedTriangleWithLoweredSamplerBindings)
{
	CopyTextured();
	Ref<Shader> shader = Shader::Create(TexturedPath);
	ASSERT_TRUE(shader->Compiled);
	EXPECT_EQ(shader->GetName(), "Textured");
	EXPECT_EQ(shader->GetFilePath(), TexturedPath);

	const ShaderReflection& reflection = shader->GetReflection();
	ASSERT_EQ(reflection.SampledImages.size(), 1u);
	EXPECT_EQ(reflection.SampledImages[0].Name, "u_Texture");
	EXPECT_EQ(reflection.SampledImages[0].Binding, 1u); // reflection keeps the source binding
	ASSERT_EQ(reflection.UniformBuffers.size(), 1u);
	EXPECT_EQ(reflection.UniformBuffers[0].Name, "Tint");
	EXPECT_EQ(reflection.UniformBuffers[0].Binding, 2u);
	EXPECT_TRUE(reflection.StorageBuffers.empty());

	// 2x2 texels: red, green / blue, white (first row is v = 0), sampled nearest.
	TextureSpecification nearest;
	nearest.Filter = 2;
	Ref<Texture2D> texture = Texture2D::Create(2, 2, nearest, {});
	// On a little-endian machine the lowest byte is red, so 0xFF0000FF is opaque red and
	// 0xFFFF0000 opaque blue.
	const std::array<uint32_t, 4> texels = { 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu };
	texture->SetData(texels.data(), sizeof(texels));
	// A decoy at unit 1: an unlowered sampler binding would sample it.
	Ref<Texture2D> decoy = Texture2D::Create(2, 2, nearest, {});
	decoy->Fill(0xFF808080u);

	const std::array<float, 4> tint = { 1.0f, 0.5f, 1.0f, 1.0f };
	Ref<UniformBuffer> tintBuffer = UniformBuffer::Create(sizeof(tint), 2);
	tintBuffer->SetData(tint.data(), sizeof(tint));
	const std::array<float, 4> wrongTint = { 0.0f, 0.0f, 0.0f, 1.0f };
	// Black at binding 1: if the block were lowered along with the sampler, it would read this and
	// the whole triangle would turn black.
	Ref<UniformBuffer> decoyBuffer = UniformBuffer::Create(sizeof(wrongTint), 1);
	decoyBuffer->SetData(wrongTint.data(), sizeof(wrongTint));

	FramebufferSpecification specification;
	specification.Width = 16;
	specification.Height = 16;
	specification.Attachments = { FramebufferTextureFormat::RGBA8 };
	Ref<Framebuffer> target = Framebuffer::Create(specification);

	target->Bind();
	// Opaque black is also what the probe outside the triangle expects.
	glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	texture->Bind(0);
	decoy->Bind(1);
	shader->Bind();

	GLint program = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	// SPIR-V programs need not keep names, so the one block is found by index.
	GLint blocks = 0;
	glGetProgramInterfaceiv(static_cast<GLuint>(program), GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
	ASSERT_EQ(blocks, 1);
	const GLenum bindingProperty = GL_BUFFER_BINDING;
	// Starts at -1, so a query that writes nothing cannot pass as binding 2.
	GLint blockBinding = -1;
	glGetProgramResourceiv(static_cast<GLuint>(program), GL_UNIFORM_BLOCK, 0, 1, &bindingProperty, 1, nullptr, &blockBinding);
	EXPECT_EQ(blockBinding, 2);

	// No attributes are set up, but a core profile context still needs a vertex array bound in
	// order to draw.
	GLuint vertexArray = 0;
	glCreateVertexArrays(1, &vertexArray);
	glBindVertexArray(vertexArray);
	glDrawArrays(GL_TRIANGLES, 0, 3);
	glBindVertexArray(0);
	glDeleteVertexArrays(1, &vertexArray);
	shader->Unbind();
	target->Unbind();

	struct Probe
	{
		int X, Y;
		glm::vec4 Expected;
	};
	// The target is 16 pixels wide, so 1 falls in the first half and 9 in the second, which picks
	// the first or second texel on each axis. Green is 1.0 times the tint's 0.5.
	const Probe probes[] = {
		{ 1, 1, { 1.0f, 0.0f, 0.0f, 1.0f } },     // texel (0, 0), red
		{ 9, 1, { 0.0f, 0.5f, 0.0f, 1.0f } },     // texel (1, 0), green at half tint
		{ 1, 9, { 0.0f, 0.0f, 1.0f, 1.0f } },     // texel (0, 1), blue
		{ 13, 13, { 0.0f, 0.0f, 0.0f, 1.0f } },   // outside the triangle
	};
	for (const Probe& probe : probes)
	{
		const glm::vec4 pixel = target->ReadPixelFloat(0, probe.X, probe.Y);
		// The target holds 8 bits a channel, so 0.5 comes back as 127/255 or 128/255. The
		// tolerance covers that rounding.
		for (int c = 0; c < 4; c++)
			EXPECT_NEAR(pixel[c], probe.Expected[c], 0.02f) << "pixel " << probe.X << "," << probe.Y << " channel " << c;
	}
}

TEST_F(GLShaderTest, FirstRunCompilesAndFillsTheCache)
{
	CopyTextured();
	// The captures must exist before the shader is created, as the messages are logged during
	// creation.
	LogCapture core(Log::GetCoreLogger());
	LogCapture client(Log::GetClientLogger());
	LogCapture console(Log::GetConsoleLogger());
	Ref<Shader> shader = Shader::Create(TexturedPath);
	EXPECT_TRUE(shader->Compiled);

	EXPECT_EQ(core.Count("[Shader] Compiling Assets/Shaders/Textured.glsl (vertex, opengl)"), 1u);
	EXPECT_EQ(core.Count("[Shader] Compiling Assets/Shaders/Textured.glsl (fragment, opengl)"), 1u);
	// With one line for each stage above, a total of two leaves no room for any other compile.
	EXPECT_EQ(core.Count("[Shader] Compiling"), 2u);
	EXPECT_EQ(client.Count("Shader creation took "), 1u);
	EXPECT_EQ(console.Count("Shader creation took "), 1u);
	EXPECT_EQ(client.Count("GLShader::Reflect - GL_FRAGMENT_SHADER Assets/Shaders/Textured.glsl"), 1u);
	EXPECT_EQ(console.Count("    1 sampled images"), 1u);

	// All four side files must hold this same hash, so a change to one stage's source makes every
	// stage out of date.
	const std::string hash = ReadText(ShaderCache::GetDirectory() / "Textured.glsl.cached_vulkan.frag.hash");
	for (const char* name : TexturedCacheFiles)
	{
		// A SPIR-V header is five words, 20 bytes, so a larger file holds instructions as well.
		EXPECT_GT(fs::file_size(ShaderCache::GetDirectory() / name), 20u) << name;
		EXPECT_EQ(ReadText(ShaderCache::GetDirectory() / (std::string(name) + ".hash")), hash) << name;
	}
	// Empty side files would match each other in the loop, so the hash itself must hold text.
	EXPECT_FALSE(hash.empty());
}

// Child: builds the shader once and reports how many stages it compiled.
TEST_F(GLShaderTest, DISABLED_ChildBuild)
{
	// The DISABLED_ prefix keeps this out of a normal run; the parent tests start it by name. It
	// must enter the parent's folder first, since the shader path and the result file are both
	// relative.
	ASSERT_TRUE(Testing::EnterChildWorkDir());
	LogCapture core(Log::GetCoreLogger());
	Ref<Shader> shader = Shader::Create(TexturedPath);
	// The parents compare this whole text, for example "compiled 2" after a build with an empty
	// cache.
	WriteText("child-result.txt", fmt::format("{0} {1}", shader->Compiled ? "compiled" : "failed", core.Count("[Shader] Compiling")));
}

// Each run is a new process, as the version check happens once per process.
TEST_F(GLShaderTest, RunsInNewProcesses)
{
	CopyTextured();
	struct Case
	{
		const char* Label;
		const char* Version; // written before the run; null leaves the folder alone
		const char* Result;
		const char* VersionAfter;
	};
	// The rows share one folder and depend on their order. Row two finds the cache that row one
	// filled; row three writes "v1", which empties it and forces two compiles; row four finds that
	// new cache and leaves its version text as it was, line feed included.
	const Case cases[] = {
		{ "first run compiles every stage", nullptr, "compiled 2", "v2" },
		{ "unchanged sources compile nothing", nullptr, "compiled 0", "v2" },
		{ "an older version purges", "v1", "compiled 2", "v2" },
		{ "v2 with a line feed is kept", "v2\n", "compiled 0", "v2\n" },
	};
	for (const Case& c : cases)
	{
		if (c.Version)
			WriteText(ShaderCache::GetDirectory() / "cache.version", c.Version);
		// A failed child must stop the test, or the result file of the row before could be read as
		// this row's.
		ASSERT_EQ(Testing::RunChildTest("GLShaderTest.DISABLED_ChildBuild", Folder()), 0) << c.Label;
		EXPECT_EQ(ReadText("child-result.txt"), c.Result) << c.Label;
		EXPECT_EQ(ReadText(ShaderCache::GetDirectory() / "cache.version"), c.VersionAfter) << c.Label;
	}
}

TEST_F(GLShaderTest, DeletingOneOpenGLStageRebuildsOnlyThatStage)
{
	CopyTextured();
	{
		Ref<Shader> first = Shader::Create(TexturedPath);
		ASSERT_TRUE(first->Compiled);
	}
	// Moving the times back an hour makes a rewritten file stand out, however coarse the file
	// system's clock is.
	const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(1);
	for (const char* name : TexturedCacheFiles)
		fs::last_write_time(ShaderCache::GetDirectory() / name, old);
	// Removed only after the times are set, because setting the time of a missing file throws.
	fs::remove(ShaderCache::GetDirectory() / "Textured.glsl.cached_opengl.frag");

	LogCapture core(Log::GetCoreLogger());
	Ref<Shader> second = Shader::Create(TexturedPath);
	EXPECT_TRUE(second->Compiled);
	// Nothing is compiled from GLSL: the missing OpenGL file is made from the Vulkan module still
	// in the cache.
	EXPECT_EQ(core.Count("[Shader] Compiling"), 0u);
	for (const char* name : TexturedCacheFiles)
	{
		const bool rebuilt = std::string(name) == "Textured.glsl.cached_opengl.frag";
		EXPECT_EQ(fs::last_write_time(ShaderCache::GetDirectory() / name) != old, rebuilt) << name;
	}
}

TEST_F(GLShaderTest, EditingAnIncludedFileRebuildsEveryStage)
{
	CopyTextured();
	{
		Ref<Shader> first = Shader::Create(TexturedPath);
	}
	// A comment line changes nothing in the program, so the rebuild is caused by the included text
	// itself.
	WriteText("Assets/Shaders/Lib/Tint.glsl", ReadText("Assets/Shaders/Lib/Tint.glsl") + "\n// edited\n");
	// Captured after the first build, so that build's two lines are not counted.
	LogCapture core(Log::GetCoreLogger());
	Ref<Shader> second = Shader::Create(TexturedPath);
	EXPECT_TRUE(second->Compiled);
	EXPECT_EQ(core.Count("[Shader] Compiling"), 2u);
}

TEST_F(GLShaderTest, FragmentSyntaxErrorIsReportedOnBothLoggers)
{
	Testing::CopyFixture("Broken.glsl", "Assets/Shaders/Broken.glsl");
	LogCapture core(Log::GetCoreLogger());
	LogCapture console(Log::GetConsoleLogger());
	Ref<Shader> shader = Shader::Create("Assets/Shaders/Broken.glsl");

	// A failed build still gives an object; callers have to look at Compiled.
	EXPECT_FALSE(shader->Compiled);
	EXPECT_TRUE(shader->GetReflection().UniformBuffers.empty());
	EXPECT_EQ(core.Count("[Shader] Assets/Shaders/Broken.glsl compile failed:\nAssets/Shaders/Broken.glsl:"), 1u);
	EXPECT_EQ(console.Count("[Shader] 'Assets/Shaders/Broken.glsl' (fragment) failed to compile:\nAssets/Shaders/Broken.glsl:"), 1u);
	EXPECT_FALSE(fs::exists(ShaderCache::GetDirectory() / "Broken.glsl.cached_vulkan.frag"));
	// The error is in the fragment stage, yet the vertex stage gets no OpenGL file either.
	EXPECT_FALSE(fs::exists(ShaderCache::GetDirectory() / "Broken.glsl.cached_opengl.vert"));

	shader->Bind(); // binds no program
	// Starts at -1, so the 0 checked below has to come from the query.
	GLint program = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	EXPECT_EQ(program, 0);
}

// Samplers move down one binding for OpenGL, so binding 0 would become -1. It is refused with a
// message that names the sampler, and no OpenGL fragment file is written.
TEST_F(GLShaderTest, SamplerAtBindingZeroIsACompileError)
{
	Testing::CopyFixture("SamplerAtZero.glsl", "Assets/Shaders/SamplerAtZero.glsl");
	LogCapture core(Log::GetCoreLogger());
	LogCapture console(Log::GetConsoleLogger());
	Ref<Shader> shader = Shader::Create("Assets/Shaders/SamplerAtZero.glsl");

	EXPECT_FALSE(shader->Compiled);
	EXPECT_EQ(core.Count("[Shader] Assets/Shaders/SamplerAtZero.glsl (GL) compile failed:\nsampler 'u_First' is declared at binding 0"), 1u);
	EXPECT_EQ(console.Count("[Shader] 'Assets/Shaders/SamplerAtZero.glsl' (fragment, GL) failed to compile:\nsampler 'u_First'"), 1u);
	EXPECT_FALSE(fs::exists(ShaderCache::GetDirectory() / "SamplerAtZero.glsl.cached_opengl.frag"));
}

// The stage has no name to report, so the message has "unknown" in its place.
TEST_F(GLShaderTest, UnknownStageIsACompileError)
{
	WriteText("Assets/Shaders/Geometry.glsl", "#type geometry\n#version 450\nvoid main() {}\n");
	LogCapture console(Log::GetConsoleLogger());
	Ref<Shader> shader = Shader::Create("Assets/Shaders/Geometry.glsl");
	EXPECT_FALSE(shader->Compiled);
	EXPECT_EQ(console.Count("[Shader] 'Assets/Shaders/Geometry.glsl' (unknown) failed to compile:\na '#type' line names an unknown stage"), 1u);
}

// A missing source gives no stages, and the failure is reported at linking. The name is still
// taken from the path.
TEST_F(GLShaderTest, MissingFileLinksNoStages)
{
	LogCapture client(Log::GetClientLogger());
	LogCapture console(Log::GetConsoleLogger());
	Ref<Shader> shader = Shader::Create("Assets/Shaders/Missing.glsl");
	EXPECT_EQ(shader->GetName(), "Missing");
	EXPECT_FALSE(shader->Compiled);
	EXPECT_EQ(client.Count("Shader linking failed (Assets/Shaders/Missing.glsl):\n"), 1u);
	EXPECT_EQ(console.Count("Shader linking failed (Assets/Shaders/Missing.glsl):\n"), 1u);
}

TEST_F(GLShaderTest, TruncatedCacheFileIsRebuilt)
{
	CopyTextured();
	{
		Ref<Shader> first = Shader::Create(TexturedPath);
		ASSERT_TRUE(first->Compiled);
	}
	const fs::path cacheFile = ShaderCache::GetDirectory() / "Textured.glsl.cached_opengl.frag";
	const uintmax_t size = fs::file_size(cacheFile);
	// One byte less leaves a size that is not a multiple of four, so the file cannot be whole
	// SPIR-V words. The hash covers the source and cannot show this.
	fs::resize_file(cacheFile, size - 1); // the side file still matches

	Ref<Shader> second = Shader::Create(TexturedPath);
	EXPECT_TRUE(second->Compiled);
	EXPECT_EQ(fs::file_size(cacheFile), size);
}

// A damaged cache file is a miss: the stage is compiled again and the file rewritten. Each start
// runs in a child process, so a driver that crashes on the damaged words fails this test only.
TEST_F(GLShaderTest, DamagedCacheFilesAreRebuiltInsteadOfReachingTheDriver)
{
	CopyTextured();
	// Fills the cache in a child, so the bytes saved below come from the same kind of run as the
	// later ones.
	ASSERT_EQ(Testing::RunChildTest("GLShaderTest.DISABLED_ChildBuild", Folder()), 0);
	std::map<std::string, std::string> originals;
	for (const char* name : TexturedCacheFiles)
		originals[name] = ReadText(ShaderCache::GetDirectory() / name);

	using Damage = std::function<void(const fs::path&)>;
	// Takes off one whole word, so the size is still a multiple of four and the damage has to be
	// found in the content.
	const Damage cutShort = [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) - 4); };
	const Damage overwritten = [](const fs::path& file) {
		std::string bytes = ReadText(file);
		// Changes at most 16 words, bytes 20 to 83, and the min keeps the loop inside a shorter
		// file.
		for (size_t i = 20; i < std::min<size_t>(bytes.size(), 20 + 64); i++) // the five header words stay
			bytes[i] = static_cast<char>(0xA5 ^ (i * 7));
		WriteText(file, bytes);
	};
	// A valid module of the wrong stage gets past the validator; the driver refuses it.
	const Damage otherStage = [](const fs::path& file) {
		fs::path other = file;
		// Only the last suffix changes: "Textured.glsl.cached_opengl.vert" becomes
		// "Textured.glsl.cached_opengl.frag".
		other.replace_extension(file.extension() == ".vert" ? ".frag" : ".vert");
		fs::copy_file(other, file, fs::copy_options::overwrite_existing);
	};
	struct Case
	{
		const char* File;
		const char* DamageName;
		// Points to one of the local functions above, which have to outlive the table.
		const Damage* Apply;
		const char* Result; // the child's report: stages compiled from GLSL
	};
	// A damaged Vulkan module costs one compile from GLSL. A damaged OpenGL module costs none, as
	// it is made again from the Vulkan one. The wrong-stage module is noticed only when the driver
	// refuses it, and then both stages are compiled anew.
	const Case cases[] = {
		{ "Textured.glsl.cached_vulkan.frag", "cut by 4 bytes", &cutShort, "compiled 1" },
		{ "Textured.glsl.cached_vulkan.vert", "words after the header overwritten", &overwritten, "compiled 1" },
		{ "Textured.glsl.cached_opengl.frag", "cut by 4 bytes", &cutShort, "compiled 0" },
		{ "Textured.glsl.cached_opengl.vert", "words after the header overwritten", &overwritten, "compiled 0" },
		{ "Textured.glsl.cached_opengl.vert", "a fragment module in its place", &otherStage, "compiled 2" },
	};
	// The damage is done to the cache the previous case left, so each case relies on the one
	// before having mended it.
	for (const Case& c : cases)
	{
		const std::string label = std::string(c.File) + ", " + c.DamageName;
		(*c.Apply)(ShaderCache::GetDirectory() / c.File);
		ASSERT_EQ(Testing::RunChildTest("GLShaderTest.DISABLED_ChildBuild", Folder()), 0) << label;
		EXPECT_EQ(ReadText("child-result.txt"), c.Result) << label;
		// All four files are compared, not just the damaged one, and byte for byte, so a rebuild
		// must give the same output as the first build.
		for (const char* name : TexturedCacheFiles)
			EXPECT_TRUE(ReadText(ShaderCache::GetDirectory() / name) == originals[name]) << label << ": " << name << " is not as it was";

		// The next start uses the mended cache.
		ASSERT_EQ(Testing::RunChildTest("GLShaderTest.DISABLED_ChildBuild", Folder()), 0) << label;
		EXPECT_EQ(ReadText("child-result.txt"), "compiled 0") << label;
	}
}
