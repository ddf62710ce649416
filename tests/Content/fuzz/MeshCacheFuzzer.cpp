// libFuzzer target for the mesh cache reader, and through it the clip record reader, the mesh
// source's bounds and the lightmap pass (a cache without submeshes runs it).
//
// Input: [flags] [body ...]
//   flags bit 0: the body is the whole file; otherwise "ZMVS" and version (flags >> 1) % 6 come first

#include "Content/MeshCache.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	const uint8_t flags = data[0];
	std::vector<uint8_t> file;
	if (!(flags & 1))
	{
		const uint32_t version = (flags >> 1) % 6;
		file.resize(8);
		std::memcpy(file.data(), "ZMVS", 4);
		std::memcpy(file.data() + 4, &version, 4);
	}
	file.insert(file.end(), data + 1, data + size);
	Zelvane::Ref<Zelvane::MeshSource> source = Zelvane::ReadMeshCache(file.data(), file.size(), "fuzz.zvmesh");
	if (!source)
		return 0;
	if (source->Submeshes.empty())
		__builtin_trap(); // the constructor always leaves one
	// What the renderer draws as stored: every range and every index lies inside its list.
	for (const Zelvane::Submesh& submesh : source->Submeshes)
		if (uint64_t(submesh.BaseIndex) + submesh.IndexCount > source->Indices.size())
			__builtin_trap();
	for (uint32_t index : source->Indices)
		if (index >= source->Vertices.size())
			__builtin_trap();
	return 0;
}
