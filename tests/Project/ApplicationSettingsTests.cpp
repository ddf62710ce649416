/*
 * Checks how the application settings are loaded from and first written to their YAML file. Each
 * test starts from default settings in a scratch folder, puts a file there or leaves it missing,
 * calls Init, then compares both the shared settings object and the file's text. Init writes only
 * when no file exists; an incomplete, broken or foreign file keeps its exact content.
 */
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include "OS/FileSystem.h"
#include "Project/ApplicationSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

const char* SettingsFile = "Config/ApplicationSettings.yaml";

// Creates the folder first, since a stream does not. Binary mode keeps line ends as given for the
// exact comparisons, and the temporary stream closes at the end of the statement, before Init
// reads.
void Write(const std::string& path, const std::string& text)
{
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	std::ofstream(path, std::ios::binary) << text;
}

class ApplicationSettingsTest : public ScratchFolderTest
{
protected:
	void SetUp() override
	{
		ScratchFolderTest::SetUp();
		// The settings are one shared object, so values left by an earlier test are overwritten
		// here.
		ApplicationSettings::Get() = ApplicationSettings();
	}
};

}

TEST_F(ApplicationSettingsTest, FirstRunWritesTheDefaultsAndTheNextLeavesThemAlone)
{
	ASSERT_FALSE(std::filesystem::exists("Config"));
	ApplicationSettings::Init();

	const std::string golden = FileSystem::ReadText(ZV_PROJECT_FIXTURES "/ApplicationSettings.golden.yaml");
	ASSERT_FALSE(golden.empty());
	const std::string written = FileSystem::ReadText(SettingsFile);
	EXPECT_EQ(written, golden);

	// Changed in memory only: the next Init must neither save the 1 nor keep it.
	ApplicationSettings::Get().ThumbnailSize = 1;
	ApplicationSettings::Init();
	EXPECT_EQ(FileSystem::ReadText(SettingsFile), golden);
	EXPECT_EQ(ApplicationSettings::Get().ThumbnailSize, 128);
}

TEST_F(ApplicationSettingsTest, ReadsValuesAndFallsBackPerKey)
{
	const std::string text =
		"ApplicationSettings:\n"
		"  AdvancedMode: true\n"
		"  MSBuildPath: /opt/msbuild\n"
		"  VSVersion: 17\n"
		"  ConsoleInfoColor: 16\n"
		"  ConsoleErrorColor: -5\n"        // unsigned: a leading '-' does not convert
		"  ColorText: [1, 2]\n"
		"  ShowHiddenFields: maybe\n"
		"  DebuggerListenPort: 4711\n"
		"  ShowAssetTypes: false\n"
		"  ThumbnailSize: big\n";
	Write(SettingsFile, text);
	ApplicationSettings::Get().ConsoleErrorColor = 7; // a fall-back is the default, not the old value

	ApplicationSettings::Init();
	const ApplicationSettings& s = ApplicationSettings::Get();
	EXPECT_TRUE(s.AdvancedMode);
	EXPECT_EQ(s.MSBuildPath, "/opt/msbuild");
	EXPECT_EQ(s.VSVersion, 17);
	EXPECT_EQ(s.ConsoleInfoColor, 16u);
	EXPECT_EQ(s.ConsoleErrorColor, 0xFF0C0CEAu);
	// A list cannot convert to a number, so the default stands.
	EXPECT_EQ(s.ColorText, 0xFFC0C0C0u);
	EXPECT_EQ(s.ConsoleWarningColor, 0xFF00E7EBu); // missing
	EXPECT_FALSE(s.ShowHiddenFields);
	EXPECT_EQ(s.DebuggerListenPort, 4711);
	EXPECT_FALSE(s.ShowAssetTypes);
	EXPECT_EQ(s.ThumbnailSize, 128);
	// Keys were missing, yet the file is not rewritten.
	EXPECT_EQ(FileSystem::ReadText(SettingsFile), text);
}

TEST_F(ApplicationSettingsTest, MSBuildPathConversions)
{
	struct Case { const char* Value; const char* Expected; };
	// A plain ~ comes back as the text "null", a list or map as empty text, and single quotes keep
	// the backslash literal.
	const Case cases[] = { { "~", "null" }, { "[a]", "" }, { "{a: b}", "" }, { "'C:\\VS'", "C:\\VS" } };
	for (const Case& c : cases)
	{
		Write(SettingsFile, std::string("ApplicationSettings:\n  MSBuildPath: ") + c.Value + "\n");
		ApplicationSettings::Init();
		EXPECT_EQ(ApplicationSettings::Get().MSBuildPath, c.Expected) << c.Value;
	}
}

TEST_F(ApplicationSettingsTest, BrokenFileIsReportedAndKept)
{
	const std::string text = "ApplicationSettings: [unclosed\n";
	Write(SettingsFile, text);
	LogCapture core(Log::GetCoreLogger());
	ApplicationSettings::Init();
	// Must hold before the first line is indexed.
	ASSERT_EQ(core.Lines().size(), 1u);
	// The message names the file in quotes, then goes on in an indented second line.
	EXPECT_NE(core.Lines()[0].find("ApplicationSettings.yaml'\n     "), std::string::npos) << core.Lines()[0];
	EXPECT_EQ(FileSystem::ReadText(SettingsFile), text);
	EXPECT_EQ(ApplicationSettings::Get().ThumbnailSize, 128);

	// A document without the map reads nothing and writes nothing.
	Write(SettingsFile, "Other: 1\n");
	ApplicationSettings::Init();
	EXPECT_EQ(FileSystem::ReadText(SettingsFile), "Other: 1\n");
}
