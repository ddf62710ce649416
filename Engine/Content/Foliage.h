#pragma once

#include <cstdint>

namespace Zelvane {

class TerrainAsset;
struct FoliageComponent;

// The integer mix every random number of the scattering comes from.
uint32_t FoliageHash(uint32_t value);

// Rewrites the component's instance lists over the terrain when NeedsScatter is set: per
// prototype, a jittered grid thinned by the density map, a draw, the terrain edge and the slope
// limit. The same component and terrain always give the same instances.
void ScatterFoliage(FoliageComponent& foliage, const TerrainAsset& terrain);

}
