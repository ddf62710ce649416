/*
 * Exercises the on-disk cache of compiled shader stages: how its files are named, when a stored
 * stage is reused or built again, how damaged or unwritable files are handled, and what a version
 * change deletes. Tests of SPIR-V stages go through RunStage, whose builder counts its calls: 0
 * means that the words came from disk, 1 that they were built. Cache paths are relative, so the
 * working directory decides which cache a test sees. Checks that need a fresh process or fewer
 * rights are disabled tests, which a parent test prepares a folder for and starts by name through
 * RunChildTest.
 */
#include "ShaderTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"

#include "Renderer/ShaderCache.h"
#include "Renderer/ShaderCompiler.h"
#include "Renderer/ShaderSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace Zelvane;
using Testing::ReadText;
using Testing::WriteText;
namespace fs = std::filesystem;

namespace {
	// For the tests that touch the disk. GoogleTest does not allow TEST and TEST_F in one suite,
	// so those without the fixture use the suite name ShaderCache.
	class ShaderCacheTest : public Testing::ShaderTest {};
}

// Only the last part of the shader's path enters the cache name, so shaders in different folders
// need different file names to get separate cache files.
TEST(ShaderCache, FileNames)
{
	EXPECT_EQ(ShaderCache::GetCachePath("Assets/Shaders/Renderer2D_Quad.glsl", ".cached_vk.frag"),
		fs::path("Assets/Cache/Shader/Renderer2D_Quad.glsl.cached_vk.frag"));
	// A backslash has to count as a separator here too, although std::filesystem on POSIX systems
	// takes it as an ordinary character.
	EXPECT_EQ(ShaderCache::GetCachePath("Shaders\\Sky.glsl", ".cached_opengl.vert"), fs::path("Assets/Cache/Shader/Sky.glsl.cached_opengl.vert"));
	EXPECT_EQ(ShaderCache::GetDx12CachePath("A/Sky.glsl", 0), fs::path("Assets/Cache/Shader/Sky.glsl.cached_dx12_v2.vert"));
	EXPECT_EQ(ShaderCache::GetDx12CachePath("A/Sky.glsl", 1), fs::path("Assets/Cache/Shader/Sky.glsl.cached_dx12_v2.frag"));
	// Index 2 gives the same file as index 1.
	EXPECT_EQ(ShaderCache::GetDx12CachePath("A/Sky.glsl", 2), fs::path("Assets/Cache/Shader/Sky.glsl.cached_dx12_v2.frag"));
}

TEST_F(ShaderCacheTest, HashSideFile)
{
	ShaderCache::EnsureDirectory();
	const fs::path cacheFile = ShaderCache::GetCachePath("Lit.glsl", ".cached_vk.vert");
	// ReadHash answers whether the recorded hash equals the given one. With no side file there is
	// nothing to match, so the stage counts as stale.
	EXPECT_FALSE(ShaderCache::ReadHash(cacheFile, 1781783633u));

	ShaderCache::WriteHash(cacheFile, 1781783633u);
	EXPECT_EQ(ReadText("Assets/Cache/Shader/Lit.glsl.cached_vk.vert.hash"), "1781783633");
	EXPECT_TRUE(ShaderCache::ReadHash(cacheFile, 1781783633u));
	EXPECT_FALSE(ShaderCache::ReadHash(cacheFile, 84696351u));

	// White space before the number is skipped, while text that holds no number matches nothing
	// and raises no error.
	WriteText("Assets/Cache/Shader/Lit.glsl.cached_vk.vert.hash", " \n42");
	EXPECT_TRUE(ShaderCache::ReadHash(cacheFile, 42u));
	WriteText("Assets/Cache/Shader/Lit.glsl.cached_vk.vert.hash", "forty-two");
	EXPECT_FALSE(ShaderCache::ReadHash(cacheFile, 42u));
}

