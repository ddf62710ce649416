// The tilemap calls: cells named by palette position. Edits change the loaded tilemap asset that
// every entity using it draws; nothing is written to its file.
#include "Asset/AssetManager.h"
#include "Content/TileAsset.h"
#include "Content/TilemapAsset.h"
#include "Core/Profiling.h"
#include "Scene/Components/RenderComponents.h"
#include "Scripting/Calls/ScriptCallSupport.h"

#include <algorithm>

namespace Zelvane::ScriptCalls {

namespace {

	// The entity's tilemap, fetched into its component when the component holds none. Null
	// without a scene, the entity, its component or a tilemap; a handle of another kind of asset
	// names no tilemap.
	TilemapAsset* GetTilemapAsset(uint64_t entityID, TilemapComponent** component = nullptr)
	{
		TilemapComponent* tilemap = GetScriptComponent<TilemapComponent>(entityID);
		if (!tilemap)
			return nullptr;
		if (component)
			*component = tilemap;
		if (!tilemap->TilemapRef)
			tilemap->TilemapRef = AssetManager::GetAsset<TilemapAsset>(tilemap->TilemapData);
		return tilemap->TilemapRef.Raw();
	}

}

// An index below 0 empties the cell; an index past the palette's tiles changes nothing.
void TilemapComponent_SetTile(uint64_t entityID, int32_t x, int32_t y, int32_t index)
{
	ZV_PROFILE_FUNC();
	TilemapComponent* component = nullptr;
	TilemapAsset* tilemap = GetTilemapAsset(entityID, &component);
	if (!tilemap)
		return;
	if (index < 0)
	{
		tilemap->SetTile(x, y, 0);
		return;
	}
	const Ref<TilePaletteAsset> palette = AssetManager::GetAsset<TilePaletteAsset>(component->Palette);
	if (palette && size_t(index) < palette->Tiles.size())
		tilemap->SetTile(x, y, palette->Tiles[size_t(index)]);
}

// The palette position of the cell's tile; -1 for an empty cell and a tile the palette lacks.
int32_t TilemapComponent_GetTile(uint64_t entityID, int32_t x, int32_t y)
{
	ZV_PROFILE_FUNC();
	TilemapComponent* component = nullptr;
	const TilemapAsset* tilemap = GetTilemapAsset(entityID, &component);
	if (!tilemap)
		return -1;
	const auto cell = tilemap->Cells.find(TilemapCellKey(x, y));
	if (cell == tilemap->Cells.end())
		return -1;
	const Ref<TilePaletteAsset> palette = AssetManager::GetAsset<TilePaletteAsset>(component->Palette);
	if (!palette)
		return -1;
	const auto found = std::find(palette->Tiles.begin(), palette->Tiles.end(), cell->second);
	return found == palette->Tiles.end() ? -1 : int32_t(found - palette->Tiles.begin());
}

void TilemapComponent_Clear(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	if (TilemapAsset* tilemap = GetTilemapAsset(entityID))
		tilemap->Clear();
}

ZELVANE_CHECK_SCRIPT_CALLS_TilemapComponent();

}
