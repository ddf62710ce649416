#include "Devices/OpenGL/Buffers/GLVertexBuffer.h"
#include "Core/Profiling.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace Zelvane {

namespace {
	// The first storage of a buffer made without data, unless its size is smaller.
	constexpr uint32_t FirstStorageBytes = 64 * 1024;
}

GLVertexBuffer::GLVertexBuffer(uint32_t size) : m_Size(size)
{
	// No storage yet: the driver fills what it allocates, so it grows with the uploads instead.
	glCreateBuffers(1, &m_RendererID);
}

GLVertexBuffer::GLVertexBuffer(const void* data, uint32_t size) : m_Size(size), m_StorageSize(size)
{
	glCreateBuffers(1, &m_RendererID);
	glBindBuffer(GL_ARRAY_BUFFER, m_RendererID);
	glBufferData(GL_ARRAY_BUFFER, size, data, GL_DYNAMIC_DRAW);
}

GLVertexBuffer::~GLVertexBuffer()
{
	glDeleteBuffers(1, &m_RendererID);
}

void GLVertexBuffer::Bind() const
{
	glBindBuffer(GL_ARRAY_BUFFER, m_RendererID);
}

void GLVertexBuffer::Unbind() const
{
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GLVertexBuffer::SetData(const void* data, uint32_t size)
{
	ZV_PROFILE_FUNC();
	glBindBuffer(GL_ARRAY_BUFFER, m_RendererID);
	if (size > m_StorageSize)
	{
		// Doubling up to the size asked at creation; an upload beyond it gets its own size.
		const uint64_t doubled = std::max<uint64_t>(2 * uint64_t(m_StorageSize), FirstStorageBytes);
		m_StorageSize = std::max(size, uint32_t(std::min<uint64_t>(doubled, m_Size)));
		glBufferData(GL_ARRAY_BUFFER, m_StorageSize, nullptr, GL_DYNAMIC_DRAW);
	}
	glBufferSubData(GL_ARRAY_BUFFER, 0, size, data);
}

}