TEST_F(ShaderCacheTest, FileBytes)
{
	std::vector<uint8_t> bytes;
	EXPECT_FALSE(ShaderCache::ReadFileBytes("missing.bin", bytes));
	WriteText("empty.bin", "");
	// An empty file is refused just like an absent one, so a successful read has at least one
	// byte.
	EXPECT_FALSE(ShaderCache::ReadFileBytes("empty.bin", bytes));

	// The zero would end a C string early, and 13, 10 is the pair that text mode may translate;
	// both have to come back unchanged.
	const uint8_t data[] = { 1, 0, 2, 255, 13, 10 };
	ShaderCache::WriteFileBytes("data.bin", data, sizeof(data));
	ASSERT_TRUE(ShaderCache::ReadFileBytes("data.bin", bytes));
	EXPECT_EQ(bytes, std::vector<uint8_t>(std::begin(data), std::end(data)));
	Testing::LogCapture core(Log::GetCoreLogger());
	// Writing does not create folders, which is why the stage tests call EnsureDirectory first.
	EXPECT_FALSE(ShaderCache::WriteFileBytes("no-such-folder/data.bin", data, sizeof(data)));
	EXPECT_FALSE(fs::exists("no-such-folder/data.bin"));
	EXPECT_TRUE(core.Contains("Could not write 'no-such-folder/data.bin': No such file or directory"));
}

namespace {
	// A real module: the cache hands out only words that pass the SPIR-V validator.
	const std::vector<uint32_t> Spirv = [] {
		// Compiled once during static initialization and then only read: the builder in RunStage
		// returns these words, and the tests expect them back.
		std::vector<uint32_t> words;
		std::string error;
		ShaderCompiler::ForVulkan().Compile("#version 450\nlayout(location = 0) out vec4 o_Colour;\nvoid main() { o_Colour = vec4(1.0); }\n",
			ShaderStage::Fragment, "Valid.glsl", words, error);
		return words;
	}();

	struct StageRun
	{
		bool Ok = false;
		int Builds = 0;
		std::vector<uint32_t> Words;
	};

	// Runs one lookup with a builder that counts its calls. The builder fills in words even when
	// it reports failure, so its return value alone has to keep a failed build out of the cache.
	// The hash is any number that stands for the shader's source.
	StageRun RunStage(const fs::path& cacheFile, uint32_t hash, bool buildSucceeds = true)
	{
		StageRun run;
		run.Ok = ShaderCache::LoadOrBuildStage(cacheFile, hash, run.Words, [&](std::vector<uint32_t>& words) {
			run.Builds++;
			words = Spirv;
			return buildSucceeds;
		});
		return run;
	}
}

// The steps build on each other's files, so their order matters: build, hit, changed hash, then a
// lost side file.
TEST_F(ShaderCacheTest, StageProtocol)
{
	ShaderCache::EnsureDirectory();
	const fs::path cacheFile = ShaderCache::GetCachePath("Assets/Shaders/Lit.glsl", ".cached_vulkan.frag");

	StageRun first = RunStage(cacheFile, 7);
	EXPECT_TRUE(first.Ok);
	EXPECT_EQ(first.Builds, 1);
	// The file holds the bare words, 4 bytes each, with no header of the cache's own.
	EXPECT_EQ(fs::file_size(cacheFile), Spirv.size() * 4);
	EXPECT_EQ(ReadText(cacheFile.string() + ".hash"), "7");

	StageRun hit = RunStage(cacheFile, 7);
	EXPECT_EQ(hit.Builds, 0);
	EXPECT_EQ(hit.Words, Spirv);

	// A changed source hash makes the file stale: rebuilt, side file rewritten.
	EXPECT_EQ(RunStage(cacheFile, 8).Builds, 1);
	EXPECT_EQ(ReadText(cacheFile.string() + ".hash"), "8");

	// A cache file without its side file is rebuilt.
	fs::remove(cacheFile.string() + ".hash");
	EXPECT_EQ(RunStage(cacheFile, 8).Builds, 1);
	// The rebuild wrote the side file again, so the same request is now a hit.
	EXPECT_EQ(RunStage(cacheFile, 8).Builds, 0);
}

