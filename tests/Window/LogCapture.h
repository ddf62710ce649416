/*
 * Hooks an in-memory sink into the core logger for the object's lifetime, so a test can compare
 * what was logged with fixed text; both queries work on the copy that Lines() makes.
 */
#pragma once

#include "Core/Log.h"

#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Collects the core logger's messages (text only) while it lives.
class LogCapture
{
public:
	// Holds the last 256 messages; older ones are overwritten, and Count() then misses them.
	LogCapture() : m_Sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256))
	{
		m_Sink->set_pattern("%l|%v");
		Zelvane::Log::GetCoreLogger()->sinks().push_back(m_Sink);
	}

	~LogCapture()
	{
		auto& sinks = Zelvane::Log::GetCoreLogger()->sinks();
		sinks.erase(std::remove(sinks.begin(), sinks.end(), m_Sink), sinks.end());
	}

	// Lines as "level|message".
	std::vector<std::string> Lines() const
	{
		auto lines = m_Sink->last_formatted();
		// The formatter ends each message with a line break, which would defeat the exact match in
		// Contains().
		for (auto& line : lines)
			while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
				line.pop_back();
		return lines;
	}

	bool Contains(const std::string& line) const
	{
		const auto lines = Lines();
		return std::find(lines.begin(), lines.end(), line) != lines.end();
	}

	size_t Count(const std::string& prefix) const
	{
		const auto lines = Lines();
		return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
	}

private:
	std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_Sink;
};
