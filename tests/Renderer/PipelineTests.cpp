/*
 * Creates pipelines from specifications and reads the result back from OpenGL: the vertex array
 * for the layout, and the global depth, cull, blend and line state after Bind. That state belongs
 * to the shared context and outlives the pipeline that set it, so teardown puts back what the next
 * test may rely on. Several tests first set a different value by hand, so that a match can only
 * come from Bind.
 */
#include "GLTestSupport.h"

#include "Devices/OpenGL/GLPipeline.h"
#include "Renderer/Pipeline.h"

#include <epoxy/gl.h>

namespace Zelvane::Testing {

namespace {
	class PipelineTest : public GLTest
	{
	protected:
		void TearDown() override
		{
			glBindVertexArray(0);
			glUseProgram(0);
			glDisable(GL_CULL_FACE);
			glDisablei(GL_BLEND, 1);
			glEnable(GL_BLEND);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
			glDepthMask(GL_TRUE);
			GLTest::TearDown();
		}

		// Reads the vertex array by name, without binding it. A query that raises an error leaves
		// the value untouched, so -1 shows up as a mismatch.
		static GLint Attribute(const Ref<Pipeline>& pipeline, GLuint index, GLenum name)
		{
			GLint value = -1;
			glGetVertexArrayIndexediv(pipeline.As<GLPipeline>()->GetVertexArray(), index, name, &value);
			return value;
		}

		static GLint Integer(GLenum name)
		{
			GLint value = -1;
			glGetIntegerv(name, &value);
			return value;
		}
	};

