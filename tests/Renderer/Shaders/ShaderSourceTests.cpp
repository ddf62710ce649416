/*
 * Checks the text side of shader loading: names and folders from paths, the source hash, the split
 * at #type lines, and the two ways includes are followed. CollectShaderIncludes walks includes to
 * append file contents to a hash text, while ShaderIncluder resolves them for the compiler, and
 * the two treat nested files differently. The include tests write small files into a scratch
 * folder and read them through the VFS, which the ShaderTest fixture sets up first.
 */
#include "ShaderTestSupport.h"

#include "Renderer/ShaderCompiler.h"
#include "Renderer/ShaderIncluder.h"
#include "Renderer/ShaderSource.h"
#include "Files/VFS.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace Zelvane;
using Zelvane::Testing::WriteText;

namespace {
	class ShaderIncludes : public Testing::ShaderTest {};
}

TEST(ShaderSource, NameFromPathWithEitherSeparator)
{
	// The name starts after the last separator of either kind and loses only its last extension,
	// so Lit.v2.glsl gives Lit.v2. A dot in a folder name must not count: My.Shaders\Sky gives
	// Sky.
	const std::pair<const char*, const char*> cases[] = {
		{ "Assets/Shaders/Renderer2D_Quad.glsl", "Renderer2D_Quad" },
		{ "Shaders\\Sky", "Sky" },
		{ "../Shaders/Sky", "Sky" },
		{ "Shaders/Sky", "Sky" },
		{ "Sky.glsl", "Sky" },
		{ "Assets\\Shaders/Lit.v2.glsl", "Lit.v2" },
		{ "My.Shaders\\Sky", "Sky" },
	};
	for (const auto& [path, name] : cases)
		EXPECT_EQ(ShaderNameFromPath(path), name) << path;

	// The folder comes back without its last separator and with the others as they were written. A
	// bare file name has an empty folder.
	EXPECT_EQ(ShaderSourceFolder("Assets/Shaders/Lit.glsl"), "Assets/Shaders");
	EXPECT_EQ(ShaderSourceFolder("Assets\\Shaders\\Lit.glsl"), "Assets\\Shaders");
	EXPECT_EQ(ShaderSourceFolder("Lit.glsl"), "");
	// A slash is added only where the folder does not already end in one. An absolute file path,
	// with a leading slash or a drive letter, replaces the folder, and an empty folder adds no
	// slash that would make the path absolute.
	EXPECT_EQ(JoinShaderPath("Assets/Shaders", "Common.glsl"), "Assets/Shaders/Common.glsl");
	EXPECT_EQ(JoinShaderPath("Assets/Shaders/", "Common.glsl"), "Assets/Shaders/Common.glsl");
	EXPECT_EQ(JoinShaderPath("Assets/Shaders", "/abs/Common.glsl"), "/abs/Common.glsl");
	EXPECT_EQ(JoinShaderPath("Assets/Shaders", "C:\\Common.glsl"), "C:\\Common.glsl");
	EXPECT_EQ(JoinShaderPath("", "Common.glsl"), "Common.glsl");
}

TEST(ShaderSource, HashValues)
{
	// Fixed numbers hold the hash function still. Cached stages are checked against a stored
	// source hash, so a function with other results would no longer match the ones already on
	// disk.
	EXPECT_EQ(HashShaderSource(""), 84696351u);
	EXPECT_EQ(HashShaderSource("abc"), 1781783633u);
	EXPECT_EQ(HashShaderSource("\xE9"), 3026467852u); // signed bytes: not plain FNV-1a
}

