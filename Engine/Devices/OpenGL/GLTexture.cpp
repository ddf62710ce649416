/*
 * Creates, fills, binds and frees OpenGL textures: 2D images from decoded files, float data or a
 * bare size, views of a framebuffer attachment, and cube maps filled face by face. PixelFormat
 * turns the stored TextureFormat into a client pixel layout for Upload, SetData and Fill, so the
 * format in m_Specification must be settled before any of them runs. Upload makes level 0, then
 * UploadMipChain or the driver makes the smaller levels. Views own no image, so writes and
 * deletion skip them. Making an image resets the texture binding of the active unit to 0.
 */
#include "Devices/OpenGL/GLTexture.h"
#include "Core/Log.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

namespace Zelvane {

// Read at the moment of upload, so a change affects only textures made afterwards.
TextureWrap DefaultTextureWrap = TextureWrap::Repeat;

namespace {
	struct GLPixelFormat
	{
		GLenum Internal;
		GLenum Pixel;
		GLenum Type;
		// Size of one texel in the caller's memory, not on the GPU: RGBA16F is stored as half
		// floats but is handed over as four 32-bit floats, hence 16.
		uint32_t BytesPerPixel;
	};

	GLPixelFormat PixelFormat(TextureFormat format)
	{
		switch (format)
		{
			case TextureFormat::RGB8: return { GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3 };
			case TextureFormat::RGBA16F: return { GL_RGBA16F, GL_RGBA, GL_FLOAT, 16 };
			case TextureFormat::RGBA32F: return { GL_RGBA32F, GL_RGBA, GL_FLOAT, 16 };
			default: return { GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4 };
		}
	}

	// At most this wide and high, a byte image gets its mip chain from the CPU: the driver's own
	// generation first builds a blit program, which costs a CPU rasteriser far more than the
	// filtering of a small image.
	constexpr uint32_t CpuMipMaxSide = 256;

	// Each level after the first as the average of the 2 x 2 texels under it (edges clamped on odd
	// sizes), uploaded in turn. Null pixels leave every level undefined.
	void UploadMipChain(const GLPixelFormat& format, uint32_t width, uint32_t height, const uint8_t* pixels)
	{
		// Bytes per pixel equals the channel count only for the byte formats, so non-null pixels
		// must come with one of those.
		const uint32_t channels = format.BytesPerPixel;
		std::vector<uint8_t> source, level;
		if (pixels)
			source.assign(pixels, pixels + size_t(width) * height * channels);
		// Runs down to 1 x 1, because a mipmapped filter needs the complete chain: 8 x 2 gives 4 x
		// 1, 2 x 1 and 1 x 1 as levels 1 to 3.
		for (GLint index = 1; width > 1 || height > 1; index++)
		{
			const uint32_t nextWidth = std::max(width / 2, 1u), nextHeight = std::max(height / 2, 1u);
			if (pixels)
			{
				level.resize(size_t(nextWidth) * nextHeight * channels);
				for (uint32_t y = 0; y < nextHeight; y++)
					for (uint32_t x = 0; x < nextWidth; x++)
					{
						// The clamp matters once a side has shrunk to 1: going from 4 x 1 to 2 x
						// 1, y0 and y1 are both row 0, so that row is counted twice instead of
						// reading past the image.
						const uint32_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
						const uint32_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
						for (uint32_t c = 0; c < channels; c++)
						{
							const auto at = [&](uint32_t sx, uint32_t sy) { return uint32_t(source[(size_t(sy) * width + sx) * channels + c]); };
							// Adding 2 before dividing rounds to nearest: 0, 0, 1 and 1 give (2 +
							// 2) / 4 = 1, where plain division would give 0. The sum is formed in
							// 32 bits, so four values of 255 do not overflow.
							level[(size_t(y) * nextWidth + x) * channels + c] = uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
						}
					}
			}
			// Relies on Upload having bound the texture and set the unpack alignment to 1; the
			// small levels have rows of odd byte lengths.
			glTexImage2D(GL_TEXTURE_2D, index, static_cast<GLint>(format.Internal), static_cast<GLsizei>(nextWidth),
				static_cast<GLsizei>(nextHeight), 0, format.Pixel, format.Type, pixels ? level.data() : nullptr);
			// The level just made is the source of the next one, so width and height must move on
			// together with it.
			source.swap(level);
			width = nextWidth;
			height = nextHeight;
		}
	}

