/*
 * Pins how ScatterFoliage turns a density, a scale range and a slope limit into instances on small
 * generated terrains. Terrain builds the height grid, OnePrototype a component with a single
 * prototype, and Scattered counts the placements on a copy, while tests that look at the instances
 * scatter their own component and read Instances[0]. A component scatters once per raised
 * NeedsScatter, so a test that reuses one after changing it sets the flag again first. Fingerprint
 * reduces an instance list to one number, which lets exact placement be compared and pinned.
 */
#include "Content/Foliage.h"
#include "Content/TerrainAsset.h"
#include "Content/TerrainComponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace Zelvane::Testing {

namespace {
	Ref<TerrainAsset> Terrain(float size, uint32_t resolution = 17, float slope = 0.0f)
	{
		Ref<TerrainAsset> terrain = Ref<TerrainAsset>::Create();
		terrain->Resolution = resolution;
		terrain->Size = size;
		terrain->Heights.resize(size_t(resolution) * resolution);
		// The samples span one gap fewer than their count: 17 samples over 100 units lie 100 / 16
		// = 6.25 apart. A resolution of 1 would divide by zero.
		const float spacing = size / float(resolution - 1);
		// The ripple along z is switched off with the slope, so a slope of 0 gives exactly level
		// samples.
		for (uint32_t z = 0; z < resolution; z++)
			for (uint32_t x = 0; x < resolution; x++)
				terrain->Heights[size_t(z) * resolution + x] = float(x) * spacing * slope + std::sin(float(z)) * 0.1f * (slope == 0.0f ? 0.0f : 1.0f);
		return terrain;
	}

	FoliageComponent OnePrototype(float density)
	{
		FoliageComponent foliage;
		foliage.Prototypes.emplace_back().Density = density;
		return foliage;
	}

	// The component comes in by value, so the caller's flag and instances stay as they were and it
	// can be scattered again. at(0) throws unless the scatter leaves a list for the prototype,
	// even an empty one.
	size_t Scattered(FoliageComponent foliage, const TerrainAsset& terrain)
	{
		ScatterFoliage(foliage, terrain);
		return foliage.Instances.at(0).size();
	}

