#pragma once

#include "Content/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Zelvane {

// The mesh cache (".zvmesh", magic "ZMVS", versions 1 to 4): a MeshSource's lists, skeleton, skin,
// clips and nodes. Every count and length is checked against the bytes that remain, so damaged
// or cut data gives null and never a large allocation. A submesh range or an index past the end
// of its list refuses the file, with an error naming it. MeshSource::WriteCache writes version 4.
Ref<MeshSource> ReadMeshCache(const uint8_t* data, size_t size, const std::string& name);
// Null when the file can't be read.
Ref<MeshSource> LoadMeshCacheFile(const std::string& path);

}
