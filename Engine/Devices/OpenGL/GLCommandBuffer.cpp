/*
 * Turns command buffer calls into immediate OpenGL calls, so they take effect in the order they
 * are made. A render pass picks and clears the target. A pipeline has to be bound before its
 * vertex and index buffers, because those are attached to that pipeline's vertex array. Textures
 * go to units counted from 0 while bindings count from 1, hence the subtraction of one throughout.
 */
#include "Devices/OpenGL/GLCommandBuffer.h"
#include "Devices/OpenGL/Buffers/GLIndexBuffer.h"
#include "Devices/OpenGL/Buffers/GLStorageBuffer.h"
#include "Devices/OpenGL/Buffers/GLUniformBuffer.h"
#include "Devices/OpenGL/Buffers/GLVertexBuffer.h"
#include "Devices/OpenGL/GLFramebuffer.h"
#include "Devices/OpenGL/GLPipeline.h"
#include "Devices/OpenGL/GLTexture.h"

#include <epoxy/gl.h>

namespace Zelvane {

namespace {
	// Device objects all belong to the back end that was selected when they were made.
	template<typename GLType, typename Base>
	GLType* AsGL(const Ref<Base>& object)
	{
		// The cast is unchecked: an object from another back end would be used as the wrong class.
		return static_cast<GLType*>(object.Raw());
	}
}

GLCommandBuffer::~GLCommandBuffer()
{
	m_IndexBuffer = nullptr;
	m_VertexBuffer = nullptr;
	m_RenderPass = nullptr;
	m_ComputePipeline = nullptr;
	m_Pipeline = nullptr;
}

void GLCommandBuffer::BeginRenderPass(const Ref<RenderPass>& renderPass)
{
	m_RenderPass = renderPass;
	// A null pass leaves the current target bound and clears nothing.
	if (!m_RenderPass)
		return;
	const auto& specification = m_RenderPass->GetSpecification();
	// Binding a framebuffer also sets the viewport to its full size; the window target keeps the
	// viewport it finds.
	if (specification.TargetFramebuffer)
		specification.TargetFramebuffer->Bind();
	else
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
	ClearTarget(specification);
}

void GLCommandBuffer::ClearTarget(const RenderPassSpecification& specification)
{
	// Per-attachment colours win over the single clear colour. Entry i clears draw buffer i, so
	// two entries on a target with three colours leave the third unchanged.
	if (specification.ClearColorAttachments && !specification.AttachmentClearColors.empty())
	{
		for (size_t i = 0; i < specification.AttachmentClearColors.size(); i++)
			glClearBufferfv(GL_COLOR, static_cast<GLint>(i), &specification.AttachmentClearColors[i].x);
		if (specification.ClearDepthAttachment)
		{
			const float depth = 1.0f;
			// Depth clears obey the depth mask, so a pipeline that turned depth writes off would
			// otherwise suppress this one.
			glDepthMask(GL_TRUE);
			glClearBufferfv(GL_DEPTH, 0, &depth);
		}
		return;
	}

	const glm::vec4& color = specification.ClearColor;
	glClearColor(color.r, color.g, color.b, color.a);
	GLbitfield mask = 0;
	if (specification.ClearColorAttachments)
		mask |= GL_COLOR_BUFFER_BIT;
	// The depth value here is OpenGL's clear depth state, 1.0 by default, as in the branch above.
	if (specification.ClearDepthAttachment)
	{
		mask |= GL_DEPTH_BUFFER_BIT;
		glDepthMask(GL_TRUE);
	}
	if (mask)
		glClear(mask);
}

void GLCommandBuffer::EndRenderPass()
{
	// The scissor box limits clears as well, so one left enabled would confine the next pass's
	// clear.
	glDisable(GL_SCISSOR_TEST);
	if (m_RenderPass && m_RenderPass->GetSpecification().TargetFramebuffer)
		m_RenderPass->GetSpecification().TargetFramebuffer->Unbind();
	m_RenderPass = nullptr;
}

void GLCommandBuffer::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
	glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

void GLCommandBuffer::SetScissor(int x, int y, uint32_t width, uint32_t height)
{
	// Callers measure y from the top, OpenGL from the bottom. With a viewport 720 high, y = 10 and
	// height = 100 give 720 - 10 - 100 = 610. The height comes from the current viewport, so
	// SetViewport has to come first.
	GLint viewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, viewport);
	glEnable(GL_SCISSOR_TEST);
	glScissor(x, viewport[3] - y - static_cast<GLint>(height), static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

void GLCommandBuffer::ResetScissor()
{
	glDisable(GL_SCISSOR_TEST);
}

void GLCommandBuffer::BindPipeline(const Ref<Pipeline>& pipeline)
{
	m_Pipeline = pipeline;
	if (m_Pipeline)
		m_Pipeline->Bind();
}

void GLCommandBuffer::BindVertexBuffer(const Ref<VertexBuffer>& buffer)
{
	m_VertexBuffer = buffer;
	// Without a pipeline there is no vertex array to attach to, so the buffer is only remembered.
	// BindPipeline does not attach it later: bind the buffer again after a pipeline change.
	if (!buffer || !m_Pipeline)
		return;
	auto* pipeline = AsGL<GLPipeline>(m_Pipeline);
	glVertexArrayVertexBuffer(pipeline->GetVertexArray(), 0, AsGL<GLVertexBuffer>(buffer)->GetRendererID(), 0,
		static_cast<GLsizei>(pipeline->GetSpecification().Layout.Stride));
}

void GLCommandBuffer::BindIndexBuffer(const Ref<IndexBuffer>& buffer)
{
	m_IndexBuffer = buffer;
	// Kept even when no pipeline is bound; the indexed draws fall back to it when their count is
	// 0.
	m_IndexCount = buffer ? buffer->GetCount() : 0;
	if (!buffer || !m_Pipeline)
		return;
	glVertexArrayElementBuffer(AsGL<GLPipeline>(m_Pipeline)->GetVertexArray(), AsGL<GLIndexBuffer>(buffer)->GetRendererID());
}

void GLCommandBuffer::BindUniformBuffer(const Ref<UniformBuffer>& buffer, uint32_t binding)
{
	if (buffer)
		glBindBufferBase(GL_UNIFORM_BUFFER, binding, AsGL<GLUniformBuffer>(buffer)->GetRendererID());
}

void GLCommandBuffer::BindTexture(const Ref<Texture2D>& texture, uint32_t binding, uint32_t arrayIndex)
{
	// Array elements occupy consecutive units: binding 3 with arrayIndex 2 lands on unit 4. A null
	// texture leaves the unit as it was.
	if (texture)
		texture->Bind(binding + arrayIndex - 1);
}

void GLCommandBuffer::BindFramebufferDepth(const Ref<Framebuffer>& framebuffer, uint32_t binding, uint32_t arrayIndex)
{
	if (framebuffer)
		glBindTextureUnit(binding + arrayIndex - 1, AsGL<GLFramebuffer>(framebuffer)->GetDepthAttachmentRendererID());
}

void GLCommandBuffer::BindTextureCube(const Ref<TextureCube>& cube, uint32_t binding, uint32_t arrayIndex)
{
	if (cube)
		glBindTextureUnit(binding + arrayIndex - 1, AsGL<GLTextureCube>(cube)->GetRendererID());
}

void GLCommandBuffer::BindFramebufferColor(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex, uint32_t binding)
{
	// An index past the colour attachments gives ID 0, which unbinds the unit.
	if (framebuffer)
		glBindTextureUnit(binding - 1, static_cast<uint32_t>(framebuffer->GetColorAttachmentRendererID(attachmentIndex)));
}

uint32_t GLCommandBuffer::DrawMode() const
{
	if (!m_Pipeline)
		return GL_TRIANGLES;
	switch (m_Pipeline->GetSpecification().Topology)
	{
		case PrimitiveTopology::Lines: return GL_LINES;
		case PrimitiveTopology::Points: return GL_POINTS;
		case PrimitiveTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
		case PrimitiveTopology::LineStrip: return GL_LINE_STRIP;
		default: return GL_TRIANGLES;
	}
}

void GLCommandBuffer::DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int vertexOffset)
{
	// A count of 0 means the whole bound index buffer. OpenGL wants the start in bytes, so
	// firstIndex 6 becomes 24.
	const uint32_t count = indexCount ? indexCount : m_IndexCount;
	glDrawElementsBaseVertex(DrawMode(), static_cast<GLsizei>(count), GL_UNSIGNED_INT,
		reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndex) * sizeof(uint32_t)), vertexOffset);
}

