#include "Devices/OpenGL/Buffers/GLVertexBuffer.h"
#include "Core/Profiling.h"

#include <epoxy/gl.h>

namespace Zelvane {

GLVertexBuffer::GLVertexBuffer(uint32_t size)
	: GLVertexBuffer(nullptr, size)
{
}

GLVertexBuffer::GLVertexBuffer(const void* data, uint32_t size)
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
	glBufferSubData(GL_ARRAY_BUFFER, 0, size, data);
}

}
