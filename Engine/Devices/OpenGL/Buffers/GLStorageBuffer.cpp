/*
 * Keeps shader storage in one OpenGL buffer, sized once and uninitialised until written by SetData
 * or a shader.
 */
#include "Devices/OpenGL/Buffers/GLStorageBuffer.h"

#include <epoxy/gl.h>

namespace Zelvane {

GLStorageBuffer::GLStorageBuffer(uint32_t size, uint32_t binding, bool indirectArguments)
	: m_Size(size), m_Binding(binding)
{
	glCreateBuffers(1, &m_RendererID);
	glNamedBufferData(m_RendererID, size, nullptr, GL_DYNAMIC_DRAW);
	glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, m_RendererID);
}

GLStorageBuffer::~GLStorageBuffer()
{
	glDeleteBuffers(1, &m_RendererID);
}

void GLStorageBuffer::SetData(const void* data, uint32_t size, uint32_t offset)
{
	// The range must lie within the size given at creation; OpenGL rejects the whole write
	// otherwise.
	glNamedBufferSubData(m_RendererID, offset, size, data);
}

void GLStorageBuffer::GetData(void* out, uint32_t size, uint32_t offset)
{
	// Without the barrier the read could miss what shaders wrote.
	glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
	glGetNamedBufferSubData(m_RendererID, offset, size, out);
}

}
