#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace Zelvane {

enum class FileWatchEvent : int32_t
{
	Added = 0,
	Removed = 1,
	Modified = 2,
	RenamedOld = 3,
	RenamedNew = 4,
};

// Watches one file over inotify. The callback runs on the watcher's own thread; destroying
// the watcher stops and joins it, so it must not be destroyed from inside the callback.
class FileWatcher
{
public:
	using Callback = std::function<void(const std::string& path, FileWatchEvent event)>;

	FileWatcher(const std::filesystem::path& file, Callback callback);
	~FileWatcher();
	FileWatcher(const FileWatcher&) = delete;
	FileWatcher& operator=(const FileWatcher&) = delete;

private:
	void Run();

	std::filesystem::path m_File;
	Callback m_Callback;
	int m_Inotify = -1;
	int m_Watch = -1;
	int m_StopEvent = -1;
	std::thread m_Thread;
};

}
