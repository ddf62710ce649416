#pragma once

#include "Core/Log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Zelvane::Testing {

// Collects what one logger writes while the capture lives ("%v": the message text only).
class LogCapture
{
public:
	explicit LogCapture(std::shared_ptr<spdlog::logger> logger)
		: m_Logger(std::move(logger)), m_Sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096))
	{
		m_Sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, ""));
		m_Logger->sinks().push_back(m_Sink);
	}
	~LogCapture()
	{
		auto& sinks = m_Logger->sinks();
		sinks.erase(std::remove(sinks.begin(), sinks.end(), m_Sink), sinks.end());
	}
	LogCapture(const LogCapture&) = delete;
	LogCapture& operator=(const LogCapture&) = delete;

	std::vector<std::string> Lines() const { return m_Sink->last_formatted(); }

	bool Contains(const std::string& line) const
	{
		const auto lines = Lines();
		return std::find(lines.begin(), lines.end(), line) != lines.end();
	}

private:
	std::shared_ptr<spdlog::logger> m_Logger;
	std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_Sink;
};

}
