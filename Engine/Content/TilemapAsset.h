#pragma once

#include "Asset/Asset.h"

#include <cstdint>
#include <unordered_map>

namespace Zelvane {

// Key of the cell at column x, row y: x in the upper 32 bits, the bits of y in the lower.
constexpr uint64_t TilemapCellKey(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(y)); }
constexpr int32_t TilemapCellX(uint64_t key) { return int32_t(uint32_t(key >> 32)); }
constexpr int32_t TilemapCellY(uint64_t key) { return int32_t(uint32_t(key)); }

// The cells of a tilemap, each naming a tile asset.
class TilemapAsset : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Tilemap; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	std::unordered_map<uint64_t, AssetHandle> Cells; // absent cells are empty
	bool Modified = false; // changed at run time since it was read

	// Tile 0 empties the cell.
	void SetTile(int32_t x, int32_t y, AssetHandle tile)
	{
		if (tile == 0)
			Cells.erase(TilemapCellKey(x, y));
		else
			Cells.insert_or_assign(TilemapCellKey(x, y), tile);
		Modified = true;
	}

	void Clear()
	{
		Cells.clear();
		Modified = true;
	}
};

}
