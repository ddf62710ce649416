/*
 * Turns spdlog records into console messages and hands them to the attached console view. The sink
 * formats each record into a fixed array, and flush_ passes the filled part on to PushMessage,
 * which appends under the view's mutex or drops the message when no view is attached. GetMessages
 * copies the list under that same mutex.
 */
#include "Core/ConsoleSink.h"

#include <chrono>

namespace Zelvane {

EditorConsole* EditorConsole::s_Instance = nullptr;

void EditorConsole::PushMessage(const ConsoleMessage& message)
{
	EditorConsole* console = s_Instance;
	if (!console)
		return;
	std::scoped_lock lock(console->m_Mutex);
	console->m_Messages.push_back(message);
	if (console->AutoScroll)
		console->ScrollToEnd = true;
}

std::vector<ConsoleMessage> EditorConsole::GetMessages()
{
	std::scoped_lock lock(m_Mutex);
	return m_Messages;
}

// The search for a blank starts at index 80, so words stay whole and a cut text exceeds 80
// characters: a first blank at 85 gives 85 characters plus the dots.
std::string ShortenConsoleText(const std::string& text)
{
	constexpr size_t Limit = 80;
	if (text.size() <= Limit)
		return text;
	size_t blank = text.find(' ', Limit);
	if (blank == std::string::npos)
		return text;
	return text.substr(0, blank) + "...";
}

uint16_t ConsoleLevelFlags(spdlog::level::level_enum level)
{
	switch (level)
	{
		case spdlog::level::trace:
		case spdlog::level::debug:
		case spdlog::level::info: return 2;
		case spdlog::level::warn: return 4;
		case spdlog::level::err:
		case spdlog::level::critical: return 8;
		default: return 0;
	}
}

// A capacity of 0 becomes 1, since sink_it_ stores a record before it compares the count.
EditorConsoleMsgSink::EditorConsoleMsgSink(uint32_t capacity)
	: m_Capacity(capacity == 0 ? 1 : capacity), m_Records(m_Capacity)
{
}

void EditorConsoleMsgSink::sink_it_(const spdlog::details::log_msg& msg)
{
	spdlog::memory_buf_t formatted;
	formatter_->format(msg, formatted);

	ConsoleMessage& record = m_Records[m_Count];
	record.FullText.assign(formatted.data(), formatted.size());
	record.ShortText = ShortenConsoleText(record.FullText);
	record.Seconds = std::chrono::duration_cast<std::chrono::seconds>(msg.time.time_since_epoch()).count();
	record.LevelFlags = ConsoleLevelFlags(msg.level);

	// base_sink already holds its mutex here, so this calls flush_; the public flush would lock it
	// again.
	if (++m_Count == m_Capacity)
		flush_();
}

void EditorConsoleMsgSink::flush_()
{
	for (uint32_t i = 0; i < m_Count; i++)
		EditorConsole::PushMessage(m_Records[i]);
	m_Count = 0;
}

}
