/*
 * Turns a pipeline specification into GL state. The constructor records the vertex layout once in
 * a vertex array, and Bind then applies the shader, that vertex array, depth, culling, blending
 * and line state on every call. GL keeps state between binds, so whatever a branch here doesn't
 * set carries over from the previous pipeline. The two ApplyBlend overloads share GetBlendFactors,
 * one for all draw buffers and one for a single buffer.
 */
#include "Devices/OpenGL/GLPipeline.h"
#include "Devices/OpenGL/GLFramebuffer.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace Zelvane {

namespace {
	GLenum DepthFunction(DepthCompareOp op)
	{
		switch (op)
		{
			case DepthCompareOp::Never: return GL_NEVER;
			case DepthCompareOp::Less: return GL_LESS;
			case DepthCompareOp::Equal: return GL_EQUAL;
			case DepthCompareOp::LessOrEqual: return GL_LEQUAL;
			case DepthCompareOp::Greater: return GL_GREATER;
			case DepthCompareOp::NotEqual: return GL_NOTEQUAL;
			case DepthCompareOp::GreaterOrEqual: return GL_GEQUAL;
			case DepthCompareOp::Always: return GL_ALWAYS;
		}
		// Reached only by a value outside the enumerators above.
		return GL_LESS;
	}

	struct BlendFactors
	{
		GLenum Source;
		GLenum Destination;
	};

	// Returns false and leaves the factors alone for a mode without an entry. None also lands
	// there, but ApplyBlend handles it before calling.
	bool GetBlendFactors(BlendMode mode, BlendFactors& factors)
	{
		switch (mode)
		{
			case BlendMode::Alpha: factors = { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA }; return true;
			case BlendMode::AdditiveAlpha: factors = { GL_SRC_ALPHA, GL_ONE }; return true;
			case BlendMode::Additive: factors = { GL_ONE, GL_ONE }; return true;
			case BlendMode::ZeroOneMinusSrcColor: factors = { GL_ZERO, GL_ONE_MINUS_SRC_COLOR }; return true;
			default: return false;
		}
	}

	// Sets every draw buffer at once. A mode that GetBlendFactors doesn't know changes nothing, so
	// the blending already in force stays.
	void ApplyBlend(BlendMode mode)
	{
		BlendFactors factors{};
		if (mode == BlendMode::None)
		{
			glDisable(GL_BLEND);
		}
		else if (GetBlendFactors(mode, factors))
		{
			glEnable(GL_BLEND);
			glBlendEquation(GL_FUNC_ADD);
			glBlendFunc(factors.Source, factors.Destination);
		}
	}

	void ApplyBlend(GLuint drawBuffer, BlendMode mode)
	{
		BlendFactors factors{};
		if (mode == BlendMode::None)
		{
			glDisablei(GL_BLEND, drawBuffer);
		}
		else if (GetBlendFactors(mode, factors))
		{
			glEnablei(GL_BLEND, drawBuffer);
			glBlendEquationi(drawBuffer, GL_FUNC_ADD);
			glBlendFunci(drawBuffer, factors.Source, factors.Destination);
		}
	}
}

GLPipeline::GLPipeline(const PipelineSpecification& specification)
	: m_Specification(specification)
{
	glCreateVertexArrays(1, &m_VertexArray);
	DescribeLayout();
}

GLPipeline::~GLPipeline()
{
	glDeleteVertexArrays(1, &m_VertexArray);
}

// Matrix and unknown attributes take no location, so the count k runs over accepted ones only.
void GLPipeline::DescribeLayout()
{
	// For a Float3, a matrix and a Float2 in that order, the locations are 0, none and 1; the
	// shader's inputs have to be numbered the same way.
	GLuint k = 0;
	for (const auto& attribute : m_Specification.Layout.Attributes)
	{
		const auto count = static_cast<GLint>(VertexAttributeComponentCount(attribute.Type));
		switch (attribute.Type)
		{
			case VertexAttributeType::Float:
			case VertexAttributeType::Float2:
			case VertexAttributeType::Float3:
			case VertexAttributeType::Float4:
				glEnableVertexArrayAttrib(m_VertexArray, k);
				glVertexArrayAttribFormat(m_VertexArray, k, count, GL_FLOAT, attribute.Normalized ? GL_TRUE : GL_FALSE, attribute.Offset);
				break;
			case VertexAttributeType::Int:
			case VertexAttributeType::Int2:
			case VertexAttributeType::Int3:
			case VertexAttributeType::Int4:
				glEnableVertexArrayAttrib(m_VertexArray, k);
				glVertexArrayAttribIFormat(m_VertexArray, k, count, GL_INT, attribute.Offset);
				break;
			case VertexAttributeType::Bool:
				// A bool is one byte; GL has no bool vertex type, so it arrives as an unsigned integer.
				glEnableVertexArrayAttrib(m_VertexArray, k);
				glVertexArrayAttribIFormat(m_VertexArray, k, 1, GL_UNSIGNED_BYTE, attribute.Offset);
				break;
			default:
				// Continues the loop rather than leaving the switch, which skips both the binding
				// and the increment below.
				continue;
		}
		// All attributes read from buffer binding 0, so the layout describes one interleaved
		// vertex buffer and each offset counts from the start of a vertex.
		glVertexArrayAttribBinding(m_VertexArray, k, 0);
		k++;
	}
}

void GLPipeline::Bind()
{
	const auto& spec = m_Specification;
	// Without a shader the program already in use stays bound.
	if (spec.Shader)
		spec.Shader->Bind();
	glBindVertexArray(m_VertexArray);

	if (spec.DepthTest)
	{
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(DepthFunction(spec.DepthCompare));
	}
	else
	{
		glDisable(GL_DEPTH_TEST);
	}
	// Set whether or not the depth test is on. The mask also governs glClear, so after a pipeline
	// with depth writes off, a depth clear has no effect until the mask is turned on again.
	glDepthMask(spec.DepthWrite ? GL_TRUE : GL_FALSE);

	switch (spec.Cull)
	{
		case CullMode::None: glDisable(GL_CULL_FACE); break;
		case CullMode::Front: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
		case CullMode::Back: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
	}
	glFrontFace(spec.FrontFace == FrontFace::Clockwise ? GL_CW : GL_CCW);

	// An empty list means one mode for all attachments. Otherwise entry i goes to draw buffer i,
	// and buffers beyond the end of the list keep the blending they had.
	if (spec.AttachmentBlends.empty())
	{
		ApplyBlend(spec.Blend);
	}
	else
	{
		for (size_t i = 0; i < spec.AttachmentBlends.size(); i++)
			ApplyBlend(static_cast<GLuint>(i), spec.AttachmentBlends[i]);
	}

	// Width and smoothing matter only to line topologies, so other pipelines leave both as they
	// are.
	if (spec.Topology == PrimitiveTopology::Lines || spec.Topology == PrimitiveTopology::LineStrip)
	{
		glLineWidth(spec.LineWidth);
		// Smoothing scales every output's alpha by the line's coverage, which an integer attachment
		// cannot take: the software driver crashes building such a shader. Other lines keep the
		// smoothing the renderer's start turns on.
		if (std::any_of(spec.ColorFormats.begin(), spec.ColorFormats.end(), IsIntegerFormat))
			glDisable(GL_LINE_SMOOTH);
		else
			glEnable(GL_LINE_SMOOTH);
	}
}

}
