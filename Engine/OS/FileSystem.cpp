#include "OS/FileSystem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Zelvane {

namespace {

	// Keeps every system call well inside what read/pread accept at once.
	constexpr uint64_t MaxChunk = uint64_t(1) << 30;

	std::vector<std::pair<uint64_t, FileSystem::ChangeListener>> s_ChangeListeners;
	uint64_t s_NextListenerId = 1;

	std::optional<ReplaceStep> s_FailingStep;
	int s_FailingError = 0;

	// A temporary file older than this was left by an earlier run. The margin covers file
	// systems whose timestamps lag the clock by a tick, so a write of this run is never taken.
	const std::filesystem::file_time_type s_StaleBefore = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(2);
	// Folders whose stale temporary files this run has removed; none can appear there later.
	std::mutex s_CleanedFoldersMutex;
	std::unordered_set<std::string> s_CleanedFolders;

	// A step that a test made fail reports its error through errno, as the system call would.
	bool InjectedFailure(ReplaceStep step)
	{
		if (s_FailingStep != step)
			return false;
		s_FailingStep.reset();
		errno = s_FailingError;
		return true;
	}

	// Closes the descriptor on every path out of a read.
	class ScopedFile
	{
	public:
		explicit ScopedFile(const std::string& path) : m_Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
		~ScopedFile()
		{
			if (m_Fd >= 0)
				::close(m_Fd);
		}
		ScopedFile(const ScopedFile&) = delete;
		ScopedFile& operator=(const ScopedFile&) = delete;

		int Fd() const { return m_Fd; }
		bool IsOpen() const { return m_Fd >= 0; }

		// Size of a regular file; false for anything else (a directory reads nothing useful).
		bool Size(uint64_t& outSize) const
		{
			struct stat info {};
			if (::fstat(m_Fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
				return false;
			outSize = uint64_t(info.st_size);
			return true;
		}

	private:
		int m_Fd;
	};

	// Fills `length` bytes in chunks through readChunk(destination, chunk, bytes done so far);
	// false on an error or an early end.
	template<typename ReadChunk>
	bool ReadChunked(uint8_t* buffer, uint64_t length, ReadChunk readChunk)
	{
		uint64_t done = 0;
		while (done < length)
		{
			const size_t chunk = size_t(std::min(length - done, MaxChunk));
			const ssize_t got = readChunk(buffer + done, chunk, done);
			if (got < 0 && errno == EINTR)
				continue;
			if (got <= 0)
				return false;
			done += uint64_t(got);
		}
		return true;
	}

	bool ReadAt(int fd, uint8_t* buffer, uint64_t length, uint64_t offset)
	{
		return ReadChunked(buffer, length, [&](uint8_t* destination, size_t chunk, uint64_t done) {
			return ::pread(fd, destination, chunk, off_t(offset + done));
		});
	}

}

uint8_t* FileSystem::ReadBytes(const std::string& path, uint64_t& outSize)
{
	outSize = 0;
	ScopedFile file(path);
	uint64_t size = 0;
	if (!file.IsOpen() || !file.Size(size))
		return nullptr;

	auto* buffer = new uint8_t[size];
	// A file that shrinks under us would leave bytes unread: that is a failed read.
	if (!ReadFully(file.Fd(), buffer, int64_t(size)))
	{
		delete[] buffer;
		return nullptr;
	}
	outSize = size;
	return buffer;
}

uint8_t* FileSystem::ReadRange(const std::string& path, uint32_t offset, uint32_t& length)
{
	ScopedFile file(path);
	uint64_t size = 0;
	if (!file.IsOpen() || !file.Size(size) || offset > size)
		return nullptr;

	if (length == 0)
	{
		if (size - offset > UINT32_MAX)
			return nullptr;
		length = uint32_t(size - offset);
	}
	// Checked before allocating, so a bogus length never becomes a huge buffer.
	if (uint64_t(offset) + length > size)
		return nullptr;

	auto* buffer = new uint8_t[length];
	if (!ReadAt(file.Fd(), buffer, length, offset))
	{
		delete[] buffer;
		return nullptr;
	}
	return buffer;
}

std::string FileSystem::ReadText(const std::string& path)
{
	ScopedFile file(path);
	uint64_t size = 0;
	if (!file.IsOpen() || !file.Size(size))
		return {};

	std::string text(size, '\0');
	if (!ReadFully(file.Fd(), text.data(), int64_t(size)))
		return {};
	return text;
}

MappedFile::MappedFile(const std::string& path)
{
	ScopedFile file(path);
	uint64_t size = 0;
	if (!file.IsOpen() || !file.Size(size) || size == 0)
		return;
	void* mapping = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.Fd(), 0);
	if (mapping == MAP_FAILED)
		return;
	m_Data = static_cast<const uint8_t*>(mapping);
	m_Size = size;
}

MappedFile::~MappedFile()
{
	if (m_Data)
		::munmap(const_cast<uint8_t*>(m_Data), size_t(m_Size));
}

bool FileSystem::ReadFully(int fd, void* buffer, int64_t length)
{
	if (fd < 0 || !buffer || length < 0)
		return false;

	return ReadChunked(static_cast<uint8_t*>(buffer), uint64_t(length), [&](uint8_t* destination, size_t chunk, uint64_t) {
		return ::read(fd, destination, chunk);
	});
}

namespace {

