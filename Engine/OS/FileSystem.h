#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Zelvane {

enum class FileChangeAction : int32_t
{
	Added = 0,
	NameChanged = 1,
	Modified = 2,
	Removed = 3,
};

struct FileSystemChangedEvent
{
	FileChangeAction Action = FileChangeAction::Added;
	std::filesystem::path Path;         // the new path after a change of name
	bool IsDirectory = false;
	std::filesystem::path PreviousPath; // the path before a change of name
};

// A file mapped read-only for the life of the object; empty when it can't be mapped (an empty
// file included).
class MappedFile
{
public:
	explicit MappedFile(const std::string& path);
	~MappedFile();
	MappedFile(const MappedFile&) = delete;
	MappedFile& operator=(const MappedFile&) = delete;

	const uint8_t* Data() const { return m_Data; }
	uint64_t Size() const { return m_Size; }
	explicit operator bool() const { return m_Data != nullptr; }

private:
	const uint8_t* m_Data = nullptr;
	uint64_t m_Size = 0;
};

// The steps of FileSystem::WriteReplacing, in their order.
enum class ReplaceStep : int32_t
{
	Open,       // the temporary file beside the target
	Write,
	SyncFile,
	Rename,     // over the target
	SyncFolder, // the folder that records the rename
};

// Plain files on disk. Returned buffers are new[] and belong to the caller (delete[]).
class FileSystem
{
public:
	using ChangeListener = std::function<void(const FileSystemChangedEvent&)>;

	// The whole file, or null with size 0. An empty file gives a buffer of size 0.
	static uint8_t* ReadBytes(const std::string& path, uint64_t& outSize);
	// `length` bytes at `offset`; a length of 0 means up to the end of the file and is
	// replaced by the length read. Null when the range does not lie within the file.
	static uint8_t* ReadRange(const std::string& path, uint32_t offset, uint32_t& length);
	// The whole file as text; empty on any failure.
	static std::string ReadText(const std::string& path);
	// Reads exactly `length` bytes from an open descriptor.
	static bool ReadFully(int fd, void* buffer, int64_t length);
	// Replaces the file's contents as a whole: the bytes go to a temporary file beside it, which
	// is synced to the disk and renamed over it, then the folder is synced, so that neither a
	// failed write nor a crash or power loss leaves anything but the old or the new contents.
	// A failure is logged with the file and the system's reason, and the temporary file removed.
	// The first replace in a folder in a run removes the stale temporary files there.
	static bool WriteReplacing(const std::filesystem::path& path, std::string_view bytes);
	// Whether this process may create and replace files in the folder, as WriteReplacing does.
	static bool CanReplaceIn(const std::filesystem::path& folder);
	// Every temporary file of WriteReplacing is named "<target>.XXXXXX" followed by this.
	static constexpr std::string_view TemporarySuffix = ".zvtmp";
	static bool IsReplaceTemporary(const std::filesystem::path& path);
	// A temporary file of WriteReplacing older than this run was left by a write killed midway;
	// it is removed, with one info line. Other files are left alone. True when it was removed.
	static bool RemoveIfStaleTemporary(const std::filesystem::path& path);
	// The same for every file of the folder (not below it).
	static void RemoveStaleTemporaries(const std::filesystem::path& folder);
	// For tests: the next WriteReplacing fails at the step with the error, as if the system had
	// reported it there.
	static void FailNextReplace(ReplaceStep step, int error);

	// Returns an id for RemoveChangeListener.
	static uint64_t AddChangeListener(const ChangeListener& listener);
	static void RemoveChangeListener(uint64_t id);
	static void ClearChangeListeners();
	static size_t GetChangeListenerCount();
};

}
