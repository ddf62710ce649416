/*
 * Declares the framebuffer that owns one GL framebuffer object, a list of colour textures and a
 * single depth texture, next to its own copy of the specification. Callers go through the
 * Framebuffer interface, while the screen copy in GLGui.cpp takes the raw GL name and the size
 * from here, and GLPipeline::Bind uses IsIntegerFormat to decide on line smoothing.
 */
#pragma once

#include "Renderer/Framebuffer.h"

#include <cstdint>
#include <vector>

namespace Zelvane {

// Whether the attachment holds integers, which are neither filtered nor blended.
bool IsIntegerFormat(FramebufferTextureFormat format);

class GLFramebuffer : public Framebuffer
{
public:
	static constexpr uint32_t MaxSize = 8192;

	explicit GLFramebuffer(const FramebufferSpecification& specification);
	~GLFramebuffer() override;

	void Bind() override;
	void Unbind() override;
	void Resize(uint32_t width, uint32_t height) override;
	int ReadPixel(uint32_t attachmentIndex, int x, int y) override;
	glm::vec4 ReadPixelFloat(uint32_t attachmentIndex, int x, int y) override;
	bool ReadColorAttachment(uint32_t attachmentIndex, std::vector<uint8_t>& out) override;
	void ClearAttachment(uint32_t attachmentIndex, int value) override;
	uint64_t GetColorAttachmentRendererID(uint32_t index) const override;
	const FramebufferSpecification& GetSpecification() const override { return m_Specification; }

	uint32_t GetRendererID() const { return m_FramebufferName; }
	uint32_t GetDepthAttachmentRendererID() const { return m_DepthTexture; }
	// Counts the textures held now, not the attachments the specification asks for.
	uint32_t GetColorAttachmentCount() const { return static_cast<uint32_t>(m_ColorTextures.size()); }

private:
	void Invalidate();
	void Release();
	bool IsColorAttachment(uint32_t index, const char* operation) const;

	FramebufferSpecification m_Specification;
	std::vector<FramebufferTextureFormat> m_ColorFormats;
	FramebufferTextureFormat m_DepthFormat = FramebufferTextureFormat::None;
	// Zero stands for no object of its own, since GL reserves that name for the default
	// framebuffer.
	uint32_t m_FramebufferName = 0;
	std::vector<uint32_t> m_ColorTextures;
	uint32_t m_DepthTexture = 0;
};

}
