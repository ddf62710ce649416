/*
 * Keeps a uniform block in one OpenGL buffer whose storage is never reallocated, so partial writes
 * by offset leave the other bytes and the binding point as they were.
 */
#include "Devices/OpenGL/Buffers/GLUniformBuffer.h"
#include "Core/Profiling.h"

#include <epoxy/gl.h>

namespace Zelvane {

GLUniformBuffer::GLUniformBuffer(uint32_t size, uint32_t binding)
{
	glCreateBuffers(1, &m_RendererID);
	glNamedBufferData(m_RendererID, size, nullptr, GL_DYNAMIC_COPY);
	glBindBufferBase(GL_UNIFORM_BUFFER, binding, m_RendererID);
}

GLUniformBuffer::~GLUniformBuffer()
{
	glDeleteBuffers(1, &m_RendererID);
}

void GLUniformBuffer::SetData(const void* data, uint32_t size, uint32_t offset)
{
	ZV_PROFILE_FUNC();
	glNamedBufferSubData(m_RendererID, offset, size, data);
}

}