	using T = VertexAttributeType;
}

TEST_F(PipelineTest, VertexArrayDescribesTheLayout)
{
	PipelineSpecification specification;
	specification.Layout = { { "a_Position", T::Float3 }, { "a_Color", T::Float4, true }, { "a_TexCoord", T::Float2 },
		{ "a_TexIndex", T::Float }, { "a_Tiling", T::Float }, { "a_EntityID", T::Int } };
	auto pipeline = Pipeline::Create(specification);
	// Each offset is the sum of the sizes before it: 12 for the position, + 16 for the colour is
	// 28, + 8 is 36, + 4 is 40, + 4 is 44.
	const GLint offsets[] = { 0, 12, 28, 36, 40, 44 };
	const GLint sizes[] = { 3, 4, 2, 1, 1, 1 };
	for (GLuint i = 0; i < 6; i++)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(Attribute(pipeline, i, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
		EXPECT_EQ(Attribute(pipeline, i, GL_VERTEX_ATTRIB_RELATIVE_OFFSET), offsets[i]);
		EXPECT_EQ(Attribute(pipeline, i, GL_VERTEX_ATTRIB_ARRAY_SIZE), sizes[i]);
		// Only the entity ID must be an integer attribute. Passed through the float path, its
		// value would not reach an int shader input intact.
		EXPECT_EQ(Attribute(pipeline, i, GL_VERTEX_ATTRIB_ARRAY_INTEGER), i == 5 ? 1 : 0);
	}
	EXPECT_EQ(Attribute(pipeline, 1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), 1);
	EXPECT_EQ(Attribute(pipeline, 5, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_INT);
}

// Matrices take no location; a bool arrives as one unsigned byte (GL has no bool vertex type).
TEST_F(PipelineTest, MatricesAreSkippedAndBoolsAreBytes)
{
	PipelineSpecification specification;
	// The matrix uses no location but still takes its 64 bytes: a_TexCoord gets location 1 at 12 +
	// 64 = 76, and a_Flag location 2 at 76 + 8 = 84. Location 3 therefore stays disabled.
	specification.Layout = { { "a_Position", T::Float3 }, { "a_Model", T::Mat4 }, { "a_TexCoord", T::Float2 }, { "a_Flag", T::Bool } };
	auto pipeline = Pipeline::Create(specification);
	EXPECT_EQ(Attribute(pipeline, 1, GL_VERTEX_ATTRIB_ARRAY_SIZE), 2);
	EXPECT_EQ(Attribute(pipeline, 1, GL_VERTEX_ATTRIB_RELATIVE_OFFSET), 76);
	EXPECT_EQ(Attribute(pipeline, 2, GL_VERTEX_ATTRIB_ARRAY_INTEGER), 1);
	EXPECT_EQ(Attribute(pipeline, 2, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_UNSIGNED_BYTE);
	EXPECT_EQ(Attribute(pipeline, 2, GL_VERTEX_ATTRIB_RELATIVE_OFFSET), 84);
	EXPECT_EQ(Attribute(pipeline, 3, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
}

TEST_F(PipelineTest, BindAppliesDepthCullAndBlendState)
{
	PipelineSpecification specification;
	specification.Shader = Ref<Shader>(new TestShader());
	// The depth, cull and blend choices here differ from OpenGL's defaults (GL_LESS, writes on,
	// GL_BACK, GL_CCW, GL_ONE and GL_ZERO), so an untouched default would fail the checks.
	specification.DepthCompare = DepthCompareOp::LessOrEqual;
	specification.DepthWrite = false;
	specification.Cull = CullMode::Front;
	specification.FrontFace = FrontFace::Clockwise;
	specification.Blend = BlendMode::ZeroOneMinusSrcColor;
	auto pipeline = Pipeline::Create(specification);
	pipeline->Bind();

	EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), GLint(specification.Shader.As<TestShader>()->GetProgram()));
	EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING), GLint(pipeline.As<GLPipeline>()->GetVertexArray()));
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
	EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_FALSE);
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_FRONT);
	EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CW);
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_ZERO);
	EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_COLOR);
	EXPECT_EQ(Integer(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);

	// The cast value 42 stands for an operation the mapping does not know, which has to fall back
	// to GL_LESS.
	const std::pair<DepthCompareOp, GLint> compares[] = { { DepthCompareOp::Never, GL_NEVER }, { DepthCompareOp::Greater, GL_GREATER },
		{ DepthCompareOp::Always, GL_ALWAYS }, { static_cast<DepthCompareOp>(42), GL_LESS } };
	for (const auto& [op, expected] : compares)
	{
		specification.DepthCompare = op;
		specification.DepthTest = true;
		specification.Cull = CullMode::None;
		specification.Blend = BlendMode::None;
		Pipeline::Create(specification)->Bind();
		EXPECT_EQ(Integer(GL_DEPTH_FUNC), expected);
	}
	// The first pipeline switched both on, so None has to disable them actively; leaving them
	// alone would fail here.
	EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));

	specification.DepthTest = false;
	specification.Topology = PrimitiveTopology::LineStrip;
	specification.LineWidth = 1.0f;
	// Set to 3 beforehand, so that reading back 1 shows that binding a line topology writes its
	// width.
	glLineWidth(3.0f);
	Pipeline::Create(specification)->Bind();
	EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
	float lineWidth = 0;
	glGetFloatv(GL_LINE_WIDTH, &lineWidth);
	EXPECT_FLOAT_EQ(lineWidth, 1.0f);
}

TEST_F(PipelineTest, AttachmentBlendsSetEachDrawBuffer)
{
	// Gives all draw buffers the same known factors, so those read below for buffer 0 must come
	// from the pipeline.
	glBlendFunc(GL_ONE, GL_ZERO);
	PipelineSpecification specification;
	// Entry i governs draw buffer i: 0 blends by alpha, 1 does not blend and 2 adds.
	specification.AttachmentBlends = { BlendMode::Alpha, BlendMode::None, BlendMode::Additive };
	Pipeline::Create(specification)->Bind();
	EXPECT_TRUE(glIsEnabledi(GL_BLEND, 0));
	EXPECT_FALSE(glIsEnabledi(GL_BLEND, 1));
	EXPECT_TRUE(glIsEnabledi(GL_BLEND, 2));
	GLint source = 0, destination = 0;
	glGetIntegeri_v(GL_BLEND_SRC_RGB, 0, &source);
	glGetIntegeri_v(GL_BLEND_DST_RGB, 0, &destination);
	EXPECT_EQ(source, GL_SRC_ALPHA);
	EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
	glGetIntegeri_v(GL_BLEND_SRC_RGB, 2, &source);
	glGetIntegeri_v(GL_BLEND_DST_RGB, 2, &destination);
	EXPECT_EQ(source, GL_ONE);
	EXPECT_EQ(destination, GL_ONE);
	glDisablei(GL_BLEND, 2);
}

}
