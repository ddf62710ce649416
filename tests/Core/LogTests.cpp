/*
 * Sends messages through the logging macros and checks what arrives in the log files, in a
 * capturing helper and in the editor console. The loggers are shared by the whole process, so each
 * test puts back what it changes: a shutdown is followed by Init, a hold by a release, and an
 * attached console is detached again. The console tests also call the level and shortening
 * functions directly, as these decide what a record holds.
 */
#include "Core/ConsoleSink.h"
#include "Core/Log.h"
#include "support/LogCapture.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Zelvane;

namespace {
	// Binary mode leaves line ends as they were written; a file that cannot be opened gives an
	// empty string.
	std::string ReadFile(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	}

	// Receives the console logger's records for the test's duration.
	struct AttachedConsole
	{
		AttachedConsole() { EditorConsole::Attach(&Console); }
		// Detaches in the destructor body, which runs before the member is destroyed, so the sink
		// is never left with a pointer to a dead console.
		~AttachedConsole() { EditorConsole::Attach(nullptr); }
		EditorConsole Console;
	};
}

TEST(Log, LoggersHaveTheirNamesSinksAndLevelsAndStayUnregistered)
{
	const std::pair<std::shared_ptr<spdlog::logger>, const char*> loggers[] = {
		{Log::GetCoreLogger(), "ZELVANE"}, {Log::GetClientLogger(), "APP"}, {Log::GetConsoleLogger(), "Console"}};
	for (const auto& [logger, name] : loggers)
	{
		ASSERT_TRUE(logger) << name;
		EXPECT_EQ(logger->name(), name);
		EXPECT_EQ(logger->level(), spdlog::level::trace);
		EXPECT_EQ(logger->flush_level(), spdlog::level::trace);
		ASSERT_EQ(logger->sinks().size(), 2u);
		EXPECT_TRUE(std::dynamic_pointer_cast<spdlog::sinks::basic_file_sink_mt>(logger->sinks()[0])) << name;
		// spdlog::get finds registered loggers only, so null shows that the name was not
		// registered.
		EXPECT_EQ(spdlog::get(name), nullptr);
	}
	EXPECT_TRUE(std::dynamic_pointer_cast<EditorConsoleMsgSink>(Log::GetConsoleLogger()->sinks()[1]));
}

TEST(Log, FilesUseTheirPatternsAndStartAfreshOnEachInit)
{
	// Must be missing from the file below, which shows that Init starts it anew.
	ZV_CORE_INFO("left from before");
	Log::Shutdown();
	EXPECT_FALSE(Log::GetCoreLogger());
	// With no logger the macro has to do nothing, rather than use a null pointer.
	ZV_CORE_INFO("dropped while no logger exists");
	Log::Init();

	ZV_CORE_WARN("core {0} {1}", "message", 7);
	ZV_TRACE("client message");
	ZV_CONSOLE_ERROR("console message");

	// Compares the whole file, so an old line or the dropped one would fail here too.
	EXPECT_EQ(AfterTimeStamp(ReadFile("logs/Zelvane.log")), "[warning] ZELVANE: core message 7\n");
	EXPECT_EQ(AfterTimeStamp(ReadFile("logs/App.log")), "[trace] APP: client message\n");
	EXPECT_EQ(ReadFile("logs/Application.log"), "console message\n");
}

