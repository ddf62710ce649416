#pragma once

#include <spdlog/spdlog.h>

#include <memory>

namespace Zelvane {

// The three loggers of the system; not registered with spdlog's global registry.
class Log
{
public:
	static void Init();
	static void Shutdown();

	static std::shared_ptr<spdlog::logger>& GetCoreLogger() { return s_CoreLogger; }
	static std::shared_ptr<spdlog::logger>& GetClientLogger() { return s_ClientLogger; }
	static std::shared_ptr<spdlog::logger>& GetConsoleLogger() { return s_ConsoleLogger; }

	// Holding back the lines of one thread, so that work moved off it writes its lines first, as
	// it would have. From HoldThreadLines on, what the calling thread logs is kept; ReleaseHeldLines
	// (from any thread) writes the kept lines in their order. One hold at a time: a second is
	// refused (false).
	static bool HoldThreadLines();
	static void ReleaseHeldLines();

private:
	static std::shared_ptr<spdlog::logger> s_CoreLogger;    // "ZELVANE"
	static std::shared_ptr<spdlog::logger> s_ClientLogger;  // "APP"
	static std::shared_ptr<spdlog::logger> s_ConsoleLogger; // "Console"
};

}

// A message logged while a logger does not exist (before Init, after Shutdown) is dropped.
#define ZV_LOG_TO(logger, level, ...) \
	do { if (auto& zvLogger_ = (logger)) zvLogger_->level(__VA_ARGS__); } while (false)

#define ZV_CORE_TRACE(...)    ZV_LOG_TO(::Zelvane::Log::GetCoreLogger(), trace, __VA_ARGS__)
#define ZV_CORE_INFO(...)     ZV_LOG_TO(::Zelvane::Log::GetCoreLogger(), info, __VA_ARGS__)
#define ZV_CORE_WARN(...)     ZV_LOG_TO(::Zelvane::Log::GetCoreLogger(), warn, __VA_ARGS__)
#define ZV_CORE_ERROR(...)    ZV_LOG_TO(::Zelvane::Log::GetCoreLogger(), error, __VA_ARGS__)
#define ZV_CORE_CRITICAL(...) ZV_LOG_TO(::Zelvane::Log::GetCoreLogger(), critical, __VA_ARGS__)

#define ZV_TRACE(...)    ZV_LOG_TO(::Zelvane::Log::GetClientLogger(), trace, __VA_ARGS__)
#define ZV_INFO(...)     ZV_LOG_TO(::Zelvane::Log::GetClientLogger(), info, __VA_ARGS__)
#define ZV_WARN(...)     ZV_LOG_TO(::Zelvane::Log::GetClientLogger(), warn, __VA_ARGS__)
#define ZV_ERROR(...)    ZV_LOG_TO(::Zelvane::Log::GetClientLogger(), error, __VA_ARGS__)
#define ZV_CRITICAL(...) ZV_LOG_TO(::Zelvane::Log::GetClientLogger(), critical, __VA_ARGS__)

#define ZV_CONSOLE_TRACE(...)    ZV_LOG_TO(::Zelvane::Log::GetConsoleLogger(), trace, __VA_ARGS__)
#define ZV_CONSOLE_INFO(...)     ZV_LOG_TO(::Zelvane::Log::GetConsoleLogger(), info, __VA_ARGS__)
#define ZV_CONSOLE_WARN(...)     ZV_LOG_TO(::Zelvane::Log::GetConsoleLogger(), warn, __VA_ARGS__)
#define ZV_CONSOLE_ERROR(...)    ZV_LOG_TO(::Zelvane::Log::GetConsoleLogger(), error, __VA_ARGS__)
#define ZV_CONSOLE_CRITICAL(...) ZV_LOG_TO(::Zelvane::Log::GetConsoleLogger(), critical, __VA_ARGS__)
