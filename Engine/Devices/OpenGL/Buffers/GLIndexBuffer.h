/*
 * Declares an index buffer of 32-bit indices whose count is fixed at construction and serves draws
 * that give no count.
 */
#pragma once

#include "Renderer/Buffer.h"

namespace Zelvane {

class GLIndexBuffer : public IndexBuffer
{
public:
	GLIndexBuffer(const uint32_t* indices, uint32_t count);
	~GLIndexBuffer() override;

	void Bind() const override;
	void Unbind() const override;
	uint32_t GetCount() const override { return m_Count; }

	uint32_t GetRendererID() const { return m_RendererID; }

private:
	uint32_t m_RendererID = 0;
	uint32_t m_Count = 0;
};

}
