#pragma once

#include "Core/Log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Zelvane::Testing {

// Collects what loggers write while the capture lives, one line a message ("%v": the message
// text only, no line end). Either one logger, or (default) the core, client and console loggers
// together, in the order they were written.
class LogCapture
{
public:
	explicit LogCapture(std::shared_ptr<spdlog::logger> logger) : LogCapture(std::vector{ std::move(logger) }) {}
	LogCapture() : LogCapture(std::vector{ Log::GetCoreLogger(), Log::GetClientLogger(), Log::GetConsoleLogger() }) {}
	~LogCapture()
	{
		for (const auto& logger : m_Loggers)
			std::erase(logger->sinks(), m_Sink);
	}
	LogCapture(const LogCapture&) = delete;
	LogCapture& operator=(const LogCapture&) = delete;

	std::vector<std::string> Lines() const { return m_Sink->last_formatted(); }

	struct Message
	{
		spdlog::level::level_enum Level;
		std::string Text;
		bool operator==(const Message&) const = default;
	};
	// The messages with their levels, in the order written.
	std::vector<Message> Messages() const
	{
		std::vector<Message> messages;
		for (const auto& raw : m_Sink->last_raw())
			messages.push_back({ raw.level, std::string(raw.payload.data(), raw.payload.size()) });
		return messages;
	}
	bool Contains(spdlog::level::level_enum level, const std::string& text) const
	{
		const auto messages = Messages();
		return std::find(messages.begin(), messages.end(), Message{ level, text }) != messages.end();
	}

	// A line that is exactly line.
	bool Contains(const std::string& line) const
	{
		const auto lines = Lines();
		return std::find(lines.begin(), lines.end(), line) != lines.end();
	}

	// Lines that contain text anywhere.
	size_t Count(const std::string& text) const
	{
		return CountIf([&](const std::string& line) { return line.find(text) != std::string::npos; });
	}
	bool ContainsText(const std::string& text) const { return Count(text) > 0; }

	// Lines that begin with prefix.
	size_t CountStartingWith(const std::string& prefix) const
	{
		return CountIf([&](const std::string& line) { return line.starts_with(prefix); });
	}

private:
	explicit LogCapture(std::vector<std::shared_ptr<spdlog::logger>> loggers)
		: m_Sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096))
	{
		m_Sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, ""));
		// A logger that does not exist (before Log::Init) has nothing to capture.
		for (auto& logger : loggers)
			if (logger)
				m_Loggers.push_back(std::move(logger));
		for (const auto& logger : m_Loggers)
			logger->sinks().push_back(m_Sink);
	}

	template<typename Predicate>
	size_t CountIf(Predicate predicate) const
	{
		const auto lines = Lines();
		return size_t(std::count_if(lines.begin(), lines.end(), predicate));
	}

	std::vector<std::shared_ptr<spdlog::logger>> m_Loggers;
	std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_Sink;
};

}