void GLCommandBuffer::DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int vertexOffset)
{
	const uint32_t count = indexCount ? indexCount : m_IndexCount;
	glDrawElementsInstancedBaseVertex(DrawMode(), static_cast<GLsizei>(count), GL_UNSIGNED_INT,
		reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndex) * sizeof(uint32_t)),
		static_cast<GLsizei>(instanceCount), vertexOffset);
}

void GLCommandBuffer::DrawIndexedIndirect(const Ref<StorageBuffer>& args, uint32_t offset, uint32_t drawCount, uint32_t stride)
{
	if (!args)
		return;
	// With a buffer on this target, the pointer argument is read as a byte offset into it. The
	// argument records supply the index counts, so m_IndexCount plays no part.
	glBindBuffer(GL_DRAW_INDIRECT_BUFFER, AsGL<GLStorageBuffer>(args)->GetRendererID());
	glMultiDrawElementsIndirect(DrawMode(), GL_UNSIGNED_INT, reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)),
		static_cast<GLsizei>(drawCount), static_cast<GLsizei>(stride));
	glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

void GLCommandBuffer::DrawLines(uint32_t vertexCount)
{
	// Always draws separate lines, whatever topology the pipeline has; Draw likewise always uses
	// triangles.
	glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertexCount));
}

