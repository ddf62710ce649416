/*
 * Owns an OpenGL framebuffer with its colour and depth textures, and reads or clears single
 * attachments. The constructor sorts the formats into colours and depth, then Invalidate builds
 * everything; Resize runs Invalidate again, so IDs fetched earlier must be fetched anew. Building
 * and reading put back the framebuffer bindings they change, which lets them run while a pass is
 * open. Unbind, by contrast, goes to the window's framebuffer, not to the previous one.
 */
#include "Devices/OpenGL/GLFramebuffer.h"
#include "Core/Log.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace Zelvane {

namespace {
	struct GLFormat
	{
		GLenum Internal;
		GLenum Pixel;
	};

	GLFormat ColorFormat(FramebufferTextureFormat format)
	{
		switch (format)
		{
			case FramebufferTextureFormat::RGBA8: return { GL_RGBA8, GL_RGBA };
			case FramebufferTextureFormat::RED_INTEGER: return { GL_R32I, GL_RED_INTEGER };
			case FramebufferTextureFormat::RGBA16F: return { GL_RGBA16F, GL_RGBA };
			// Zero tells Invalidate that the format has no colour storage here.
			default: return { 0, 0 };
		}
	}

	void SetSamplerState(GLenum target)
	{
		glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
	}

	// Restores the read-framebuffer binding on scope exit; the draw binding is never touched.
	class ReadBindingScope
	{
	public:
		explicit ReadBindingScope(uint32_t framebuffer, uint32_t attachmentIndex)
		{
			glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_Previous);
			glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
			// The read buffer is part of the framebuffer's own state, so it is not restored; each
			// read selects its attachment anew.
			glReadBuffer(GL_COLOR_ATTACHMENT0 + attachmentIndex);
		}
		~ReadBindingScope() { glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_Previous)); }

	private:
		GLint m_Previous = 0;
	};
}

bool IsIntegerFormat(FramebufferTextureFormat format)
{
	return format == FramebufferTextureFormat::RED_INTEGER;
}

GLFramebuffer::GLFramebuffer(const FramebufferSpecification& specification)
	: m_Specification(specification)
{
	// Colour indices skip the depth entry: RGBA8, DEPTH24STENCIL8, RED_INTEGER makes RED_INTEGER
	// colour 1. With several depth formats the last one wins.
	for (auto format : m_Specification.Attachments)
	{
		if (IsDepthFormat(format))
			m_DepthFormat = format;
		else
			m_ColorFormats.push_back(format);
	}
	Invalidate();
}

GLFramebuffer::~GLFramebuffer()
{
	Release();
}

void GLFramebuffer::Release()
{
	if (!m_FramebufferName)
		return;
	glDeleteFramebuffers(1, &m_FramebufferName);
	glDeleteTextures(static_cast<GLsizei>(m_ColorTextures.size()), m_ColorTextures.data());
	// Without a depth attachment this is 0, which glDeleteTextures ignores.
	glDeleteTextures(1, &m_DepthTexture);
	m_FramebufferName = 0;
	m_ColorTextures.clear();
	m_DepthTexture = 0;
}

void GLFramebuffer::Invalidate()
{
	// Has to precede the binding queries. Deleting a bound framebuffer resets its binding to 0, so
	// the queries cannot pick up the deleted name; after resizing the bound target, the window's
	// framebuffer is bound.
	Release();

	// A target made while a pass is open (a renderer's first use of one) leaves that pass's target bound.
	GLint previousDraw = 0, previousRead = 0;
	glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
	glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
	glCreateFramebuffers(1, &m_FramebufferName);
	glBindFramebuffer(GL_FRAMEBUFFER, m_FramebufferName);

	const bool multisample = m_Specification.Samples > 1;
	const GLenum target = multisample ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
	const auto width = static_cast<GLsizei>(m_Specification.Width);
	const auto height = static_cast<GLsizei>(m_Specification.Height);
	const auto samples = static_cast<GLsizei>(m_Specification.Samples);

	if (!m_ColorFormats.empty())
	{
		m_ColorTextures.resize(m_ColorFormats.size());
		glCreateTextures(target, static_cast<GLsizei>(m_ColorTextures.size()), m_ColorTextures.data());
		for (size_t i = 0; i < m_ColorTextures.size(); i++)
		{
			glBindTexture(target, m_ColorTextures[i]);
			const GLFormat format = ColorFormat(m_ColorFormats[i]);
			// The slot stays in the list, with neither storage nor attachment, so later colours
			// keep their indices.
			if (format.Internal == 0)
				continue;
			if (multisample)
			{
				glTexImage2DMultisample(target, samples, format.Internal, width, height, GL_FALSE);
			}
			else
			{
				glTexImage2D(target, 0, static_cast<GLint>(format.Internal), width, height, 0, format.Pixel, GL_UNSIGNED_BYTE, nullptr);
				// Multisample textures have no sampler state, and setting it on them is an OpenGL
				// error.
				SetSamplerState(target);
			}
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), target, m_ColorTextures[i], 0);
		}
	}

	if (m_DepthFormat != FramebufferTextureFormat::None)
	{
		// A combined format has to use the combined attachment point; any other depth format
		// becomes 32-bit float depth without stencil.
		const bool stencil = m_DepthFormat == FramebufferTextureFormat::DEPTH24STENCIL8;
		const GLenum internal = stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT32F;
		const GLenum point = stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
		glCreateTextures(target, 1, &m_DepthTexture);
		glBindTexture(target, m_DepthTexture);
		if (multisample)
		{
			glTexImage2DMultisample(target, samples, internal, width, height, GL_FALSE);
		}
		else
		{
			glTexStorage2D(target, 1, internal, width, height);
			SetSamplerState(target);
		}
		glFramebufferTexture2D(GL_FRAMEBUFFER, point, target, m_DepthTexture, 0);
	}

	// A new framebuffer draws to colour attachment 0 alone. Two or more colours need the full
	// list, none needs drawing switched off, and exactly one is served by the default.
	if (m_ColorTextures.size() >= 2)
	{
		static constexpr GLenum buffers[MaxColorAttachments] = { GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3 };
		glDrawBuffers(static_cast<GLsizei>(std::min<size_t>(m_ColorTextures.size(), MaxColorAttachments)), buffers);
	}
	else if (m_ColorTextures.empty())
	{
		glDrawBuffer(GL_NONE);
	}

	glBindTexture(target, 0);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
	glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
}

