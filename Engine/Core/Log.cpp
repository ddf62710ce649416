/*
 * Builds the three loggers, each writing to a log file and a second sink, and can hold back the
 * lines of one thread. While a hold is active, HoldingLogger stores that thread's lines in s_Hold,
 * and other threads' lines go straight to the sinks. ReleaseHeldLines ends the hold and writes the
 * stored lines in the order they came.
 */
#include "Core/Log.h"
#include "Core/ConsoleSink.h"

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace Zelvane {

std::shared_ptr<spdlog::logger> Log::s_CoreLogger;
std::shared_ptr<spdlog::logger> Log::s_ClientLogger;
std::shared_ptr<spdlog::logger> Log::s_ConsoleLogger;

namespace {
	constexpr const char* FilePattern = "[%T] [%l] %n: %v";
	constexpr const char* ColourPattern = "%^[%T] %n: %v%$";
	constexpr const char* ConsolePattern = "%^%v%$";

	class HoldingLogger;

	// The one hold: whose lines are kept, and the kept lines with the logger each came to.
	struct LineHold
	{
		std::atomic<bool> Active = false; // read by every line; the rest is guarded by Mutex
		std::mutex Mutex;
		std::thread::id Thread;
		// The raw pointers keep no logger alive, so the lines must be written or dropped before
		// their loggers go.
		std::vector<std::pair<HoldingLogger*, spdlog::details::log_msg_buffer>> Lines;
	};
	LineHold s_Hold;

	// A logger whose lines from the holding thread wait in the hold.
	class HoldingLogger final : public spdlog::logger
	{
	public:
		using spdlog::logger::logger;
		// Calls the base version directly, so a released line goes to the sinks without passing
		// the hold check again.
		void Write(const spdlog::details::log_msg& message) { spdlog::logger::sink_it_(message); }

	protected:
		void sink_it_(const spdlog::details::log_msg& message) override
		{
			// Without a hold a line costs one atomic load and no lock. The flag is tested again
			// under the mutex because the hold may have ended in between.
			if (s_Hold.Active.load(std::memory_order_acquire))
			{
				std::scoped_lock lock(s_Hold.Mutex);
				if (s_Hold.Active.load(std::memory_order_relaxed) && s_Hold.Thread == std::this_thread::get_id())
				{
					// A log_msg only views its text, so the buffer copies it; the record keeps its
					// original time and level for later formatting.
					s_Hold.Lines.emplace_back(this, spdlog::details::log_msg_buffer(message));
					return;
				}
			}
			spdlog::logger::sink_it_(message);
		}
	};

	// A log file that cannot be opened leaves its logger with the second sink alone.
	spdlog::sink_ptr MakeFileSink(const char* path, const char* pattern)
	{
		try
		{
			// The true truncates the file, so each start begins with an empty log.
			auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
			sink->set_pattern(pattern);
			return sink;
		}
		catch (const spdlog::spdlog_ex&)
		{
			return nullptr;
		}
	}

	std::shared_ptr<spdlog::logger> MakeLogger(const char* name, spdlog::sink_ptr file, spdlog::sink_ptr second)
	{
		std::vector<spdlog::sink_ptr> sinks;
		if (file)
			sinks.push_back(file);
		sinks.push_back(second);
		auto logger = std::make_shared<HoldingLogger>(name, sinks.begin(), sinks.end());
		logger->set_level(spdlog::level::trace);
		// Flushing at trace level pushes each line out at once, and for the console sink it also
		// calls flush_, whatever its capacity.
		logger->flush_on(spdlog::level::trace);
		return logger;
	}
}

void Log::Init()
{
	std::error_code error;
	std::filesystem::create_directories("logs", error);

	auto coreColour = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
	coreColour->set_pattern(ColourPattern);
	auto clientColour = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
	clientColour->set_pattern(ColourPattern);

	// The console view's records end with CR LF.
	auto consoleSink = std::make_shared<EditorConsoleMsgSink>(1);
	consoleSink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
		ConsolePattern, spdlog::pattern_time_type::local, "\r\n"));

	s_CoreLogger = MakeLogger("ZELVANE", MakeFileSink("logs/Zelvane.log", FilePattern), coreColour);
	s_ClientLogger = MakeLogger("APP", MakeFileSink("logs/App.log", FilePattern), clientColour);
	s_ConsoleLogger = MakeLogger("Console", MakeFileSink("logs/Application.log", ConsolePattern), consoleSink);
}

// Only one hold exists at a time. False means one is already active, perhaps this thread's own,
// and leaves it unchanged; such a caller should not call ReleaseHeldLines, which ends the hold
// whoever began it.
bool Log::HoldThreadLines()
{
	std::scoped_lock lock(s_Hold.Mutex);
	if (s_Hold.Active.load(std::memory_order_relaxed))
		return false;
	s_Hold.Thread = std::this_thread::get_id();
	s_Hold.Active.store(true, std::memory_order_release);
	return true;
}

void Log::ReleaseHeldLines()
{
	std::vector<std::pair<HoldingLogger*, spdlog::details::log_msg_buffer>> lines;
	{
		std::scoped_lock lock(s_Hold.Mutex);
		// Clearing the flag and taking the lines under one lock leaves no line stranded: a line of
		// the holding thread is either in the swapped list or goes directly to the sinks.
		s_Hold.Active.store(false, std::memory_order_release);
		lines.swap(s_Hold.Lines);
	}
	// Writing happens after the unlock, so threads waiting on the hold's mutex are not kept back
	// by the sinks; their new lines may land between the held ones.
	for (const auto& [logger, line] : lines)
		logger->Write(line);
}

void Log::Shutdown()
{
	// Lines still held are written while their loggers exist.
	ReleaseHeldLines();
	s_ConsoleLogger.reset();
	s_ClientLogger.reset();
	s_CoreLogger.reset();
	spdlog::drop_all();
}

}
