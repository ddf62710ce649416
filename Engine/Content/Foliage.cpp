/*
 * Fills a foliage component's instance lists from hashed grid cells. ScatterFoliage empties the
 * lists and passes each prototype to ScatterPrototype, which tests one candidate per cell against
 * the density map, the terrain edge and the slope limit before it stores an instance. The draws
 * come from FoliageHash of row, column and seed, so a cell's result does not depend on the cells
 * visited before it.
 */
#include "Content/Foliage.h"

#include "Content/TerrainAsset.h"
#include "Content/TerrainComponents.h"

#include <algorithm>
#include <cmath>

namespace Zelvane {

namespace {
	// Holds a prototype to 490,000 cells: density 50 on a terrain of size 100 asks for 707 per
	// side and gets 700, so past the cap plants stand further apart than the density says.
	constexpr uint32_t MaxCellsPerSide = 700;
	constexpr float OutsideBelow = -1e8f;

	// A draw in [0, 1) from the hash's low 24 bits.
	float Draw(uint32_t value) { return float(value & 0xFFFFFFu) * (1.0f / 16777216.0f); }

	// The density map's bilinear weight at the point; 1 without a map of the right size.
	float DensityAt(const FoliageComponent& foliage, float x, float z, float size, float half)
	{
		const uint32_t side = foliage.DensityMapRes;
		if (foliage.DensityData.empty() || side == 0 || foliage.DensityData.size() != uint64_t(side) * side)
			return 1.0f;
		const uint32_t last = side - 1;
		// The outer texels lie on the terrain's edges: with 5 texels over a size of 100, x = -25
		// gives 0.25 * 4, texel 1.
		const float gx = std::clamp((x + half) / size, 0.0f, 1.0f) * float(last);
		const float gz = std::clamp((z + half) / size, 0.0f, 1.0f) * float(last);
		const uint32_t ix = uint32_t(std::floor(gx)), iz = uint32_t(std::floor(gz));
		const uint32_t ix1 = std::min(last, ix + 1), iz1 = std::min(last, iz + 1);
		const float tx = gx - float(ix), tz = gz - float(iz);
		auto at = [&](uint32_t cx, uint32_t cz) { return float(foliage.DensityData[size_t(cz) * side + cx]) / 255.0f; };
		return ((1.0f - tx) * at(ix, iz) + tx * at(ix1, iz)) * (1.0f - tz) + ((1.0f - tx) * at(ix, iz1) + tx * at(ix1, iz1)) * tz;
	}

	// Central differences over 2 * probe: heights 0 on the left and 2 on the right with a probe of
	// 1 tilt the normal by 45 degrees. With one of the four samples outside the terrain the ground
	// counts as level, which passes any slope limit.
	glm::vec3 GroundNormal(const TerrainAsset& terrain, float x, float z, float probe)
	{
		const float left = terrain.SampleHeight(x - probe, z), right = terrain.SampleHeight(x + probe, z);
		const float down = terrain.SampleHeight(x, z - probe), up = terrain.SampleHeight(x, z + probe);
		if (left > OutsideBelow && right > OutsideBelow && down > OutsideBelow && up > OutsideBelow)
			return glm::normalize(glm::vec3(left - right, 2.0f * probe, down - up));
		return glm::vec3(0.0f, 1.0f, 0.0f);
	}

