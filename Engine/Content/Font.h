#pragma once

#include "Asset/Asset.h"
#include "Content/FontGeometry.h"

#include <cstddef>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace Zelvane {

class Texture2D;

// The glyphs of a font and the geometry that looks them up.
struct MSDFData
{
	std::vector<GlyphGeometry> Glyphs;
	FontGeometry Geometry;
};

// A font asset: the glyphs of U+0020..U+00FF with a multi-channel distance-field atlas, drawn by
// the 2D renderer. Built once on load, unchanged afterwards.
class Font : public Asset
{
public:
	// Atlas settings: texels per em, and the distance range in texels.
	static constexpr double AtlasScale = 40.0;
	static constexpr double AtlasPixelRange = 2.0;
	// Outline segments of one glyph beyond which it is left blank, with a warning: the Latin
	// glyphs of common fonts have at most about 60, and a field's cost grows with the count.
	static constexpr size_t MaxGlyphSegments = 512;

	Font();
	// Read through the VFS; a file that cannot be read gives a font without glyphs or atlas.
	explicit Font(const std::filesystem::path& path);
	~Font() override;

	static AssetType GetStaticType() { return AssetType::Font; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	// The file name up to its first '.'; "Not Set" before a load.
	const std::string& GetName() const { return m_Name; }
	const MSDFData& GetMSDFData() const { return *m_Data; }
	// Null when the font did not load. The first call (on the render thread) waits for the atlas
	// that the load started drawing on the worker pool, and uploads it.
	const Ref<Texture2D>& GetAtlasTexture() const;

	// Uploads a generated atlas; fontSize and name are only for the caller's records.
	static Ref<Texture2D> GenerateAtlas(const std::string& name, float fontSize, const std::vector<GlyphGeometry>& glyphs,
		const FontGeometry& geometry, uint32_t width, uint32_t height);

	// Each entry packs a first code point in its low 16 bits and the last in its high 16 bits.
	static const std::vector<uint32_t>& CharacterRanges();

protected:
	void Load(const std::filesystem::path& path, const std::vector<uint32_t>& ranges);

	std::unique_ptr<MSDFData> m_Data;
	mutable Ref<Texture2D> m_AtlasTexture;
	std::string m_Name = "Not Set";

private:
	static Ref<Texture2D> UploadAtlas(const std::vector<uint8_t>& field, uint32_t width, uint32_t height);

	// The atlas's texels while they are drawn, and its side.
	mutable std::future<std::vector<uint8_t>> m_PendingAtlas;
	uint32_t m_PendingSide = 0;
};

}
