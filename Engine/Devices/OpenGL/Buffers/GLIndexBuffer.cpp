#include "Devices/OpenGL/Buffers/GLIndexBuffer.h"

#include <epoxy/gl.h>

namespace Zelvane {

GLIndexBuffer::GLIndexBuffer(const uint32_t* indices, uint32_t count)
	: m_Count(count)
{
	// Filled through the array target: no vertex array needs to be bound for the upload.
	glGenBuffers(1, &m_RendererID);
	glBindBuffer(GL_ARRAY_BUFFER, m_RendererID);
	glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * sizeof(uint32_t), indices, GL_STATIC_DRAW);
}

GLIndexBuffer::~GLIndexBuffer()
{
	glDeleteBuffers(1, &m_RendererID);
}

void GLIndexBuffer::Bind() const
{
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_RendererID);
}

void GLIndexBuffer::Unbind() const
{
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}