void GLCommandBuffer::Draw(uint32_t vertexCount)
{
	glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertexCount));
}

void GLCommandBuffer::BindComputePipeline(const Ref<ComputePipeline>& pipeline)
{
	m_ComputePipeline = pipeline;
	if (m_ComputePipeline && m_ComputePipeline->GetShader())
		m_ComputePipeline->GetShader()->Bind();
}

void GLCommandBuffer::BindStorageBuffer(const Ref<StorageBuffer>& buffer, uint32_t binding)
{
	if (buffer)
		glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, AsGL<GLStorageBuffer>(buffer)->GetRendererID());
}

void GLCommandBuffer::BindFramebufferDepthCompute(const Ref<Framebuffer>& framebuffer, uint32_t binding)
{
	if (framebuffer)
		glBindTextureUnit(binding - 1, AsGL<GLFramebuffer>(framebuffer)->GetDepthAttachmentRendererID());
}

void GLCommandBuffer::BindTextureCubeCompute(const Ref<TextureCube>& cube, uint32_t binding)
{
	// OpenGL has one set of texture units for drawing and compute, so this replaces what a draw
	// had bound at the same binding.
	if (cube)
		glBindTextureUnit(binding - 1, AsGL<GLTextureCube>(cube)->GetRendererID());
}

void GLCommandBuffer::Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
{
	glDispatchCompute(groupsX, groupsY, groupsZ);
}

void GLCommandBuffer::ComputeBarrier()
{
	// Makes shader writes visible to three later uses: storage reads in shaders, buffer uploads
	// and read-backs, and indirect draw arguments. Other uses, such as vertex fetch, would need
	// their own bit.
	glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT | GL_COMMAND_BARRIER_BIT);
}

}
