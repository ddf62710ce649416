#include "Content/LightmapUV.h"

namespace Zelvane {

// Charting and packing come next; until then every mesh keeps TexCoord1 as it came.
bool GenerateLightmapUVs(std::vector<MeshVertex>& vertices, std::vector<uint32_t>& indices, std::vector<Submesh>& submeshes,
	std::vector<uint32_t>* outSourceVertex)
{
	return false;
}

}