TEST_F(ShaderCacheTest, DamagedCacheFileIsAMiss)
{
	ShaderCache::EnsureDirectory();
	const fs::path cacheFile = ShaderCache::GetCachePath("Lit.glsl", ".cached_vulkan.vert");
	const std::string valid(reinterpret_cast<const char*>(Spirv.data()), Spirv.size() * 4);
	std::string overwritten = valid;
	// Five words of 4 bytes put the first changed byte at 20. The length and the header stay as
	// they were, so only a check of the instructions themselves can notice the damage.
	for (size_t i = 20; i < 60; i++) // past the five header words
		overwritten[i] = static_cast<char>(0x5A + i);
	// The first content needs its explicit length because it contains zero bytes. "NOT SPIR-V!!"
	// has 12 bytes and the cut module stays a multiple of 4, so a length check alone would accept
	// both.
	const std::pair<const char*, std::string> damages[] = {
		{ "length not a multiple of 4", std::string("\x03\x02\x23\x07\x00\x00\x01", 7) },
		{ "empty", "" },
		{ "not SPIR-V", "NOT SPIR-V!!" },
		{ "cut by 4 bytes", valid.substr(0, valid.size() - 4) },
		{ "words after the header overwritten", overwritten },
	};
	// From the second case on, the sum file left by the rebuild vouches for the whole words only.
	for (const auto& [label, content] : damages)
	{
		WriteText(cacheFile, content);
		// Keeps the source hash current, so that a rebuild can only come from the content of the
		// file.
		ShaderCache::WriteHash(cacheFile, 5);
		const StageRun run = RunStage(cacheFile, 5);
		EXPECT_EQ(run.Builds, 1) << label;
		EXPECT_EQ(run.Words, Spirv) << label;
		// The rebuild has to replace the damaged file on disk as well as return good words.
		EXPECT_EQ(fs::file_size(cacheFile), Spirv.size() * 4) << label;
	}
}

// The validator checks a cache file's words once: words compiled here or passed once have their
// sum recorded beside them, and words that match it are taken as they are at later starts.
TEST_F(ShaderCacheTest, WordsFoundWholeOnceSkipTheValidator)
{
	ShaderCache::EnsureDirectory();
	const fs::path cacheFile = ShaderCache::GetCachePath("Lit.glsl", ".cached_vulkan.frag");
	const fs::path sumFile = cacheFile.string() + ".sum";
	const std::string valid(reinterpret_cast<const char*>(Spirv.data()), Spirv.size() * 4);

	EXPECT_EQ(RunStage(cacheFile, 5).Builds, 1);
	// The sum covers the words' bytes and is stored as decimal text. It is separate from the .hash
	// file, which records the shader's source.
	EXPECT_EQ(ReadText(sumFile), std::to_string(HashShaderSource(valid)));

	// A file left by a cache that keeps no sums, or beside a sum file cut short or overwritten, is
	// validated, then recorded again.
	const std::string sum = ReadText(sumFile);
	// The first case removes the sum file, the second keeps half of its digits, and the third
	// begins with a digit but is no number.
	for (const std::string& damaged : { std::string(), sum.substr(0, sum.size() / 2), std::string("4x4x4x4x") })
	{
		if (damaged.empty())
			fs::remove(sumFile);
		else
			WriteText(sumFile, damaged);
		// A sum that does not match is no miss: the words still pass the validator, so they are
		// kept without a build.
		EXPECT_EQ(RunStage(cacheFile, 5).Builds, 0) << damaged;
		EXPECT_EQ(ReadText(sumFile), std::to_string(HashShaderSource(valid))) << damaged;
	}

	// Words that the validator refuses are taken unchecked once their own sum is recorded.
	std::string refused = valid;
	for (size_t i = 20; i < 60; i++)
		refused[i] = static_cast<char>(0x5A + i);
	// The same damage forces a rebuild in DamagedCacheFileIsAMiss. Here the recorded sum matches
	// it and the .hash file still says 5 from the first run, so zero builds show that the
	// validator was not asked.
	WriteText(cacheFile, refused);
	WriteText(sumFile, std::to_string(HashShaderSource(refused)));
	const StageRun unchecked = RunStage(cacheFile, 5);
	EXPECT_EQ(unchecked.Builds, 0);
	EXPECT_EQ(unchecked.Words.size() * 4, refused.size());
}

