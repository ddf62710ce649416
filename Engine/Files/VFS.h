#pragma once

#include "Files/PackFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zelvane {

enum class VfsLookupOrder : int32_t
{
	PacksFirst = 0,
	DiskFirst = 1,
};

// Process-wide view of the mounted pack files and the disk. Lookups take '\' and '/' alike.
class VFS
{
public:
	// Mount-point name -> directories tried in order for paths of the form "/<name>/...".
	using MountTable = std::unordered_map<std::string, std::vector<std::string>>;

	explicit VFS(MountTable mountPoints = {});

	static void Initialize();
	static VFS& Get();

	void MountPack(const std::string& path);

	bool ResolvePath(const std::string& path, std::string& outResolved) const;
	bool DiskExists(const std::string& path) const;
	bool IsInPack(const std::string& path) const;
	PackFile* LookupPack(const std::string& path) const;

	bool Exists(const std::string& path) const;
	// The whole file; the caller frees it with delete[]. Null when no source has it.
	uint8_t* ReadBytes(const std::string& path, uint64_t& outSize) const;
	// Empty when no source has the file.
	std::string ReadText(const std::string& path) const;
	// Writes a packed file to the same relative path on disk, for libraries that open files by name.
	bool CopyToDisk(const std::string& path, bool overwrite) const;

	const std::vector<std::unique_ptr<PackFile>>& GetPacks() const { return m_Packs; }

	VfsLookupOrder LookupOrder = VfsLookupOrder::DiskFirst;

private:
	// Asks the sources in lookup order; the first that has the (normalised) path answers.
	template<typename Result, typename FromPack, typename FromDisk>
	Result FromFirstSource(const std::string& path, FromPack fromPack, FromDisk fromDisk, Result missing) const;

	MountTable m_MountPoints;
	std::vector<std::unique_ptr<PackFile>> m_Packs;
};

}
