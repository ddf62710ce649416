/*
 * Answers file requests by name from two kinds of source, the mounted packs and the disk, and
 * keeps one process-wide instance. Exists, ReadBytes and ReadText turn the path to forward slashes
 * and hand FromFirstSource one action per source; LookupOrder decides which source is asked first.
 * Disk paths pass through ResolvePath, which maps "/name/..." onto the mounted directories.
 * CopyToDisk bypasses that order and takes its bytes straight from a pack.
 */
#include "Files/VFS.h"

#include "Core/Log.h"
#include "OS/FileSystem.h"
#include "Utils/StringUtils.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace Zelvane {

namespace {

	VFS* s_Instance = nullptr;

	// A pack is outside input: its names must not place files outside the folder we write into.
	bool StaysInsideFolder(const std::string& path)
	{
		if (path.empty() || path.front() == '/')
			return false;
		const auto segments = Utils::SplitString(path, '/');
		// Only whole segments count: "a/../b" is refused, while "a..b/c" passes.
		return std::none_of(segments.begin(), segments.end(), [](const std::string& s) { return s == ".."; });
	}

}

VFS::VFS(MountTable mountPoints)
	: m_MountPoints(std::move(mountPoints))
{
}

void VFS::Initialize()
{
	// Replacing the instance destroys its mounted packs, so references from Get and pointers from
	// LookupPack do not outlive this call.
	delete s_Instance;
	s_Instance = new VFS();
	s_Instance->LookupOrder = VfsLookupOrder::DiskFirst;
	ZV_CORE_INFO("VFS Initialized.");
}

VFS& VFS::Get()
{
	if (!s_Instance)
		Initialize();
	return *s_Instance;
}

void VFS::MountPack(const std::string& path)
{
	std::string resolved;
	// The pack file itself may lie under a mount point; a path not found on disk mounts nothing.
	if (!ResolvePath(path, resolved))
		return;
	m_Packs.push_back(std::make_unique<PackFile>(resolved));
	ZV_CORE_INFO("ZPK {0} mounted.", path);
}

bool VFS::ResolvePath(const std::string& path, std::string& outResolved) const
{
	if (path.empty())
		return false;

	// With an error code, exists reports a failed query as false instead of throwing.
	std::error_code error;
	if (path.front() == '/')
	{
		const auto segments = Utils::SplitString(path, '/');
		const auto mount = segments.empty() ? m_MountPoints.end() : m_MountPoints.find(segments.front());
		if (mount != m_MountPoints.end() && !mount->second.empty())
		{
			// Counting the leading slashes keeps the cut right for "//": for "/textures/a.png" the
			// end is 1 + 8 = 9, leaving "/a.png" to append to each directory.
			const size_t segmentEnd = path.find_first_not_of('/') + segments.front().size();
			const std::string rest = path.substr(segmentEnd);
			for (const std::string& directory : mount->second)
			{
				std::string candidate = directory + rest;
				if (std::filesystem::exists(candidate, error))
				{
					outResolved = std::move(candidate);
					return true;
				}
			}
			// A mounted name is final: the path is not retried as a literal disk path, and
			// outResolved stays untouched.
			return false;
		}
	}

	outResolved = path;
	return std::filesystem::exists(path, error);
}

bool VFS::DiskExists(const std::string& path) const
{
	std::string resolved;
	return ResolvePath(path, resolved);
}

bool VFS::IsInPack(const std::string& path) const
{
	return LookupPack(path) != nullptr;
}

PackFile* VFS::LookupPack(const std::string& path) const
{
	const std::string name = Utils::ForwardSlashes(path);
	for (const auto& pack : m_Packs)
	{
		// Packs answer in mount order. Contains is false for entries of size 0, so a later pack
		// holding data under that name can still answer.
		if (pack->Contains(name))
			return pack.get();
	}
	return nullptr;
}

template<typename Result, typename FromPack, typename FromDisk>
Result VFS::FromFirstSource(const std::string& path, FromPack fromPack, FromDisk fromDisk, Result missing) const
{
	std::string resolved;
	switch (LookupOrder)
	{
	case VfsLookupOrder::PacksFirst:
		// Finding the entry settles the source: if its read then fails, the disk is not tried.
		if (PackFile* pack = LookupPack(path))
			return fromPack(*pack);
		if (ResolvePath(path, resolved))
			return fromDisk(resolved);
		break;
	case VfsLookupOrder::DiskFirst:
		// A failed disk read does not fall back to the packs.
		if (ResolvePath(path, resolved))
			return fromDisk(resolved);
		if (PackFile* pack = LookupPack(path))
			return fromPack(*pack);
		break;
	}
	return missing;
}

bool VFS::Exists(const std::string& path) const
{
	return FromFirstSource(
		Utils::ForwardSlashes(path), [](PackFile&) { return true; }, [](const std::string&) { return true; }, false);
}

uint8_t* VFS::ReadBytes(const std::string& path, uint64_t& outSize) const
{
	const std::string name = Utils::ForwardSlashes(path);
	return FromFirstSource(
		name,
		[&](PackFile& pack) {
			// Packs report 32-bit sizes, so the read goes through a local before widening into
			// outSize.
			uint32_t size = 0;
			uint8_t* data = pack.ReadBinary(name, size);
			outSize = size;
			return data;
		},
		[&](const std::string& resolved) { return FileSystem::ReadBytes(resolved, outSize); },
		static_cast<uint8_t*>(nullptr));
}

std::string VFS::ReadText(const std::string& path) const
{
	const std::string name = Utils::ForwardSlashes(path);
	return FromFirstSource(
		name, [&](PackFile& pack) { return pack.ReadText(name); },
		[](const std::string& resolved) { return FileSystem::ReadText(resolved); }, std::string());
}

bool VFS::CopyToDisk(const std::string& path, bool overwrite) const
{
	const std::string name = Utils::ForwardSlashes(path);
	const PackFile* pack = LookupPack(name);
	if (!pack)
		return false;
	// The pack lookup ignores one leading slash, so "/a.png" can be found above and is still
	// refused here.
	if (!StaysInsideFolder(name))
	{
		ZV_CORE_ERROR("[VFS] Refusing to copy '{0}': the name leaves the destination folder", name);
		return false;
	}
	// When packs come first the pack is the truth, and a copy of another size was cut short (a
	// full disk, a crash): it is made again rather than trusted.
	if (DiskExists(name) && !overwrite)
	{
		std::error_code sizeError;
		const uintmax_t size = std::filesystem::file_size(name, sizeError);
		// With packs first, an entry of 1000 bytes and a disk file of 600 leads to a rewrite; with
		// the disk first the 600-byte file is kept.
		if (LookupOrder != VfsLookupOrder::PacksFirst || (!sizeError && size == pack->FindEntry(name).DataSize))
			return true;
	}

	std::error_code error;
	const std::filesystem::path parent = std::filesystem::path(name).parent_path();
	// A bare name such as "a.png" has an empty parent, so there is no folder to create.
	if (!parent.empty())
	{
		std::filesystem::create_directories(parent, error);
		if (error)
			return false;
	}

	// From the pack itself: with the disk first a read by name would give the old copy back.
	uint32_t size = 0;
	std::unique_ptr<uint8_t[]> data(pack->ReadBinary(name, size));
	if (!data)
		return false;
	return FileSystem::WriteReplacing(name, std::string_view(reinterpret_cast<const char*>(data.get()), size));
}

}