// What the holding thread logs waits, on every logger, with its level; other threads write as
// they go; the release writes the kept lines in their order, and a second hold is refused.
TEST(Log, HeldLinesOfOneThreadComeAfterWhatOthersWroteMeanwhile)
{
	Testing::LogCapture log;
	ASSERT_TRUE(Log::HoldThreadLines());
	// Even the thread that owns the hold is refused a second one.
	EXPECT_FALSE(Log::HoldThreadLines());
	ZV_CORE_INFO("held {}", 1);
	// Joined at once, so this line is certainly written before the next held one.
	std::thread([] {
		EXPECT_FALSE(Log::HoldThreadLines());
		ZV_CORE_WARN("other thread");
	}).join();
	ZV_CONSOLE_ERROR("held 2");
	EXPECT_EQ(log.Lines(), std::vector<std::string>{ "other thread" });
	// The release may come from a thread other than the holder.
	std::thread([] { Log::ReleaseHeldLines(); }).join();
	ZV_TRACE("after");
	using Message = Testing::LogCapture::Message;
	EXPECT_EQ(log.Messages(), (std::vector<Message>{ { spdlog::level::warn, "other thread" }, { spdlog::level::info, "held 1" },
		{ spdlog::level::err, "held 2" }, { spdlog::level::trace, "after" } }));
	ASSERT_TRUE(Log::HoldThreadLines()); // the hold is free again
	Log::ReleaseHeldLines();
}

TEST(ConsoleSink, RecordsCarryTheFullTextWithCrLfTimeAndLevel)
{
	AttachedConsole attached;
	// The two clock reads bracket the message; all are compared in whole seconds, so falling in
	// the same second passes.
	const auto before = std::chrono::system_clock::now();
	ZV_CONSOLE_WARN("watch out");
	const auto after = std::chrono::system_clock::now();

	const std::vector<ConsoleMessage> messages = attached.Console.GetMessages();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].FullText, "watch out\r\n");
	EXPECT_EQ(messages[0].ShortText, "watch out\r\n");
	EXPECT_EQ(messages[0].LevelFlags, 4);
	using std::chrono::duration_cast, std::chrono::seconds;
	EXPECT_GE(messages[0].Seconds, duration_cast<seconds>(before.time_since_epoch()).count());
	EXPECT_LE(messages[0].Seconds, duration_cast<seconds>(after.time_since_epoch()).count());
	EXPECT_TRUE(attached.Console.ScrollToEnd);
}

TEST(ConsoleSink, LevelFlagsGroupTheLevels)
{
	using spdlog::level::level_enum;
	// Each group has its own bit, so groups can be combined in a mask; off belongs to none.
	const std::pair<level_enum, uint16_t> cases[] = {
		{level_enum::trace, 2}, {level_enum::debug, 2}, {level_enum::info, 2}, {level_enum::warn, 4},
		{level_enum::err, 8}, {level_enum::critical, 8}, {level_enum::off, 0}};
	for (auto [level, flags] : cases)
		EXPECT_EQ(ConsoleLevelFlags(level), flags) << int(level);
}

TEST(ConsoleSink, ShortTextCutsAtTheFirstBlankFromByteEighty)
{
	// 78 letters and the line end make exactly 80 bytes, with no blank to cut at.
	const std::string eightyWithLineEnd = std::string(78, 'a') + "\r\n";
	EXPECT_EQ(ShortenConsoleText(eightyWithLineEnd), eightyWithLineEnd);

	// The blank is at index 85; it and all behind it, line end included, give way to the dots.
	std::string hundred = std::string(85, 'b') + " " + std::string(12, 'c') + "\r\n";
	ASSERT_EQ(hundred.size(), 100u);
	EXPECT_EQ(ShortenConsoleText(hundred), std::string(85, 'b') + "...");

	// A blank at index 80 itself already counts.
	std::string blankAtEighty = std::string(80, 'd') + " tail\r\n";
	EXPECT_EQ(ShortenConsoleText(blankAtEighty), std::string(80, 'd') + "...");

	// The only blank is at index 40, too early to cut at, so the text stays whole despite its 102
	// bytes.
	const std::string blankOnlyBefore = std::string(40, 'e') + " " + std::string(59, 'f') + "\r\n";
	EXPECT_EQ(ShortenConsoleText(blankOnlyBefore), blankOnlyBefore);

	// Through the logger: the record's line end counts towards the limit.
	AttachedConsole attached;
	Log::GetConsoleLogger()->info(std::string(85, 'g') + " " + std::string(20, 'h'));
	ASSERT_EQ(attached.Console.GetMessages().size(), 1u);
	EXPECT_EQ(attached.Console.GetMessages()[0].ShortText, std::string(85, 'g') + "...");
}
