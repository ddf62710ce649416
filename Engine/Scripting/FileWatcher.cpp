/*
 * Turns inotify events on a folder into callbacks about one file in it. The constructor opens an
 * inotify descriptor and an eventfd, and starts a thread only once the watch is in place. That
 * thread sleeps in poll on both descriptors until a folder event arrives or the destructor writes
 * to the eventfd. The destructor joins the thread before closing the descriptors, because the
 * thread uses them until it returns.
 */
#include "Scripting/FileWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>

namespace Zelvane {

FileWatcher::FileWatcher(const std::filesystem::path& file, Callback callback)
	: m_File(file), m_Callback(std::move(callback))
{
	// The folder is watched, not the file: builds often replace the file rather than write into it.
	m_Inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
	m_StopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	if (m_Inotify < 0 || m_StopEvent < 0)
		return;
	// A bare file name has an empty parent path, which inotify_add_watch would reject, so the
	// current folder stands in for it.
	std::filesystem::path folder = m_File.parent_path().empty() ? std::filesystem::path(".") : m_File.parent_path();
	m_Watch = inotify_add_watch(m_Inotify, folder.c_str(), IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
	if (m_Watch >= 0)
		m_Thread = std::thread([this] { Run(); });
}

FileWatcher::~FileWatcher()
{
	if (m_Thread.joinable())
	{
		const uint64_t one = 1;
		[[maybe_unused]] ssize_t written = write(m_StopEvent, &one, sizeof(one));
		m_Thread.join();
	}
	if (m_Inotify >= 0)
		close(m_Inotify);
	if (m_StopEvent >= 0)
		close(m_StopEvent);
}

void FileWatcher::Run()
{
	const std::string fileName = m_File.filename().string();
	alignas(inotify_event) char buffer[4096];
	pollfd descriptors[2] = { { m_Inotify, POLLIN, 0 }, { m_StopEvent, POLLIN, 0 } };
	while (true)
	{
		if (poll(descriptors, 2, -1) < 0)
			continue;
		if (descriptors[1].revents & POLLIN)
			return;
		const ssize_t length = read(m_Inotify, buffer, sizeof(buffer));
		for (ssize_t offset = 0; offset < length;)
		{
			const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
			// Records vary in length, as the name follows the header and len counts its padding.
			// The offset moves on before the name test; otherwise the continue below would meet
			// the same record forever.
			offset += ssize_t(sizeof(inotify_event) + event->len);
			if (event->len == 0 || fileName != event->name)
				continue;
			FileWatchEvent kind = FileWatchEvent::Modified;
			if (event->mask & IN_CREATE) kind = FileWatchEvent::Added;
			else if (event->mask & IN_DELETE) kind = FileWatchEvent::Removed;
			else if (event->mask & IN_MOVED_FROM) kind = FileWatchEvent::RenamedOld;
			else if (event->mask & IN_MOVED_TO) kind = FileWatchEvent::RenamedNew;
			m_Callback(m_File.string(), kind);
		}
	}
}

}
