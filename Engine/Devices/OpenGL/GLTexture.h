/*
 * Declares the OpenGL 2D and cube textures behind the renderer's texture interfaces. A GLTexture2D
 * either owns its GL image or is a view that looks the image up in a framebuffer, and
 * m_IsAttachmentView decides between the two on binding, writing and deletion. A GLTextureCube
 * always owns its image and receives its contents by copies from framebuffers.
 */
#pragma once

#include "Renderer/Texture.h"

#include <string>

namespace Zelvane {

// Wrap mode of textures made from a file or a size; their own Wrap is not consulted.
extern TextureWrap DefaultTextureWrap;

class GLTexture2D : public Texture2D
{
public:
	// A view of a framebuffer's colour attachment; owns no image.
	GLTexture2D(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex);
	// The format in specification is replaced by one derived from the image's bit depth.
	GLTexture2D(const std::string& name, const std::string& path, const DecodedImage& image, const TextureSpecification& specification,
		const TextureOptions& options);
	// Always clamps to the edge and filters linearly, whatever the specification says.
	GLTexture2D(uint32_t width, uint32_t height, const float* data, const TextureSpecification& specification);
	// Leaves the contents undefined until SetData or Fill.
	GLTexture2D(uint32_t width, uint32_t height, const TextureSpecification& specification, const TextureOptions& options);
	~GLTexture2D() override;

	void Bind(uint32_t unit = 0) const override;
	void Unbind(uint32_t unit = 0) const override;
	const std::string& GetName() const override { return m_Name; }
	const std::string& GetPath() const override { return m_Path; }
	uint64_t GetRendererID() const override;
	// Equal means the same GL image, so two views of one attachment compare equal.
	bool operator==(const Texture2D& other) const override { return GetRendererID() == other.GetRendererID(); }
	void SetData(const void* data, uint32_t size) override;
	void Fill(uint32_t rgba) override;
	void SetData(const void* data) override;
	uint32_t GetWidth() const override { return m_Width; }
	uint32_t GetHeight() const override { return m_Height; }

	const TextureSpecification& GetSpecification() const { return m_Specification; }

private:
	void Upload(const uint8_t* pixels);

	std::string m_Name;
	std::string m_Path = "NULL";
	// In a view this is the attachment's name at construction; GetRendererID does not return it.
	uint32_t m_RendererID = 0;
	uint32_t m_Width = 0;
	uint32_t m_Height = 0;
	TextureSpecification m_Specification;
	TextureOptions m_Options;
	bool m_IsAttachmentView = false;
	// Set only in a view, together with the index below.
	Ref<Framebuffer> m_SourceFramebuffer;
	uint32_t m_AttachmentIndex = 0;
};

class GLTextureCube : public TextureCube
{
public:
	GLTextureCube(uint32_t size, FramebufferTextureFormat format, uint32_t mipLevels);
	~GLTextureCube() override;

	void CopyFaceFromFramebuffer(const Ref<Framebuffer>& framebuffer, uint32_t face, uint32_t mipLevel) override;
	uint32_t GetSize() const override { return m_Size; }
	uint32_t GetMipLevelCount() const override { return m_MipLevels; }

	uint32_t GetRendererID() const { return m_RendererID; }

private:
	uint32_t m_RendererID = 0;
	uint32_t m_Size = 0;
	// At least 1 after construction; CopyFaceFromFramebuffer checks its level against it.
	uint32_t m_MipLevels = 0;
};

}
