#pragma once

#include <sys/resource.h>

#include <csignal>

namespace Zelvane::Testing {

// While it lives, writes past `bytes` into any file of the process fail with EFBIG, as on a full
// disk (root included); SIGXFSZ is ignored so that the writer sees the error instead of dying.
class FileSizeLimit
{
public:
	explicit FileSizeLimit(rlim_t bytes)
	{
		::getrlimit(RLIMIT_FSIZE, &m_Previous);
		m_PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
		rlimit limit = m_Previous;
		limit.rlim_cur = bytes;
		::setrlimit(RLIMIT_FSIZE, &limit);
	}
	~FileSizeLimit()
	{
		::setrlimit(RLIMIT_FSIZE, &m_Previous);
		std::signal(SIGXFSZ, m_PreviousHandler);
	}
	FileSizeLimit(const FileSizeLimit&) = delete;
	FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
	rlimit m_Previous {};
	void (*m_PreviousHandler)(int) = SIG_DFL;
};

}