TEST(ShaderSource, SplitTable)
{
	// Label is printed when a row fails. Keys picks the numbers the stages are filed under:
	// vertex, fragment and compute are 1, 16 and 32 for Vulkan and 0, 1 and 2 for D3D12, while
	// OpenGL uses its own shader type enums.
	struct Case
	{
		const char* Label;
		std::string Source;
		ShaderStageKeys Keys;
		ShaderStageMap Expected;
	};
	// A stage's text starts after its #type line and any blank lines right behind it, and runs to
	// the next #type. Stages with the same key overwrite each other, the later one winning. That
	// is why an unknown stage replaces vertex on D3D12, where key 0 is vertex, but gets an entry
	// of its own on OpenGL, where 0 is no stage.
	const Case cases[] = {
		{ "CR LF line ends, preamble dropped", "// shared\r\n#type vertex\r\nV\r\n#type fragment\r\n\r\nF\r\n",
			ShaderStageKeys::OpenGL, { { 0x8B31, "V\r\n" }, { 0x8B30, "F\r\n" } } },
		{ "a later vertex replaces the first", "#type vertex\nA\n#type vertex\nB\n", ShaderStageKeys::OpenGL, { { 0x8B31, "B\n" } } },
		{ "pixel is fragment", "#type pixel\nP\n", ShaderStageKeys::OpenGL, { { 0x8B30, "P\n" } } },
		{ "compute", "#type compute\nC", ShaderStageKeys::Vulkan, { { 32, "C" } } },
		{ "pixel and fragment share the D3D12 key", "#type fragment\nF\n#type pixel\nP\n", ShaderStageKeys::DirectX12, { { 1, "P\n" } } },
		{ "unknown stage is key 0 on OpenGL", "#type vertex\nV\n#type geometry\nG\n", ShaderStageKeys::OpenGL, { { 0x8B31, "V\n" }, { 0, "G\n" } } },
		{ "unknown stage replaces vertex on Vulkan", "#type vertex\nV\n#type geometry\nG\n", ShaderStageKeys::Vulkan, { { 1, "G\n" } } },
		{ "unknown stage replaces vertex on D3D12", "#type vertex\nV\n#type geometry\nG\n", ShaderStageKeys::DirectX12, { { 0, "G\n" } } },
		{ "no trimming: two blanks name ' vertex'", "#type  vertex\nV\n", ShaderStageKeys::OpenGL, { { 0, "V\n" } } },
		{ "case-sensitive", "#type Vertex\nV\n", ShaderStageKeys::OpenGL, { { 0, "V\n" } } },
		{ "#type line at the very end", "#type vertex\nV\n#type fragment\n", ShaderStageKeys::OpenGL, { { 0x8B31, "V\n" } } },
		{ "text ending inside #type", "#type vertex\nV\n#type", ShaderStageKeys::OpenGL, { { 0x8B31, "V\n" } } },
		{ "no #type at all", "void main() {}", ShaderStageKeys::OpenGL, {} },
		{ "empty source", "", ShaderStageKeys::Vulkan, {} },
	};
	for (const Case& c : cases)
		EXPECT_EQ(SplitShaderStages(c.Source, c.Keys), c.Expected) << c.Label;
}

TEST(ShaderSource, StageKeysAndBits)
{
	EXPECT_EQ(ShaderStageFromKey(0x8B30, ShaderStageKeys::OpenGL), ShaderStage::Fragment);
	EXPECT_EQ(ShaderStageFromKey(0x91B9, ShaderStageKeys::OpenGL), ShaderStage::Compute);
	// Key 0 depends on the key set: no stage bit at all on OpenGL, but the vertex stage on D3D12
	// below.
	EXPECT_EQ(ShaderStageFromKey(0, ShaderStageKeys::OpenGL), 0u);
	EXPECT_EQ(ShaderStageFromKey(16, ShaderStageKeys::Vulkan), ShaderStage::Fragment);
	EXPECT_EQ(ShaderStageFromKey(0, ShaderStageKeys::DirectX12), ShaderStage::Vertex);
	EXPECT_EQ(ShaderStageFromKey(2, ShaderStageKeys::DirectX12), ShaderStage::Compute);
}

namespace {
	// Hashes a shader together with what it includes. The hash text has to start as the source
	// itself, because the walk only appends the included files.
	uint32_t HashOf(const std::string& path)
	{
		std::string source = VFS::Get().ReadText(path);
		std::string hashText = source;
		CollectShaderIncludes(source, ShaderSourceFolder(path), hashText, 0);
		return HashShaderSource(hashText);
	}
}