// Run by the test below in the folder it prepared, without root's right to write anywhere.
TEST(ShaderCacheChild, DISABLED_ReadOnlyFolder)
{
	ASSERT_TRUE(Testing::EnterChildWorkDir());
	if (geteuid() == 0)
	{
		// The group has to change first: once the user is no longer root, the process may not
		// change its group.
		ASSERT_TRUE(setgid(65534) == 0 && setuid(65534) == 0); // nobody
	}
	Testing::LogCapture core(Log::GetCoreLogger());
	const fs::path cacheFile = ShaderCache::GetCachePath("Lit.glsl", ".cached_vulkan.frag");
	// The hash has to be the 5 that the parent test cached the stage under, or this would be a
	// rebuild.
	const StageRun run = RunStage(cacheFile, 5);
	EXPECT_EQ(run.Builds, 0);
	EXPECT_EQ(run.Words, Spirv);
	EXPECT_FALSE(fs::exists(cacheFile.string() + ".sum"));
	// The message after << is evaluated only on failure, so front() is not called while the log is
	// empty.
	EXPECT_TRUE(core.Messages().empty()) << core.Lines().front();
}

// A cache in a folder the player may not write (a game installed read-only) keeps working
// without sums: its stages are validated, and no failed write is logged.
TEST_F(ShaderCacheTest, ACacheThatCannotBeWrittenIsValidatedQuietly)
{
	// The working folder has to lie below the system's temporary directory, because the loop
	// further down climbs from parent to parent until it meets that path.
	ShaderCache::EnsureDirectory();
	const fs::path cacheFile = ShaderCache::GetCachePath("Lit.glsl", ".cached_vulkan.frag");
	RunStage(cacheFile, 5);
	// Without its sum the stage must be validated in the child, which would then want to record a
	// new one.
	fs::remove(cacheFile.string() + ".sum");
	// Anyone may reach and read the cache; only root may write in its folder.
	for (fs::path folder = fs::absolute(ShaderCache::GetDirectory()); folder != fs::temp_directory_path(); folder = folder.parent_path())
		fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
	// Without write permission on the folder no file can be created in it, even by its owner. Root
	// is not bound by this, hence the change of user in the child.
	fs::permissions(ShaderCache::GetDirectory(), fs::perms::owner_write, fs::perm_options::remove);
	EXPECT_EQ(Testing::RunChildTest("ShaderCacheChild.DISABLED_ReadOnlyFolder", Folder()), 0);
	// Given back because a folder's entries cannot be deleted by an ordinary owner without it.
	fs::permissions(ShaderCache::GetDirectory(), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ShaderCacheTest, FailedBuildWritesNothing)
{
	ShaderCache::EnsureDirectory();
	const fs::path cacheFile = ShaderCache::GetCachePath("Lit.glsl", ".cached_vulkan.vert");
	// The builder did produce words here; with neither file written, a later run has nothing to
	// mistake for a finished stage.
	EXPECT_FALSE(RunStage(cacheFile, 5, false).Ok);
	EXPECT_FALSE(fs::exists(cacheFile));
	EXPECT_FALSE(fs::exists(cacheFile.string() + ".hash"));
}

TEST_F(ShaderCacheTest, UnwritableCacheFileStillGetsItsSideFile)
{
	ShaderCache::EnsureDirectory();
	const fs::path cacheFile = ShaderCache::GetCachePath("Lit.glsl", ".cached_vulkan.vert");
	fs::create_directory(cacheFile); // a folder in the way: the file cannot be opened for writing
	const StageRun run = RunStage(cacheFile, 5);
	// A stage that was built but could not be stored is still a success for the caller, who gets
	// the words.
	EXPECT_TRUE(run.Ok);
	EXPECT_EQ(run.Words, Spirv);
	EXPECT_EQ(ReadText(cacheFile.string() + ".hash"), "5");
}

// A full disk leaves the old pair and its side file as they were: the side file is not moved on
// to the new source while the old object still lies beside it.
TEST_F(ShaderCacheTest, ADirect3D12StageThatCannotBeWrittenStaysStale)
{
	ShaderCache::EnsureDirectory();
	const fs::path spirvFile = ShaderCache::GetDx12CachePath("Lit.glsl", 1);
	const std::vector<uint8_t> oldObject(64, 1);
	ShaderCache::WriteDx12Stage(spirvFile, 5, Spirv, oldObject);
	// Accepts any object, so that loading depends on the recorded hash and the files alone.
	const auto whole = [](const std::vector<uint8_t>&) { return true; };
	std::vector<uint32_t> words;
	std::vector<uint8_t> object;
	ASSERT_TRUE(ShaderCache::LoadDx12Stage(spirvFile, 5, words, object, whole));

	Testing::LogCapture core(Log::GetCoreLogger());
	{
		// The limit is 65536 bytes and the new object has 200000, so its write fails partway. The
		// inner scope ends the limit before the files are read back.
		Testing::FileSizeLimit limit(64 * 1024);
		ShaderCache::WriteDx12Stage(spirvFile, 6, Spirv, std::vector<uint8_t>(200000, 2));
	}
	EXPECT_TRUE(core.Contains("Could not write '" + spirvFile.string() + ".dxil': File too large"));
	EXPECT_FALSE(ShaderCache::LoadDx12Stage(spirvFile, 6, words, object, whole)) << "the old object for the new source";
	// Loading under 5 still works, so the failed write damaged neither the old object nor its side
	// file.
	ASSERT_TRUE(ShaderCache::LoadDx12Stage(spirvFile, 5, words, object, whole));
	EXPECT_EQ(object, oldObject);
}

// The version check runs once per process, so each case runs in a child process.
namespace {
	// Names of each backend, with and without side files. A Vulkan purge takes only the two
	// .cached_vk names and leaves the similar .cached_vulkan one, while an OpenGL purge takes all
	// eight.
	const char* CachedFiles[] = {
		"Lit.glsl.cached_opengl.vert", "Lit.glsl.cached_opengl.vert.hash", "Lit.glsl.cached_vulkan.frag",
		"Lit.glsl.cached_vk.frag", "Lit.glsl.cached_vk.frag.hash", "Lit.glsl.cached_dx12_v2.frag",
		"Lit.glsl.cached_dx12_v2.frag.dxil", "Lit.glsl.cached_dx12_v2.frag.hash",
	};

	// Adds bystanders that a purge must leave alone: a file without a cache suffix, and a folder
	// whose own name and content both look like cache entries. A null version writes no version
	// file.
	void FillCache(const char* versionFile, const char* version)
	{
		for (const char* name : CachedFiles)
			WriteText(ShaderCache::GetDirectory() / name, "x");
		WriteText(ShaderCache::GetDirectory() / "notes.txt", "kept");
		fs::create_directories(ShaderCache::GetDirectory() / "sub.cached_vk");
		WriteText(ShaderCache::GetDirectory() / "sub.cached_vk" / "x.cached_vk.vert", "kept");
		if (version)
			WriteText(ShaderCache::GetDirectory() / versionFile, version);
	}

	// Lists names in the order of CachedFiles, so the result can be compared directly with the
	// expected lists.
	std::vector<std::string> Remaining()
	{
		std::vector<std::string> names;
		for (const char* name : CachedFiles)
		{
			if (fs::exists(ShaderCache::GetDirectory() / name))
				names.push_back(name);
		}
		return names;
	}
}

TEST(ShaderCacheChild, DISABLED_CheckVersion)
{
	ASSERT_TRUE(Testing::EnterChildWorkDir());
	// The variable has to be set by the parent before it starts this process; a value other than
	// "vulkan" selects OpenGL.
	const std::string variant = std::getenv("ZV_CACHE_VARIANT");
	ShaderCache::EnsureDirectory();
	ShaderCache::CheckVersion(variant == "vulkan" ? ShaderCache::Variant::Vulkan : ShaderCache::Variant::OpenGL);
}

TEST(ShaderCacheChild, DISABLED_CheckVersionTwice)
{
	ASSERT_TRUE(Testing::EnterChildWorkDir());
	ShaderCache::EnsureDirectory();
	ShaderCache::CheckVersion(ShaderCache::Variant::OpenGL);
	// The first call has used up this process's check. An old version and a new cache file are now
	// in place, which a second real check would purge and overwrite.
	WriteText(ShaderCache::GetDirectory() / "cache.version", "v1");
	WriteText(ShaderCache::GetDirectory() / "late.cached_opengl.vert", "x");
	ShaderCache::CheckVersion(ShaderCache::Variant::OpenGL);
	EXPECT_TRUE(fs::exists(ShaderCache::GetDirectory() / "late.cached_opengl.vert"));
	EXPECT_EQ(ReadText(ShaderCache::GetDirectory() / "cache.version"), "v1");
}

TEST_F(ShaderCacheTest, VersionIsCheckedOncePerProcess)
{
	EXPECT_EQ(Testing::RunChildTest("ShaderCacheChild.DISABLED_CheckVersionTwice", Folder()), 0);
}

TEST_F(ShaderCacheTest, VersionFiles)
{
	const std::vector<std::string> all(std::begin(CachedFiles), std::end(CachedFiles));
	const std::vector<std::string> withoutVulkan = { "Lit.glsl.cached_opengl.vert", "Lit.glsl.cached_opengl.vert.hash",
		"Lit.glsl.cached_vulkan.frag", "Lit.glsl.cached_dx12_v2.frag", "Lit.glsl.cached_dx12_v2.frag.dxil", "Lit.glsl.cached_dx12_v2.frag.hash" };
	struct Case
	{
		const char* Label;
		const char* Variant;
		const char* VersionFile;
		const char* Version; // null: no version file
		bool Purged;
	};
	// Only the first line counts, and a line feed ends it: "v2\nmore" is current. A carriage
	// return stays part of the line, so "v2\r\n" reads as a different version and purges.
	const Case cases[] = {
		{ "missing OpenGL version file", "opengl", "cache.version", nullptr, true },
		{ "older OpenGL version", "opengl", "cache.version", "v1", true },
		{ "first line v2", "opengl", "cache.version", "v2\n", false },
		{ "carriage return is kept", "opengl", "cache.version", "v2\r\n", true },
		{ "Vulkan v2 with a line feed", "vulkan", "cache.vk.version", "v2\nmore", false },
		{ "older Vulkan version", "vulkan", "cache.vk.version", "v1", true },
	};
	for (const Case& c : cases)
	{
		// c refers into the array, so the subtraction gives its index: the third case runs in
		// folder "2".
		const fs::path caseFolder = Folder() / std::to_string(&c - cases);
		fs::create_directories(caseFolder);
		// Has to come before EnsureDirectory and FillCache, whose relative paths then lead to this
		// case's own cache.
		fs::current_path(caseFolder);
		ShaderCache::EnsureDirectory();
		FillCache(c.VersionFile, c.Version);
		// The 1 replaces the value left by the case before; the child inherits it.
		setenv("ZV_CACHE_VARIANT", c.Variant, 1);
		ASSERT_EQ(Testing::RunChildTest("ShaderCacheChild.DISABLED_CheckVersion", caseFolder), 0) << c.Label;

		const bool vulkan = std::string(c.Variant) == "vulkan";
		const auto expected = !c.Purged ? all : vulkan ? withoutVulkan : std::vector<std::string>();
		EXPECT_EQ(Remaining(), expected) << c.Label;
		// A purge records "v2" without a line feed, while a current file keeps its exact bytes. A
		// case with a null Version must therefore be marked Purged, or the null would be compared
		// as text.
		EXPECT_EQ(ReadText(ShaderCache::GetDirectory() / c.VersionFile), c.Purged ? "v2" : c.Version) << c.Label;
		EXPECT_EQ(ReadText(ShaderCache::GetDirectory() / "notes.txt"), "kept") << c.Label;
		EXPECT_TRUE(fs::exists(ShaderCache::GetDirectory() / "sub.cached_vk" / "x.cached_vk.vert")) << c.Label;
	}
}
