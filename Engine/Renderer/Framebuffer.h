#pragma once

#include "Asset/Asset.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

enum class FramebufferTextureFormat : uint32_t
{
	None = 0,
	RGBA8 = 1,
	RED_INTEGER = 2, // one signed 32-bit value per pixel; entity ids, -1 = none
	DEPTH24STENCIL8 = 3,
	RGBA16F = 4,
	DEPTH32F = 5,
};

inline bool IsDepthFormat(FramebufferTextureFormat format)
{
	return format == FramebufferTextureFormat::DEPTH24STENCIL8 || format == FramebufferTextureFormat::DEPTH32F;
}

// Colour formats take the colour indices in list order; the last depth format is the depth attachment.
struct FramebufferSpecification
{
	uint32_t Width = 0;
	uint32_t Height = 0;
	std::vector<FramebufferTextureFormat> Attachments;
	uint32_t Samples = 1;
	uint32_t Reserved = 0;
};

class Framebuffer : public Asset
{
public:
	static constexpr uint32_t MaxColorAttachments = 4;

	virtual void Bind() = 0;
	virtual void Unbind() = 0;
	virtual void Resize(uint32_t width, uint32_t height) = 0;
	// Origin at the bottom-left pixel, y up.
	virtual int ReadPixel(uint32_t attachmentIndex, int x, int y) = 0;
	virtual glm::vec4 ReadPixelFloat(uint32_t attachmentIndex, int x, int y) = 0;
	// Width x Height x 4 bytes of RGBA8; false (out unchanged) for a bad index or an empty framebuffer.
	virtual bool ReadColorAttachment(uint32_t attachmentIndex, std::vector<uint8_t>& out) = 0;
	virtual void ClearAttachment(uint32_t attachmentIndex, int value) = 0;
	virtual uint64_t GetColorAttachmentRendererID(uint32_t index) const = 0;
	virtual const FramebufferSpecification& GetSpecification() const = 0;

	static Ref<Framebuffer> Create(const FramebufferSpecification& specification);
};

}
