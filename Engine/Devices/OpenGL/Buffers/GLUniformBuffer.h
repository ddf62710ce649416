#pragma once

#include "Renderer/Buffer.h"

namespace Zelvane {

// Attached to its binding point at creation; binding numbers are used unchanged.
class GLUniformBuffer : public UniformBuffer
{
public:
	GLUniformBuffer(uint32_t size, uint32_t binding);
	~GLUniformBuffer() override;

	void SetData(const void* data, uint32_t size, uint32_t offset = 0) override;

	uint32_t GetRendererID() const { return m_RendererID; }

private:
	uint32_t m_RendererID = 0;
};

}