	// 0, or the error that stopped the write.
	int WriteAll(int fd, std::string_view bytes)
	{
		if (InjectedFailure(ReplaceStep::Write))
			return errno;
		size_t done = 0;
		while (done < bytes.size())
		{
			const ssize_t wrote = ::write(fd, bytes.data() + done, std::min(bytes.size() - done, size_t(MaxChunk)));
			if (wrote < 0 && errno == EINTR)
				continue;
			if (wrote < 0)
				return errno;
			if (wrote == 0)
				return EIO;
			done += size_t(wrote);
		}
		return 0;
	}

	// A rename reaches the disk only with the folder that records it. A file system that cannot
	// sync folders at all says EINVAL: there is nothing more to do there.
	int SyncFolder(const std::filesystem::path& file)
	{
		const std::filesystem::path parent = file.parent_path();
		const int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (fd < 0)
			return errno;
		int error = 0;
		if (InjectedFailure(ReplaceStep::SyncFolder) || ::fsync(fd) != 0)
			error = errno == EINVAL ? 0 : errno;
		::close(fd);
		return error;
	}

	void RemoveStaleTemporariesOnce(const std::filesystem::path& folder)
	{
		std::error_code error;
		const std::filesystem::path absolute = std::filesystem::absolute(folder.empty() ? "." : folder, error).lexically_normal();
		if (error)
			return;
		{
			std::scoped_lock lock(s_CleanedFoldersMutex);
			if (!s_CleanedFolders.insert(absolute.string()).second)
				return;
		}
		FileSystem::RemoveStaleTemporaries(absolute);
	}

}

bool FileSystem::CanReplaceIn(const std::filesystem::path& folder)
{
	return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

bool FileSystem::IsReplaceTemporary(const std::filesystem::path& path)
{
	// "<target>.XXXXXX<suffix>", the target's name not empty.
	const std::string name = path.filename().string();
	constexpr size_t Random = 7;
	return name.size() > Random + TemporarySuffix.size() && name.ends_with(TemporarySuffix)
		&& name[name.size() - TemporarySuffix.size() - Random] == '.';
}

bool FileSystem::RemoveIfStaleTemporary(const std::filesystem::path& path)
{
	if (!IsReplaceTemporary(path))
		return false;
	std::error_code error;
	if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
		return false;
	const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
	if (error || written >= s_StaleBefore || !std::filesystem::remove(path, error))
		return false;
	ZV_CORE_INFO("[FileSystem] Removed '{0}', the temporary file of a write that did not finish", path.string());
	return true;
}

void FileSystem::RemoveStaleTemporaries(const std::filesystem::path& folder)
{
	std::error_code error;
	std::filesystem::directory_iterator entry(folder, error);
	for (const std::filesystem::directory_iterator end; !error && entry != end; entry.increment(error))
		RemoveIfStaleTemporary(entry->path());
}

bool FileSystem::WriteReplacing(const std::filesystem::path& path, std::string_view bytes)
{
	const auto failed = [&](int error) {
		ZV_CORE_ERROR("Could not write '{0}': {1}", path.string(), std::strerror(error));
		return false;
	};

	RemoveStaleTemporariesOnce(path.parent_path());
	std::string temporary = path.string() + ".XXXXXX" + std::string(TemporarySuffix);
	const int fd = InjectedFailure(ReplaceStep::Open) ? -1 : ::mkstemps(temporary.data(), int(TemporarySuffix.size()));
	if (fd < 0)
		return failed(errno);

	int error = WriteAll(fd, bytes);
	// mkstemp creates the file for its owner only: a replaced file keeps its mode, a new one is
	// readable by all.
	struct stat previous {};
	const mode_t mode = ::stat(path.c_str(), &previous) == 0 ? (previous.st_mode & 07777) : 0644;
	if (!error && ::fchmod(fd, mode) != 0)
		error = errno;
	if (!error && (InjectedFailure(ReplaceStep::SyncFile) || ::fsync(fd) != 0))
		error = errno;
	if (::close(fd) != 0 && !error)
		error = errno;
	if (!error && (InjectedFailure(ReplaceStep::Rename) || ::rename(temporary.c_str(), path.c_str()) != 0))
		error = errno;
	if (error)
	{
		// Until the rename the target is untouched.
		::unlink(temporary.c_str());
		return failed(error);
	}
	// The new contents are in place; they may not survive a power loss.
	if (const int folderError = SyncFolder(path))
		return failed(folderError);
	return true;
}

void FileSystem::FailNextReplace(ReplaceStep step, int error)
{
	s_FailingStep = step;
	s_FailingError = error;
}

uint64_t FileSystem::AddChangeListener(const ChangeListener& listener)
{
	s_ChangeListeners.emplace_back(s_NextListenerId, listener);
	return s_NextListenerId++;
}

void FileSystem::RemoveChangeListener(uint64_t id)
{
	std::erase_if(s_ChangeListeners, [id](const auto& entry) { return entry.first == id; });
}

void FileSystem::ClearChangeListeners()
{
	s_ChangeListeners.clear();
}

size_t FileSystem::GetChangeListenerCount()
{
	return s_ChangeListeners.size();
}

}