	void ScatterPrototype(const FoliagePrototype& prototype, const FoliageComponent& foliage, const TerrainAsset& terrain,
		std::vector<FoliageInstance>& instances)
	{
		// NaN rounded into a cell count is undefined, and a NaN scale would place nothing useful.
		if (!std::isfinite(prototype.Density) || !std::isfinite(prototype.ScaleMin) || !std::isfinite(prototype.ScaleMax))
			return;
		const float density = std::clamp(prototype.Density, 0.0f, 50.0f);
		if (density == 0.0f)
			return;
		const float size = terrain.Size;
		const float half = size * 0.5f;
		const float spacing = terrain.Resolution < 2 ? size : size / float(terrain.Resolution - 1);
		const float probe = std::max(0.01f, spacing);
		// The root turns plants per area into cells per side: density 4 over size 10 gives 20 per
		// side, 400 cells for an area of 100. At least 1 keeps the division below defined.
		const uint32_t n = uint32_t(std::clamp(std::round(std::sqrt(density) * size), 1.0f, float(MaxCellsPerSide)));
		const float cell = size / float(n);
		const float cosLimit = std::cos(std::min(89.0f, std::max(0.0f, prototype.SlopeLimit)) * 0.017453292f);

		instances.reserve(size_t(n) * n / 2);
		for (uint32_t j = 0; j < n; j++)
		{
			const uint32_t rowHash = FoliageHash(j * 19349663u);
			for (uint32_t k = 0; k < n; k++)
			{
				// Each further draw hashes h with its own constant; sharing one would tie a
				// plant's angle to its scale.
				const uint32_t h = FoliageHash(rowHash ^ FoliageHash(k * 73856093u) ^ prototype.Seed);
				const float x = (Draw(h) + float(k)) * cell - half;
				const float z = (Draw(FoliageHash(h ^ 0x9e3779b9u)) + float(j)) * cell - half;
				if (Draw(FoliageHash(h ^ 0x85ebca6bu)) > DensityAt(foliage, x, z, size, half))
					continue;
				const float y = terrain.SampleHeight(x, z);
				if (y < OutsideBelow)
					continue;
				glm::vec3 normal = GroundNormal(terrain, x, z, probe);
				if (cosLimit > normal.y)
					continue;

				const float angle = Draw(FoliageHash(h ^ 0x27d4eb2fu)) * 6.2831855f;
				const float s = Draw(FoliageHash(h ^ 0xc2b2ae35u));
				const float scale = (1.0f - s) * prototype.ScaleMin + s * prototype.ScaleMax;
				// Replaced only after the slope test, so upright plants keep to the limit too.
				if (!prototype.AlignToNormal)
					normal = glm::vec3(0.0f, 1.0f, 0.0f);
				// A reference nearly parallel to the normal would give a cross product close to
				// zero, which cannot be normalised reliably.
				const glm::vec3 reference = std::abs(normal.y) < 0.99f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
				const glm::vec3 t = glm::normalize(glm::cross(reference, normal));
				const glm::vec3 b = glm::cross(normal, t);
				const float c = std::cos(angle), sn = std::sin(angle);
				FoliageInstance& instance = instances.emplace_back();
				instance.Position = glm::vec3(x, y, z);
				instance.Rotation = glm::mat3(t * c + b * sn, normal, b * c - t * sn);
				instance.Scale = scale;
			}
		}
	}
}

// The shifts and odd multipliers can each be undone, so different inputs give different results; 0
// stays 0.
uint32_t FoliageHash(uint32_t value)
{
	value ^= value >> 16;
	value *= 0x7feb352du;
	value ^= value >> 15;
	value *= 0x846ca68bu;
	value ^= value >> 16;
	return value;
}

void ScatterFoliage(FoliageComponent& foliage, const TerrainAsset& terrain)
{
	if (!foliage.NeedsScatter)
		return;
	// Cleared before the size check: an unusable terrain leaves empty lists and is not tried again
	// until the flag is set anew.
	foliage.NeedsScatter = false;
	foliage.Instances.resize(foliage.Prototypes.size());
	for (std::vector<FoliageInstance>& list : foliage.Instances)
		list.clear();
	if (!std::isfinite(terrain.Size) || !(terrain.Size > 0.0f))
		return;
	for (size_t i = 0; i < foliage.Prototypes.size(); i++)
		ScatterPrototype(foliage.Prototypes[i], foliage, terrain, foliage.Instances[i]);
}

}