void GLFramebuffer::Bind()
{
	glBindFramebuffer(GL_FRAMEBUFFER, m_FramebufferName);
	glViewport(0, 0, static_cast<GLsizei>(m_Specification.Width), static_cast<GLsizei>(m_Specification.Height));
}

void GLFramebuffer::Unbind()
{
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GLFramebuffer::Resize(uint32_t width, uint32_t height)
{
	// A refused size keeps the old textures and their contents. An accepted one rebuilds them even
	// when nothing changed, and the contents are lost.
	if (width == 0 || height == 0 || width > MaxSize || height > MaxSize)
	{
		ZV_CORE_WARN("Attempted to rezize framebuffer to {0}, {1}", width, height);
		return;
	}
	m_Specification.Width = width;
	m_Specification.Height = height;
	Invalidate();
}

bool GLFramebuffer::IsColorAttachment(uint32_t index, const char* operation) const
{
	if (index < m_ColorTextures.size())
		return true;
	ZV_CORE_ERROR("[OpenGL] {0}: framebuffer has no colour attachment {1}", operation, index);
	return false;
}

int GLFramebuffer::ReadPixel(uint32_t attachmentIndex, int x, int y)
{
	// The caller cannot tell this -1 from a stored -1; only the log shows the difference.
	if (!IsColorAttachment(attachmentIndex, "ReadPixel"))
		return -1;
	ReadBindingScope scope(m_FramebufferName, attachmentIndex);
	int value = 0;
	// Coordinates count from the bottom-left corner, and the integer pixel format requires an
	// integer attachment.
	glReadPixels(x, y, 1, 1, GL_RED_INTEGER, GL_INT, &value);
	return value;
}

glm::vec4 GLFramebuffer::ReadPixelFloat(uint32_t attachmentIndex, int x, int y)
{
	glm::vec4 value(0.0f);
	if (!IsColorAttachment(attachmentIndex, "ReadPixelFloat"))
		return value;
	ReadBindingScope scope(m_FramebufferName, attachmentIndex);
	glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, &value.x);
	return value;
}

bool GLFramebuffer::ReadColorAttachment(uint32_t attachmentIndex, std::vector<uint8_t>& out)
{
	const uint32_t width = m_Specification.Width;
	const uint32_t height = m_Specification.Height;
	// Fails without a log entry and leaves the caller's vector untouched.
	if (attachmentIndex >= m_ColorTextures.size() || width == 0 || height == 0)
		return false;

	out.resize(static_cast<size_t>(width) * height * 4);
	{
		ReadBindingScope scope(m_FramebufferName, attachmentIndex);
		GLint alignment = 4;
		glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
		// Rows have to be packed tightly to match the vector's size. Under an alignment of 8, a
		// width of 3 would pad each 12-byte row to 16 and write past the end.
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, out.data());
		glPixelStorei(GL_PACK_ALIGNMENT, alignment);
	}

	// OpenGL reads bottom-up; callers get the top row first.
	const size_t rowSize = static_cast<size_t>(width) * 4;
	// Swaps rows from the outside in. With height 5, rows 0 and 4 and rows 1 and 3 change places,
	// and row 2 stays.
	for (uint32_t row = 0; row < height / 2; row++)
		std::swap_ranges(out.begin() + row * rowSize, out.begin() + (row + 1) * rowSize, out.begin() + (height - 1 - row) * rowSize);
	return true;
}

void GLFramebuffer::ClearAttachment(uint32_t attachmentIndex, int value)
{
	if (!IsColorAttachment(attachmentIndex, "ClearAttachment"))
		return;
	// Cleared as the framebuffer's draw buffer (attachment i is draw buffer i), not as a texture: a
	// CPU rasteriser clears a texture on the calling thread once every draw queued on it is done,
	// but a framebuffer clear among the draws. A scissor box would limit it to the box.
	const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
	glDisable(GL_SCISSOR_TEST);
	const GLint drawBuffer = static_cast<GLint>(attachmentIndex);
	// The clear call has to match the attachment's type: a float clear of an integer buffer gives
	// undefined values.
	if (IsIntegerFormat(m_ColorFormats[attachmentIndex]))
	{
		const GLint values[4] = { value, value, value, value };
		glClearNamedFramebufferiv(m_FramebufferName, GL_COLOR, drawBuffer, values);
	}
	else
	{
		// Float and normalised attachments take the value in all four channels.
		const float channels[4] = { float(value), float(value), float(value), float(value) };
		// OpenGL clamps for normalised formats, so on RGBA8 a value of 1 or more gives white and
		// -1 gives zero.
		glClearNamedFramebufferfv(m_FramebufferName, GL_COLOR, drawBuffer, channels);
	}
	// Scissoring goes back on only if it was on before, so an open pass keeps its box.
	if (scissor)
		glEnable(GL_SCISSOR_TEST);
}

uint64_t GLFramebuffer::GetColorAttachmentRendererID(uint32_t index) const
{
	// 0 is never a texture name in OpenGL, so it serves as the answer for a missing attachment.
	return index < m_ColorTextures.size() ? m_ColorTextures[index] : 0;
}

}
