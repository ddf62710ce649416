#pragma once

#include "Content/Mesh.h"

#include <cstdint>
#include <vector>

namespace Zelvane {

// Gives every vertex a lightmap coordinate in TexCoord1: the submeshes are cut into charts of
// nearly flat triangles, each chart is projected to its plane and the charts are packed into one
// atlas without overlap. Vertices on a chart seam are re-emitted, so the three lists are replaced
// and the submesh ranges rewritten. Meshes that already carry a lightmap coordinate, empty lists
// and meshes that can't be charted are left untouched (false). When outSourceVertex is given, it
// receives for each new vertex the index of the vertex it was copied from.
bool GenerateLightmapUVs(std::vector<MeshVertex>& vertices, std::vector<uint32_t>& indices, std::vector<Submesh>& submeshes,
	std::vector<uint32_t>* outSourceVertex = nullptr);

}