	// Clamp and ClampToEdge give the same GL mode, and a value without a case falls back to
	// repeating.
	GLint WrapMode(TextureWrap wrap)
	{
		switch (wrap)
		{
			case TextureWrap::MirroredRepeat: return GL_MIRRORED_REPEAT;
			case TextureWrap::ClampToEdge:
			case TextureWrap::Clamp: return GL_CLAMP_TO_EDGE;
			case TextureWrap::ClampToBorder: return GL_CLAMP_TO_BORDER;
			default: return GL_REPEAT;
		}
	}
}

// Wraps an attachment without creating a GL object. The m_IsAttachmentView flag makes the
// destructor, both SetData overloads and Fill leave the framebuffer's image alone.
GLTexture2D::GLTexture2D(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex)
	: m_RendererID(static_cast<uint32_t>(framebuffer->GetColorAttachmentRendererID(attachmentIndex))),
	  m_Width(framebuffer->GetSpecification().Width),
	  m_Height(framebuffer->GetSpecification().Height),
	  m_Specification{ TextureFormat::RGBA8, 1, TextureWrap::Repeat },
	  m_Options{ false, true, true },
	  m_IsAttachmentView(true),
	  m_SourceFramebuffer(framebuffer),
	  m_AttachmentIndex(attachmentIndex)
{
}

GLTexture2D::GLTexture2D(const std::string& name, const std::string& path, const DecodedImage& image, const TextureSpecification& specification,
	const TextureOptions& options)
	: m_Name(name), m_Path(path), m_Width(image.Width), m_Height(image.Height), m_Specification(specification), m_Options(options)
{
	// A failed decode only logs here; the upload below still runs with the size and pixels that
	// the image carries.
	if (!image.Decoded)
		ZV_CORE_WARN("[TEXTURE] '{0}' could not be loaded; using the placeholder texture", m_Path);
	else if (image.BitsPerPixel != 24 && image.BitsPerPixel != 32)
	{
		ZV_ERROR("[TEXTURE] Unsupported image bit depth! ({0})", image.BitsPerPixel);
		ZV_CONSOLE_ERROR("[TEXTURE] Unsupported image bit depth! ({0})", image.BitsPerPixel);
	}
	// The bit depth of the image overrides the requested format, so that the upload and later
	// SetData calls count 3 bytes per texel for 24 bits.
	m_Specification.Format = image.BitsPerPixel == 24 ? TextureFormat::RGB8 : TextureFormat::RGBA8;
	Upload(image.Pixels);
}

GLTexture2D::GLTexture2D(uint32_t width, uint32_t height, const float* data, const TextureSpecification& specification)
	: m_Width(width), m_Height(height), m_Specification(specification), m_Options{ false, true, true }
{
	// Both formats take four floats per texel from data, and anything other than RGBA32F is stored
	// as half floats.
	const GLenum internal = specification.Format == TextureFormat::RGBA32F ? GL_RGBA32F : GL_RGBA16F;
	glGenTextures(1, &m_RendererID);
	glBindTexture(GL_TEXTURE_2D, m_RendererID);
	// Rows are multiples of 16 bytes, so they satisfy every unpack alignment and none has to be
	// set. Null data allocates the image with undefined contents.
	glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA, GL_FLOAT, data);
	// Only level 0 exists, so the minifying filter must not be a mipmapped one, or the texture
	// would be incomplete.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glBindTexture(GL_TEXTURE_2D, 0);
}

GLTexture2D::GLTexture2D(uint32_t width, uint32_t height, const TextureSpecification& specification, const TextureOptions& options)
	: m_Width(width), m_Height(height), m_Specification(specification), m_Options(options)
{
	Upload(nullptr);
}