	// FNV-1a over every float of every instance.
	uint64_t Fingerprint(const std::vector<FoliageInstance>& instances)
	{
		uint64_t hash = 14695981039346656037ull;
		// Works on the bit pattern, low byte first, so even the last bit of a float changes the
		// result.
		auto add = [&](float value) {
			uint32_t bits;
			std::memcpy(&bits, &value, 4);
			for (int i = 0; i < 4; i++)
				hash = (hash ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
		};
		for (const FoliageInstance& instance : instances)
		{
			for (int i = 0; i < 3; i++)
				add(instance.Position[i]);
			for (int c = 0; c < 3; c++)
				for (int r = 0; r < 3; r++)
					add(instance.Rotation[c][r]);
			add(instance.Scale);
		}
		return hash;
	}
}

TEST(Foliage, TheHashMixesAsSpecified)
{
	EXPECT_EQ(FoliageHash(0), 0u);
	EXPECT_EQ(FoliageHash(1), 1753845952u);
	EXPECT_EQ(FoliageHash(1337), 2990212903u);
	EXPECT_EQ(FoliageHash(0xdeadbeef), 3861431939u);
}

TEST(Foliage, PlacementIsDeterministicAndPinned)
{
	const Ref<TerrainAsset> terrain = Terrain(100.0f, 33, 0.2f);
	FoliageComponent foliage = OnePrototype(0.12f);
	foliage.Prototypes[0].AlignToNormal = true;
	ScatterFoliage(foliage, *terrain);
	const std::vector<FoliageInstance> first = foliage.Instances[0];
	ASSERT_FALSE(first.empty());
	EXPECT_LE(first.size(), 35u * 35u);

	// Without NeedsScatter nothing changes; with it the same instances come back.
	foliage.Instances[0].clear();
	ScatterFoliage(foliage, *terrain);
	EXPECT_TRUE(foliage.Instances[0].empty());
	foliage.NeedsScatter = true;
	ScatterFoliage(foliage, *terrain);
	EXPECT_EQ(Fingerprint(foliage.Instances[0]), Fingerprint(first));
	// Comparing with the first run shows repeatability; the fixed number also catches a change
	// that shifts both runs alike.
	EXPECT_EQ(Fingerprint(first), 17293448559669475382ull);

	for (const FoliageInstance& instance : first)
	{
		EXPECT_NEAR(instance.Position.y, terrain->SampleHeight(instance.Position.x, instance.Position.z), 1e-5f);
		EXPECT_GE(instance.Scale, 0.7f);
		EXPECT_LE(instance.Scale, 1.4f);
		EXPECT_NEAR(glm::dot(instance.Rotation[0], instance.Rotation[1]), 0.0f, 1e-5f);
		EXPECT_NEAR(glm::length(instance.Rotation[2]), 1.0f, 1e-5f);
	}
}

TEST(Foliage, TheGridFollowsDensityAndTerrainSize)
{
	const Ref<TerrainAsset> flat = Terrain(100.0f);
	// A full-density map and a flat terrain keep every candidate whose draw passes: the grid of
	// 35 x 35 at density 0.12 over 100 units gives 1225 candidates before rejection.
	FoliageComponent full = OnePrototype(0.12f);
	full.DensityMapRes = 1;
	full.DensityData = { 255 };
	EXPECT_EQ(Scattered(full, *flat), 1225u);
	EXPECT_EQ(Scattered(OnePrototype(0.12f), *flat), 1225u) << "no map is full density";

	EXPECT_EQ(Scattered(OnePrototype(0.0f), *flat), 0u);
	EXPECT_EQ(Scattered(OnePrototype(-3.0f), *flat), 0u);
	// Over 100 units a density of 50 asks for sqrt(50) * 100 = 707 cells a side, already over the
	// limit of 700, so both densities end at 700 * 700 = 490000.
	FoliageComponent capped = OnePrototype(100.0f), fifty = OnePrototype(50.0f);
	ScatterFoliage(capped, *flat);
	ScatterFoliage(fifty, *flat);
	EXPECT_EQ(Fingerprint(capped.Instances[0]), Fingerprint(fifty.Instances[0])) << "100 behaves as 50";
	EXPECT_EQ(capped.Instances[0].size(), 490000u) << "700 cells a side at most";

	EXPECT_EQ(Scattered(OnePrototype(0.12f), *Terrain(0.5f)), 1u) << "a tiny terrain still gets one cell";
	EXPECT_EQ(Scattered(OnePrototype(0.12f), *Terrain(0.0f)), 0u);

	FoliageComponent empty = OnePrototype(0.12f);
	empty.DensityMapRes = 2;
	empty.DensityData = { 0, 0, 0, 0 };
	EXPECT_LT(Scattered(empty, *flat), 5u) << "only draws of exactly 0 pass";
	// Three bytes cannot fill the 2 x 2 map; it then counts as no map, which means full density
	// rather than none.
	empty.DensityData = { 0, 0, 0 };
	EXPECT_EQ(Scattered(empty, *flat), 1225u) << "a map of the wrong size is ignored";
}

TEST(Foliage, NonFiniteValuesPlaceNothing)
{
	const Ref<TerrainAsset> flat = Terrain(100.0f);
	const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
	for (float FoliagePrototype::*field : { &FoliagePrototype::Density, &FoliagePrototype::ScaleMin, &FoliagePrototype::ScaleMax })
		for (float value : { nan, inf })
		{
			FoliageComponent foliage = OnePrototype(0.12f);
			foliage.Prototypes[0].*field = value;
			EXPECT_EQ(Scattered(foliage, *flat), 0u);
		}
	// Size is spoilt after the build, since a NaN passed to Terrain would also make the heights
	// NaN.
	Ref<TerrainAsset> nanSize = Terrain(100.0f);
	nanSize->Size = nan;
	EXPECT_EQ(Scattered(OnePrototype(0.12f), *nanSize), 0u);
}

TEST(Foliage, SlopesAndEdgesShapeTheGround)
{
	// A slope of 45 degrees.
	const Ref<TerrainAsset> steep = Terrain(100.0f, 17, 1.0f);
	FoliageComponent foliage = OnePrototype(0.12f);
	foliage.Prototypes[0].SlopeLimit = 40.0f;
	// The bound below is one sample spacing in from the edge: 50 - 6.25 = 43.75, less a small
	// tolerance.
	ScatterFoliage(foliage, *steep);
	for (const FoliageInstance& instance : foliage.Instances[0])
		EXPECT_GT(std::max(std::abs(instance.Position.x), std::abs(instance.Position.z)), 50.0f - 100.0f / 16.0f - 1e-3f)
			<< "only where a probe past the edge flattens the normal";
	foliage.Prototypes[0].SlopeLimit = 89.0f;
	foliage.NeedsScatter = true;
	ScatterFoliage(foliage, *steep);
	EXPECT_EQ(foliage.Instances[0].size(), 1225u);

	// Upright, a turn about y: AxisX = (sin, 0, cos), AxisZ = (cos, 0, -sin).
	FoliageComponent upright = OnePrototype(0.12f);
	ScatterFoliage(upright, *steep);
	for (const FoliageInstance& instance : upright.Instances[0])
	{
		ASSERT_EQ(instance.Rotation[1], glm::vec3(0, 1, 0));
		EXPECT_EQ(instance.Rotation[0].y, 0.0f);
		EXPECT_NEAR(instance.Rotation[0].x, -instance.Rotation[2].z, 1e-6f);
		EXPECT_NEAR(instance.Rotation[0].z, instance.Rotation[2].x, 1e-6f);
	}

	FoliageComponent zero = OnePrototype(0.12f);
	zero.Prototypes[0].SlopeLimit = 0.0f;
	// With alignment on, the up axis follows the ground normal, so an exact (0, 1, 0) shows that
	// the ground there was level.
	zero.Prototypes[0].AlignToNormal = true;
	ScatterFoliage(zero, *steep);
	for (const FoliageInstance& instance : zero.Instances[0])
		EXPECT_EQ(instance.Rotation[1], glm::vec3(0, 1, 0)) << "slope 0 keeps only level ground";
}

}
