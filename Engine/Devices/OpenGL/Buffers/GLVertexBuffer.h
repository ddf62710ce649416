#pragma once

#include "Renderer/Buffer.h"

namespace Zelvane {

class GLVertexBuffer : public VertexBuffer
{
public:
	explicit GLVertexBuffer(uint32_t size);
	GLVertexBuffer(const void* data, uint32_t size);
	~GLVertexBuffer() override;

	void Bind() const override;
	void Unbind() const override;
	// Overwrites from the start; OpenGL draws run at once, so no per-frame copies are needed.
	void SetData(const void* data, uint32_t size) override;
	const VertexLayout& GetLayout() const override { return m_Layout; }
	void SetLayout(const VertexLayout& layout) override { m_Layout = layout; }

	uint32_t GetRendererID() const { return m_RendererID; }

private:
	uint32_t m_RendererID = 0;
	uint32_t m_Size = 0;        // asked at creation
	uint32_t m_StorageSize = 0; // allocated so far
	VertexLayout m_Layout;
};

}