GLTexture2D::~GLTexture2D()
{
	// For a view, m_RendererID names an image that belongs to the framebuffer, and deleting it
	// would destroy the attachment.
	if (!m_IsAttachmentView)
		glDeleteTextures(1, &m_RendererID);
}

// Null pixels leave the image undefined, for SetData to fill.
void GLTexture2D::Upload(const uint8_t* pixels)
{
	const GLPixelFormat format = PixelFormat(m_Specification.Format);
	// A Filter of 1 means linear; any other value gives nearest.
	const bool linear = m_Specification.Filter == 1;

	glGenTextures(1, &m_RendererID);
	glBindTexture(GL_TEXTURE_2D, m_RendererID);
	// The mipmapped filter is chosen only when the levels are built below, since sampling with it
	// needs a complete chain.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? (m_Options.GenerateMips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapMode(DefaultTextureWrap));
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapMode(DefaultTextureWrap));
	// The default alignment of 4 would expect padded rows: 5 RGB texels take 15 bytes, but GL
	// would start the next row at byte 16 and skew the image.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.Internal), static_cast<GLsizei>(m_Width), static_cast<GLsizei>(m_Height), 0,
		format.Pixel, format.Type, pixels);
	if (m_Options.GenerateMips)
	{
		// The CPU path handles byte channels only, so float images with data go to the driver
		// whatever their size. Without pixels there is nothing to filter, and UploadMipChain
		// merely allocates the levels.
		const bool small = format.Type == GL_UNSIGNED_BYTE && m_Width <= CpuMipMaxSide && m_Height <= CpuMipMaxSide;
		if (small || !pixels)
			UploadMipChain(format, m_Width, m_Height, pixels);
		else
			glGenerateMipmap(GL_TEXTURE_2D);
	}
	glBindTexture(GL_TEXTURE_2D, 0);
}

void GLTexture2D::Bind(uint32_t unit) const
{
	// Goes through GetRendererID so that a view binds the attachment its framebuffer has now. The
	// active texture unit is not changed.
	glBindTextureUnit(unit, static_cast<GLuint>(GetRendererID()));
}

void GLTexture2D::Unbind(uint32_t unit) const
{
	glBindTextureUnit(unit, 0);
}

// A view asks its framebuffer every time, so it follows resizes.
uint64_t GLTexture2D::GetRendererID() const
{
	if (m_IsAttachmentView)
		return m_SourceFramebuffer->GetColorAttachmentRendererID(m_AttachmentIndex);
	return m_RendererID;
}

// Needs at least width x height x client bytes per texel, and writes nothing if given less: 64 x
// 64 in RGB8 needs 12288 bytes. Bytes beyond that are ignored, and views return silently.
void GLTexture2D::SetData(const void* data, uint32_t size)
{
	if (m_IsAttachmentView)
		return;
	const GLPixelFormat format = PixelFormat(m_Specification.Format);
	// Widened to 64 bits before multiplying, so that a large texture cannot wrap around to a small
	// requirement and pass the check.
	const uint64_t required = static_cast<uint64_t>(m_Width) * m_Height * format.BytesPerPixel;
	if (size < required)
	{
		ZV_CORE_ERROR("[TEXTURE] SetData got {0} bytes, the {1}x{2} texture needs {3}", size, m_Width, m_Height, required);
		return;
	}
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	// Addresses the texture by name, so current bindings stay as they are, unlike in the overload
	// without a size.
	glTextureSubImage2D(m_RendererID, 0, 0, 0, static_cast<GLsizei>(m_Width), static_cast<GLsizei>(m_Height), format.Pixel, format.Type, data);
}

