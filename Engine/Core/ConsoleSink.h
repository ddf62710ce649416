#pragma once

#include <spdlog/sinks/base_sink.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Zelvane {

struct ConsoleMessage
{
	int64_t Seconds = 0;     // record time, whole seconds since 1970
	std::string ShortText;   // cut for one-line display
	std::string FullText;    // whole formatted text with its line end
	uint16_t LevelFlags = 0; // 2 trace/debug/info, 4 warn, 8 error/critical
};

// The in-game console view. The player never attaches one, so records handed on are dropped.
class EditorConsole
{
public:
	static void PushMessage(const ConsoleMessage& message);
	static void Attach(EditorConsole* console) { s_Instance = console; }

	std::vector<ConsoleMessage> GetMessages();
	bool AutoScroll = true;
	bool ScrollToEnd = false;

private:
	std::mutex m_Mutex;
	std::vector<ConsoleMessage> m_Messages;
	static EditorConsole* s_Instance;
};

std::string ShortenConsoleText(const std::string& text);
uint16_t ConsoleLevelFlags(spdlog::level::level_enum level);

// Gathers formatted records and hands them to the console view every `capacity` records.
class EditorConsoleMsgSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
	explicit EditorConsoleMsgSink(uint32_t capacity);

protected:
	void sink_it_(const spdlog::details::log_msg& msg) override;
	void flush_() override;

private:
	uint32_t m_Capacity;
	std::vector<ConsoleMessage> m_Records;
	uint32_t m_Count = 0;
};

}