TEST_F(ShaderIncludes, IncludedFilesJoinTheHash)
{
	WriteText("Assets/Shaders/Lit.glsl", "// #include \"Comment.glsl\" counts too\n#include \"Common.glsl\"\n#include <Angle.glsl>\nvoid main(){}\n");
	WriteText("Assets/Shaders/Common.glsl", "COMMON");
	WriteText("Assets/Shaders/Comment.glsl", "COMMENT");
	WriteText("Assets/Shaders/Angle.glsl", "ANGLE");

	const std::string source = VFS::Get().ReadText("Assets/Shaders/Lit.glsl");
	std::string hashText = source;
	CollectShaderIncludes(source, "Assets/Shaders", hashText, 0);
	// The files follow the source in the order their includes appear in it. ANGLE is missing, and
	// COMMENT is there because the scan does not skip comments.
	EXPECT_EQ(hashText, source + "COMMENT" + "COMMON");

	// Lit.glsl is not touched between these hashes, so a difference can only come from the files
	// it includes.
	const uint32_t before = HashOf("Assets/Shaders/Lit.glsl");
	WriteText("Assets/Shaders/Common.glsl", "COMMON edited");
	const uint32_t edited = HashOf("Assets/Shaders/Lit.glsl");
	EXPECT_NE(edited, before);
	// An angle-bracket include names nothing for the hash.
	WriteText("Assets/Shaders/Angle.glsl", "ANGLE edited");
	EXPECT_EQ(HashOf("Assets/Shaders/Lit.glsl"), edited);
}

TEST_F(ShaderIncludes, DeepChainIsCutAtDepthEight)
{
	// F0 includes F1 ... F9 includes F10: ten files deep below the shader.
	auto fileText = [](int i) { return fmt::format("<{0}>#include \"F{1}.glsl\"\n", i, i + 1); };
	for (int i = 0; i <= 10; i++)
		WriteText(fmt::format("S/F{0}.glsl", i), fileText(i));

	const std::string source = VFS::Get().ReadText("S/F0.glsl");
	// Starting empty rather than with the source leaves only the included files in the result.
	std::string hashText;
	CollectShaderIncludes(source, "S", hashText, 0);
	std::string expected;
	// The call at depth 0 reads F1, the one at depth 1 reads F2, and so on until depth 8 reads F9.
	// F10 exists on disk, so it is the depth limit that leaves it out, although F9's text still
	// names it.
	for (int i = 1; i <= 9; i++)
		expected += fileText(i);
	EXPECT_EQ(hashText, expected);
}

// A file that names itself ten times would cost 10^9 reads within the depth; the walk stops at
// 1024 files read, with one warning.
TEST_F(ShaderIncludes, SelfIncludingFanOutIsCutAtAThousandReads)
{
	std::string fan;
	for (int i = 0; i < 10; i++)
		fan += "#include \"Fan.glsl\"\n";
	WriteText("S/Fan.glsl", fan);
	Testing::LogCapture log(Log::GetCoreLogger());
	std::string hashText;
	CollectShaderIncludes(fan, "S", hashText, 0);
	// Each read appends one whole copy of the file, so the length counts the reads. The text
	// passed in is not part of it.
	EXPECT_EQ(hashText.size(), 1024 * fan.size());
	EXPECT_TRUE(log.Contains(spdlog::level::warn, "[Shader] More than 1024 includes below 'S'; the rest is left out of the source hash"));
	EXPECT_EQ(log.Count("includes below"), 1u);
}

TEST_F(ShaderIncludes, UnclosedQuoteStopsTheScan)
{
	WriteText("A.glsl", "A");
	std::string hashText;
	// The first include is complete and is taken. The second names the same file without a closing
	// quote; taking it as well would give AA.
	CollectShaderIncludes("#include \"A.glsl\"\n#include \"A.glsl", "", hashText, 0);
	EXPECT_EQ(hashText, "A");
	hashText.clear();
	// The quote has to stand on the same line as its #include, so the first name is passed over.
	// The second include ends right after its opening quote.
	CollectShaderIncludes("#include\n\"A.glsl\"\n#include \"", "", hashText, 0);
	EXPECT_EQ(hashText, "");
}

