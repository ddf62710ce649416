/*
 * Reads whole files from disk through one process-wide instance. Initialize must run before Get,
 * which dereferences the pointer it sets.
 */
#include "System/File/VFS.h"
#include "Core/Log.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Zelvane {

namespace {
	VFS* s_Instance = nullptr;
}

void VFS::Initialize()
{
	s_Instance = new VFS();
	s_Instance->LookupOrder = VfsLookupOrder::DiskFirst;
	ZV_CORE_INFO("VFS Initialized.");
}

VFS& VFS::Get()
{
	return *s_Instance;
}

void VFS::MountPack(const std::string& path) {}

bool VFS::Exists(const std::string& path)
{
	std::error_code error;
	// With the error code overload, a failed query gives false instead of throwing.
	return std::filesystem::is_regular_file(path, error);
}

uint8_t* VFS::ReadBytes(const std::string& path, uint64_t& outSize)
{
	std::ifstream in(path, std::ios::binary);
	// On this path outSize keeps the caller's value.
	if (!in)
		return nullptr;
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	outSize = bytes.size();
	// At least one byte is allocated, so an empty file gives a non-null buffer with size 0.
	auto* buffer = new uint8_t[bytes.size() ? bytes.size() : 1];
	std::copy(bytes.begin(), bytes.end(), buffer);
	return buffer;
}

std::string VFS::ReadText(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	// A missing file and an empty one both give an empty string.
	return in ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) : std::string();
}

}
