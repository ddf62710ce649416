#include "Content/Font.h"

#include "Core/Log.h"
#include "Content/FontAtlas.h"
#include "Content/MSDF/MsdfGenerator.h"
#include "Core/ThreadPool.h"
#include "Renderer/Texture.h"
#include "Files/VFS.h"

#include <memory>

namespace Zelvane {

namespace {
	// Corners sharper than this turn (radians) keep their channels apart.
	constexpr double EdgeColoringAngle = 3.0;
	constexpr uint64_t EdgeColoringSeed = 0;
}

const std::vector<uint32_t>& Font::CharacterRanges()
{
	static const std::vector<uint32_t> ranges = { 0x0020u | (0x00FFu << 16) };
	return ranges;
}

Font::Font() : m_Data(std::make_unique<MSDFData>()) {}

Font::Font(const std::filesystem::path& path) : Font()
{
	Load(path, CharacterRanges());
}

Font::~Font()
{
	// The drawing reads the glyphs.
	if (m_PendingAtlas.valid())
		m_PendingAtlas.wait();
}

const Ref<Texture2D>& Font::GetAtlasTexture() const
{
	if (m_PendingAtlas.valid())
		m_AtlasTexture = UploadAtlas(m_PendingAtlas.get(), m_PendingSide, m_PendingSide);
	return m_AtlasTexture;
}

void Font::Load(const std::filesystem::path& path, const std::vector<uint32_t>& ranges)
{
	const std::string fileName = path.filename().string();
	m_Name = fileName.substr(0, fileName.find('.'));

	std::vector<uint32_t> charset;
	for (uint32_t range : ranges)
		for (uint32_t codepoint = range & 0xFFFFu; codepoint <= (range >> 16); codepoint++)
			charset.push_back(codepoint);

	// An atlas still drawn from the glyphs about to go is taken first, as the load before left it.
	if (m_PendingAtlas.valid())
		GetAtlasTexture();
	uint64_t size = 0;
	const std::unique_ptr<uint8_t[]> bytes(VFS::Get().ReadBytes(path.string(), size));
	m_Data = std::make_unique<MSDFData>();
	if (!bytes || !m_Data->Geometry.Load(m_Data->Glyphs, bytes.get(), size, charset))
	{
		m_Data = std::make_unique<MSDFData>();
		ZV_CORE_ERROR("Could not load font {}", path.string());
		return;
	}

	for (GlyphGeometry& glyph : m_Data->Glyphs)
	{
		// A field costs texels x segments; an outline past the cap is left blank (its advance stays).
		if (const size_t segments = glyph.Shape.EdgeCount(); segments > MaxGlyphSegments)
		{
			ZV_CORE_WARN("Font {0}: glyph U+{1:04X} has {2} outline segments (at most {3} are drawn), left blank", path.string(),
				glyph.Codepoint, segments, MaxGlyphSegments);
			glyph.Shape = Msdf::Shape();
			glyph.ShapeBounds = glyph.Shape.GetBounds();
		}
	}
	// Each glyph's outline is its own: they are prepared on the worker pool.
	ThreadPool::ForEach(m_Data->Glyphs.size(), [&glyphs = m_Data->Glyphs](size_t i) {
		Msdf::Shape& shape = glyphs[i].Shape;
		// Overlapping outlines (variable and composite glyphs) become the outline of their fill;
		// its cost grows with the square of the segments, so this too waits for the cap.
		Msdf::ResolveOverlaps(shape);
		shape.Normalize(); // a resolved contour may be a single segment
		Msdf::ColorEdgesInkTrap(shape, EdgeColoringAngle, EdgeColoringSeed);
	});
	const uint32_t side = PackFontAtlas(m_Data->Glyphs, AtlasScale, AtlasPixelRange);
	// Nothing looks at the atlas before the first text is drawn: the load goes on meanwhile.
	m_PendingAtlas = ThreadPool::Async([glyphs = &m_Data->Glyphs, side] { return GenerateFontAtlasField(*glyphs, side, side); });
	m_PendingSide = side;
}

Ref<Texture2D> Font::GenerateAtlas(const std::string&, float, const std::vector<GlyphGeometry>& glyphs, const FontGeometry&,
	uint32_t width, uint32_t height)
{
	return UploadAtlas(GenerateFontAtlasField(glyphs, width, height), width, height);
}

Ref<Texture2D> Font::UploadAtlas(const std::vector<uint8_t>& field, uint32_t width, uint32_t height)
{
	TextureSpecification specification;
	specification.Format = TextureFormat::RGB8;
	specification.Filter = 1;
	specification.Wrap = TextureWrap::Repeat;
	TextureOptions options;
	options.KeepRows = true;
	options.GenerateMips = false;
	Ref<Texture2D> texture = Texture2D::Create(width, height, specification, options);
	if (texture)
		texture->SetData(field.data(), uint32_t(field.size()));
	return texture;
}

}
