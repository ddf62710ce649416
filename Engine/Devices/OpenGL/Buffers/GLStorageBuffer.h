#pragma once

#include "Renderer/Buffer.h"

namespace Zelvane {

// Attached to its binding point at creation. Any OpenGL buffer can hold indirect arguments.
class GLStorageBuffer : public StorageBuffer
{
public:
	GLStorageBuffer(uint32_t size, uint32_t binding, bool indirectArguments);
	~GLStorageBuffer() override;

	void SetData(const void* data, uint32_t size, uint32_t offset = 0) override;
	void GetData(void* out, uint32_t size, uint32_t offset = 0) override;
	uint32_t GetSize() const override { return m_Size; }

	uint32_t GetRendererID() const { return m_RendererID; }

private:
	uint32_t m_RendererID = 0;
	uint32_t m_Size = 0;
	uint32_t m_Binding = 0;
};

}
