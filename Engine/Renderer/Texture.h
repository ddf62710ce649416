#pragma once

#include "Asset/Asset.h"
#include "Renderer/Framebuffer.h"

#include <cstdint>
#include <string>

namespace Zelvane {

enum class TextureFormat : uint32_t { None = 0, RGB8 = 1, RGBA8 = 2, RGBA16F = 5, RGBA32F = 6 };
enum class TextureWrap : uint32_t { None = 0, Repeat = 1, ClampToEdge = 2, MirroredRepeat = 3, Clamp = 4, ClampToBorder = 5 };

struct TextureSpecification
{
	TextureFormat Format = TextureFormat::RGBA8;
	uint32_t Filter = 1; // OpenGL: 1 linear, anything else nearest
	TextureWrap Wrap = TextureWrap::Repeat;
};

struct TextureOptions
{
	bool Reserved = false;     // read by no back end
	bool KeepRows = false;     // false: the decoded image is flipped so that its top row comes first
	bool GenerateMips = false; // full mip chain, sampled trilinearly
};

// An image file's pixels as the texture factory decoded them for a back end: Width x Height pixels
// of BitsPerPixel, rows following each other directly. A file that could not be decoded arrives as
// the 1x1 magenta placeholder with Decoded false, for the back end to say so.
struct DecodedImage
{
	const uint8_t* Pixels = nullptr;
	uint32_t Width = 0;
	uint32_t Height = 0;
	uint32_t BitsPerPixel = 0;
	bool Decoded = false;
};

class Texture : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Texture; }
	AssetType GetAssetType() const override { return GetStaticType(); }
};

class Texture2D : public Texture
{
public:
	virtual void Bind(uint32_t unit = 0) const = 0;
	virtual void Unbind(uint32_t unit = 0) const = 0;
	virtual const std::string& GetName() const = 0;
	virtual const std::string& GetPath() const = 0; // "NULL" when not made from a file
	virtual uint64_t GetRendererID() const = 0;
	virtual bool operator==(const Texture2D& other) const = 0;
	virtual void SetData(const void* data, uint32_t size) = 0;
	// Red in the low byte, alpha in the high byte.
	virtual void Fill(uint32_t rgba) = 0;
	virtual void SetData(const void* data) = 0;
	virtual uint32_t GetWidth() const = 0;
	virtual uint32_t GetHeight() const = 0;

	using Asset::operator==;

	// Blank, filled later with SetData.
	static Ref<Texture2D> Create(uint32_t width, uint32_t height, const TextureSpecification& specification, const TextureOptions& options);
	// A view of a colour attachment; follows the framebuffer across resizes.
	static Ref<Texture2D> Create(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex);
	// Decoded from an image file; a 1x1 magenta placeholder when it cannot be decoded.
	static Ref<Texture2D> Create(const std::string& name, const std::string& path, const TextureSpecification& specification, const TextureOptions& options);
	// RGBA float data, Width x Height x 16 bytes.
	static Ref<Texture2D> Create(uint32_t width, uint32_t height, const float* data);

	static Ref<Texture2D> CreateFromHDR(const std::string& path);
};

// Faces 0..5 in the order +X, -X, +Y, -Y, +Z, -Z.
class TextureCube : public RefCounted
{
public:
	virtual ~TextureCube() = default;
	// The framebuffer must be max(size >> mipLevel, 1) pixels square.
	virtual void CopyFaceFromFramebuffer(const Ref<Framebuffer>& framebuffer, uint32_t face, uint32_t mipLevel) = 0;
	virtual uint32_t GetSize() const = 0;
	virtual uint32_t GetMipLevelCount() const = 0;

	static Ref<TextureCube> Create(uint32_t size, FramebufferTextureFormat format, uint32_t mipLevels);
};

}