// B.glsl exists both beside A.glsl and in the shader's own folder, with different contents, so
// each result shows which of the two was read.
TEST_F(ShaderIncludes, NestedIncludesResolveDifferentlyForHashAndCompiler)
{
	WriteText("Assets/Shaders/Lit.glsl", "#include \"Lib/A.glsl\"\n");
	WriteText("Assets/Shaders/Lib/A.glsl", "#include \"B.glsl\"\n");
	WriteText("Assets/Shaders/Lib/B.glsl", "LIB_B");
	WriteText("Assets/Shaders/B.glsl", "ROOT_B");

	std::string hashText;
	CollectShaderIncludes(VFS::Get().ReadText("Assets/Shaders/Lit.glsl"), "Assets/Shaders", hashText, 0);
	// The hash walk looks for nested names in the shader's folder, not in the folder of the file
	// that names them, so it finds ROOT_B.
	EXPECT_EQ(hashText, "#include \"B.glsl\"\nROOT_B");

	ShaderIncluder includer;
	shaderc_include_result* outer = includer.GetInclude("Lib/A.glsl", shaderc_include_type_relative, "Assets/Shaders/Lit.glsl", 1);
	ASSERT_EQ(std::string(outer->source_name, outer->source_name_length), "Assets/Shaders/Lib/A.glsl");
	// The outer result's name is passed as the requesting file, so that result must stay
	// unreleased until the inner one is resolved.
	shaderc_include_result* inner = includer.GetInclude("B.glsl", shaderc_include_type_relative, outer->source_name, 2);
	EXPECT_EQ(std::string(inner->source_name, inner->source_name_length), "Assets/Shaders/Lib/B.glsl");
	EXPECT_EQ(std::string(inner->content, inner->content_length), "LIB_B");
	includer.ReleaseInclude(inner);
	includer.ReleaseInclude(outer);

	// An empty source name is how shaderc is told that an include failed. A name with no content
	// therefore passes as an empty file, and an angle-bracket request is looked up beside the
	// requesting shader too.
	shaderc_include_result* missing = includer.GetInclude("Nope.glsl", shaderc_include_type_standard, "Assets/Shaders/Lit.glsl", 1);
	EXPECT_EQ(std::string(missing->source_name), "Assets/Shaders/Nope.glsl"); // empty and successful
	EXPECT_EQ(missing->content_length, 0u);
	includer.ReleaseInclude(missing);
}

TEST_F(ShaderIncludes, CompilerFollowsNestedIncludes)
{
	WriteText("Assets/Shaders/Lib/A.glsl", "#include \"B.glsl\"\nvec4 ColourA() { return ColourB(); }\n");
	WriteText("Assets/Shaders/Lib/B.glsl", "vec4 ColourB() { return vec4(1.0); }\n");
	// This text is never written to disk. The path given to Compile only tells the includer where
	// to look for Lib/A.glsl.
	const std::string text = "#version 450\n#include \"Lib/A.glsl\"\nlayout(location = 0) out vec4 o_Colour;\nvoid main() { o_Colour = ColourA(); }\n";

	const ShaderCompiler compiler = ShaderCompiler::ForVulkan();
	std::vector<uint32_t> words;
	std::string error;
	ASSERT_TRUE(compiler.Compile(text, ShaderStage::Fragment, "Assets/Shaders/Lit.glsl", words, error)) << error;
	// A SPIR-V module starts with this magic number. The at() call throws on an empty result
	// instead of reading past it.
	EXPECT_EQ(words.at(0), 0x07230203u);

	// Emptying the file makes the same compiler fail on the same text, so includes are read again
	// on each compile and not kept from the first.
	WriteText("Assets/Shaders/Lib/B.glsl", "");
	EXPECT_FALSE(compiler.Compile(text, ShaderStage::Fragment, "Assets/Shaders/Lit.glsl", words, error));
	EXPECT_NE(error.find("ColourB"), std::string::npos) << error;
}