void GLTexture2D::Fill(uint32_t rgba)
{
	if (m_IsAttachmentView)
		return;
	// Red is the lowest byte and alpha the highest: 0xFF0000FF splits into 255, 0, 0, 255, an
	// opaque red.
	const uint8_t channels[4] = { uint8_t(rgba), uint8_t(rgba >> 8), uint8_t(rgba >> 16), uint8_t(rgba >> 24) };
	const size_t pixelCount = static_cast<size_t>(m_Width) * m_Height;
	const GLPixelFormat format = PixelFormat(m_Specification.Format);
	if (format.Type == GL_FLOAT)
	{
		// Float formats take normalised values, so a byte of 255 becomes 1.0.
		const float pixel[4] = { channels[0] / 255.0f, channels[1] / 255.0f, channels[2] / 255.0f, channels[3] / 255.0f };
		std::vector<float> pixels(pixelCount * 4);
		for (size_t i = 0; i < pixelCount; i++)
			std::copy(pixel, pixel + 4, pixels.begin() + i * 4);
		SetData(pixels.data());
		return;
	}
	const uint32_t stride = format.BytesPerPixel; // 3 drops alpha
	auto* pixels = new uint8_t[pixelCount * stride];
	for (size_t i = 0; i < pixelCount; i++)
		std::copy(channels, channels + stride, pixels + i * stride);
	SetData(pixels);
	// GL has read the client memory by the time SetData returns, so the array can go at once.
	delete[] pixels;
}

// Cannot check the length: data must hold width x height texels in the client layout of
// PixelFormat, 16 bytes each for the float formats.
void GLTexture2D::SetData(const void* data)
{
	if (m_IsAttachmentView)
		return;
	const GLPixelFormat format = PixelFormat(m_Specification.Format);
	glBindTexture(GL_TEXTURE_2D, m_RendererID);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(m_Width), static_cast<GLsizei>(m_Height), format.Pixel, format.Type, data);
	glBindTexture(GL_TEXTURE_2D, 0);
}

// Makes all six faces and their levels at once, with at least one level even when 0 is asked for.
// Any format but RGBA8 becomes RGBA16F.
GLTextureCube::GLTextureCube(uint32_t size, FramebufferTextureFormat format, uint32_t mipLevels)
	: m_Size(size), m_MipLevels(std::max(mipLevels, 1u))
{
	const GLenum internal = format == FramebufferTextureFormat::RGBA8 ? GL_RGBA8 : GL_RGBA16F;
	glGenTextures(1, &m_RendererID);
	glBindTexture(GL_TEXTURE_CUBE_MAP, m_RendererID);
	// Immutable storage: size and level count are fixed from here on. The count may not exceed the
	// full chain, which is 9 levels for a size of 256.
	glTexStorage2D(GL_TEXTURE_CUBE_MAP, static_cast<GLsizei>(m_MipLevels), internal, static_cast<GLsizei>(size), static_cast<GLsizei>(size));
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, m_MipLevels < 2 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
	glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

GLTextureCube::~GLTextureCube()
{
	glDeleteTextures(1, &m_RendererID);
}

// Copies level 0 of the first colour attachment, from its corner, into one face of one level. Null
// framebuffers and faces or levels out of range are ignored.
void GLTextureCube::CopyFaceFromFramebuffer(const Ref<Framebuffer>& framebuffer, uint32_t face, uint32_t mipLevel)
{
	if (!framebuffer || face >= 6 || mipLevel >= m_MipLevels)
		return;
	// Each level halves the side: a size of 128 at level 3 copies 16 x 16 texels, so the
	// framebuffer must be at least that large.
	const GLsizei extent = static_cast<GLsizei>(std::max(m_Size >> mipLevel, 1u));
	const auto source = static_cast<GLuint>(framebuffer->GetColorAttachmentRendererID(0));
	// For a cube map the destination z offset selects the face. The copy moves raw texels without
	// conversion, so both formats must be compatible.
	glCopyImageSubData(source, GL_TEXTURE_2D, 0, 0, 0, 0,
		m_RendererID, GL_TEXTURE_CUBE_MAP, static_cast<GLint>(mipLevel), 0, 0, static_cast<GLint>(face),
		extent, extent, 1);
}

}
