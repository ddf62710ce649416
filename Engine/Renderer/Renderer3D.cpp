/*
 * Creates and holds the GPU objects for full-screen passes: a quad, the tonemap and bloom shaders
 * with their pipelines, the post-processing uniform buffer, a black texture and a command buffer.
 * Init fills one shared Renderer3DData, GetData hands it out by reference, and Shutdown replaces
 * it with a fresh one. The quad's buffer and the pipelines take their layout from the same
 * function, so they agree on the vertex format.
 */
#include "Renderer/Renderer3D.h"

#include "Renderer/Renderer3DData.h"

namespace Zelvane {

namespace {
	Renderer3DData s_Data;

	// MeshVertex as the static vertex layout lays it out.
	struct ScreenQuadVertex
	{
		glm::vec3 Position;
		glm::vec3 Normal;
		glm::vec3 Tangent;
		glm::vec2 TexCoord;
		glm::vec2 TexCoord1;
	};
	// Three vec3 and two vec2 make 3 * 12 + 2 * 8 = 52 bytes, which rules out padding; the
	// attribute list below must keep the same order and sizes.
	static_assert(sizeof(ScreenQuadVertex) == 52);

	VertexLayout StaticVertexLayout()
	{
		return {
			{ "a_Position", VertexAttributeType::Float3 },
			{ "a_Normal", VertexAttributeType::Float3 },
			{ "a_Tangent", VertexAttributeType::Float3 },
			{ "a_TexCoord", VertexAttributeType::Float2 },
			{ "a_TexCoord1", VertexAttributeType::Float2 },
		};
	}

	// A 1x1 texture filled with one colour, or null when creation fails.
	Ref<Texture2D> SolidTexture(uint32_t rgba)
	{
		TextureSpecification specification;
		TextureOptions options;
		options.KeepRows = true;
		options.GenerateMips = true;
		Ref<Texture2D> texture = Texture2D::Create(1, 1, specification, options);
		if (texture)
			texture->Fill(rgba);
		return texture;
	}

	// A full-screen pass: no depth, no culling.
	PipelineSpecification ScreenPass(const Ref<Shader>& shader, std::vector<FramebufferTextureFormat> formats, BlendMode blend, const char* name)
	{
		PipelineSpecification specification;
		specification.Shader = shader;
		specification.Layout = StaticVertexLayout();
		specification.DepthTest = false;
		specification.DepthWrite = false;
		specification.Cull = CullMode::None;
		// AttachmentBlends stays empty, so this one mode applies to every colour target of the
		// pass.
		specification.Blend = blend;
		specification.ColorFormats = std::move(formats);
		specification.DebugName = name;
		return specification;
	}

	void CreateFullscreenQuad()
	{
		// Texture coordinates follow (position + 1) / 2, so x = -1 gives u = 0 and x = 1 gives u =
		// 1. Normal, tangent and second coordinate are zero and only fill out the layout.
		const ScreenQuadVertex vertices[4] = {
			{ { -1.0f, -1.0f, 0.0f }, {}, {}, { 0.0f, 0.0f }, {} },
			{ { 1.0f, -1.0f, 0.0f }, {}, {}, { 1.0f, 0.0f }, {} },
			{ { 1.0f, 1.0f, 0.0f }, {}, {}, { 1.0f, 1.0f }, {} },
			{ { -1.0f, 1.0f, 0.0f }, {}, {}, { 0.0f, 1.0f }, {} },
		};
		s_Data.FullscreenQuadVertexBuffer = VertexBuffer::Create(vertices, sizeof(vertices));
		if (s_Data.FullscreenQuadVertexBuffer)
			s_Data.FullscreenQuadVertexBuffer->SetLayout(StaticVertexLayout());
		const uint32_t indices[6] = { 0, 1, 2, 2, 3, 0 };
		s_Data.FullscreenQuadIndexBuffer = IndexBuffer::Create(indices, 6);
	}

	void CreatePostProcessing()
	{
		using enum FramebufferTextureFormat;
		// The shader must exist before the pipeline, because ScreenPass copies the reference into
		// the specification and a later assignment would not reach it.
		s_Data.TonemapShader = Shader::Create("Assets/Shaders/Tonemap.glsl");
		s_Data.TonemapPipeline = Pipeline::Create(ScreenPass(s_Data.TonemapShader, { RGBA16F, RED_INTEGER }, BlendMode::None, "Tonemap"));
		s_Data.PostProcessUniformBuffer = UniformBuffer::Create(sizeof(PostProcessData), 0);
		// Uploads the block's initial values, so the buffer has defined contents before any setter
		// runs.
		if (s_Data.PostProcessUniformBuffer)
			s_Data.PostProcessUniformBuffer->SetData(&s_Data.PostProcess, sizeof(PostProcessData));
	}

	void CreateBloom()
	{
		using enum FramebufferTextureFormat;
		s_Data.BloomPrefilterShader = Shader::Create("Assets/Shaders/Bloom_Prefilter.glsl");
		s_Data.BloomDownsampleShader = Shader::Create("Assets/Shaders/Bloom_Downsample.glsl");
		s_Data.BloomUpsampleShader = Shader::Create("Assets/Shaders/Bloom_Upsample.glsl");
		s_Data.BloomPrefilterPipeline = Pipeline::Create(ScreenPass(s_Data.BloomPrefilterShader, { RGBA16F }, BlendMode::None, "BloomPrefilter"));
		s_Data.BloomDownsamplePipeline = Pipeline::Create(ScreenPass(s_Data.BloomDownsampleShader, { RGBA16F }, BlendMode::None, "BloomDownsample"));
		// Additive blending sums the output with what the target already holds: 0.25 drawn over
		// 0.5 gives 0.75. The other two bloom passes overwrite their target.
		s_Data.BloomUpsamplePipeline = Pipeline::Create(ScreenPass(s_Data.BloomUpsampleShader, { RGBA16F }, BlendMode::Additive, "BloomUpsample"));
	}
}

Renderer3DData& Renderer3D::GetData() { return s_Data; }

void Renderer3D::Init()
{
	s_Data.BlackTexture = SolidTexture(0x00000000);
	s_Data.MainCommandBuffer = CommandBuffer::Create();
	CreateFullscreenQuad();
	CreatePostProcessing();
	CreateBloom();
}

void Renderer3D::Shutdown()
{
	// Assigning a fresh value drops the references held here and resets plain settings together;
	// an object that someone else still references lives on.
	s_Data = Renderer3DData();
}

}
