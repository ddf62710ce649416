/*
 * Batches 2D drawing: the Draw functions append vertices to CPU arrays, and Flush uploads each
 * filled array and draws it with one call. Init must run first and Shutdown last; in between,
 * BeginScene uploads the camera and empties the batch, and EndScene draws what is left. A batch
 * also ends early, through NextBatch, when an array or the texture slots are full or when the
 * blend mode or clip rectangle changes. All functions share s_Data, so one scene is built at a
 * time.
 */
#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/Renderer2DData.h"

#include "Content/Material.h"
#include "Core/Allocator.h"
#include "Core/Log.h"
#include "Core/Profiling.h"
#include "Files/VFS.h"
#include "Renderer2D/SpriteComponent.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererCapabilities.h"
#include "Renderer/ShaderBindings.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace Zelvane {

namespace {
	Renderer2DData s_Data;

	// The GPU buffers have the capacity of the CPU arrays made in Init, so a full batch fits in
	// one upload.
	constexpr uint32_t QuadBytes = Renderer2D::MaxVertices * sizeof(QuadVertex);
	constexpr uint32_t CircleBytes = Renderer2D::MaxVertices * sizeof(CircleVertex);
	constexpr uint32_t LineBytes = Renderer2D::MaxVertices * sizeof(LineVertex);
	constexpr uint32_t TextBytes = Renderer2D::MaxVertices * sizeof(TextVertex);
	// A batch uses texture slots 0..30; binding 32 is the white texture.
	constexpr uint32_t LastTextureSlot = 30;
	constexpr uint32_t WhiteTextureBinding = 32;
	constexpr const char* DefaultFontPath = "Assets/Fonts/DejaVu/DejaVuSans.ttf";

	// The font is read at first use, perhaps from another working folder: a copy on disk that a read
	// now would take is named absolutely, a packed one keeps its pack name.
	std::string ResolveDefaultFontPath()
	{
		const VFS& vfs = VFS::Get();
		// The disk copy counts if the lookup order prefers the disk or if no pack holds the file.
		// With a pack copy and pack-first order, the relative name is kept.
		const bool fromDisk = vfs.DiskExists(DefaultFontPath) && (vfs.LookupOrder == VfsLookupOrder::DiskFirst || !vfs.IsInPack(DefaultFontPath));
		std::error_code error;
		const std::filesystem::path absolute = std::filesystem::absolute(DefaultFontPath, error);
		return fromDisk && !error ? absolute.generic_string() : std::string(DefaultFontPath);
	}

	// Same corner order as QuadVertexPositions: lower left, lower right, upper right, upper left.
	constexpr glm::vec2 DefaultTexCoords[4] = { { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f } };

	// The vertex array is uploaded as raw bytes, so order and types here must match the fields of
	// QuadVertex. The sizes add up to 12 + 16 + 8 + 4 + 4 + 4 + 4 = 52 bytes.
	const VertexLayout& QuadLayout()
	{
		static const VertexLayout layout = {
			{ "a_Position", VertexAttributeType::Float3 }, { "a_Color", VertexAttributeType::Float4 },
			{ "a_TexCoord", VertexAttributeType::Float2 }, { "a_TexIndex", VertexAttributeType::Float },
			{ "a_TilingFactor", VertexAttributeType::Float }, { "a_EntityID", VertexAttributeType::Int },
			{ "a_NormalIndex", VertexAttributeType::Float },
		};
		return layout;
	}

	// Must match CircleVertex in the same way: 12 + 12 + 16 + 4 + 4 + 4 = 52 bytes.
	const VertexLayout& CircleLayout()
	{
		static const VertexLayout layout = {
			{ "a_WorldPosition", VertexAttributeType::Float3 }, { "a_LocalPosition", VertexAttributeType::Float3 },
			{ "a_Color", VertexAttributeType::Float4 }, { "a_Thickness", VertexAttributeType::Float },
			{ "a_Fade", VertexAttributeType::Float }, { "a_EntityID", VertexAttributeType::Int },
		};
		return layout;
	}

	// Must match LineVertex: 12 + 16 + 4 = 32 bytes.
	const VertexLayout& LineLayout()
	{
		static const VertexLayout layout = {
			{ "a_Position", VertexAttributeType::Float3 }, { "a_Color", VertexAttributeType::Float4 },
			{ "a_EntityID", VertexAttributeType::Int },
		};
		return layout;
	}

	// Must match TextVertex: 12 + 16 + 8 + 4 + 4 = 44 bytes.
	const VertexLayout& TextLayout()
	{
		static const VertexLayout layout = {
			{ "a_Position", VertexAttributeType::Float3 }, { "a_Color", VertexAttributeType::Float4 },
			{ "a_TexCoord", VertexAttributeType::Float2 }, { "a_TexIndex", VertexAttributeType::Float },
			{ "a_EntityID", VertexAttributeType::Int },
		};
		return layout;
	}

	Ref<VertexBuffer> MakeVertexBuffer(uint32_t size, const VertexLayout& layout)
	{
		Ref<VertexBuffer> buffer = VertexBuffer::Create(size);
		// Create may give null; the null is passed on to the caller.
		if (buffer)
			buffer->SetLayout(layout);
		return buffer;
	}

	Ref<IndexBuffer> MakeQuadIndexBuffer()
	{
		std::unique_ptr<uint32_t[]> indices(new uint32_t[Renderer2D::MaxIndices]);
		// Two triangles per quad over four shared vertices: the second quad gets 4, 5, 6 and 6, 7,
		// 4. The indices can be fixed once because a batch is filled from the start without gaps.
		// MaxIndices has to be a multiple of six, or the last round would write past the array.
		for (uint32_t i = 0, vertex = 0; i < Renderer2D::MaxIndices; i += 6, vertex += 4)
		{
			indices[i + 0] = vertex + 0;
			indices[i + 1] = vertex + 1;
			indices[i + 2] = vertex + 2;
			indices[i + 3] = vertex + 2;
			indices[i + 4] = vertex + 3;
			indices[i + 5] = vertex + 0;
		}
		return IndexBuffer::Create(indices.get(), Renderer2D::MaxIndices);
	}

	// Builds a pipeline from the few settings that differ between the batch kinds; the rest is the
	// same for all of them. The optional keepSpecification receives the description, so that a
	// similar pipeline can be made from it later.
	Ref<Pipeline> MakePipeline(const char* name, const Ref<Shader>& shader, const VertexLayout& layout,
		PrimitiveTopology topology, bool depthTest, DepthCompareOp compare, BlendMode blend, float lineWidth,
		PipelineSpecification* keepSpecification = nullptr)
	{
		PipelineSpecification spec;
		spec.Shader = shader;
		spec.Layout = layout;
		spec.Topology = topology;
		spec.DepthTest = depthTest;
		// Depth is tested against what is already in the target but not written, so blended
		// primitives do not hide each other and the later one is drawn on top.
		spec.DepthWrite = false;
		spec.DepthCompare = compare;
		// A negative scale mirrors a quad and reverses its winding; with culling it would
		// disappear.
		spec.Cull = CullMode::None;
		spec.FrontFace = FrontFace::CounterClockwise;
		spec.Blend = blend;
		spec.LineWidth = lineWidth;
		// One floating-point colour target and one integer target; the framebuffer drawn into has
		// to have these formats.
		spec.ColorFormats = { FramebufferTextureFormat::RGBA16F, FramebufferTextureFormat::RED_INTEGER };
		spec.DepthOnly = false;
		spec.DepthFormat = FramebufferTextureFormat::DEPTH32F;
		spec.DebugName = name;
		if (keepSpecification)
			*keepSpecification = spec;
		return Pipeline::Create(spec);
	}

	// A quad shader's pipeline of one blend mode (alpha or additive), depth-tested or not; its name
	// takes "-Additive" and "-Depth" after the shader's.
	Ref<Pipeline> MakeQuadPipeline(const std::string& name, const Ref<Shader>& shader, bool additive, bool depth,
		PipelineSpecification* keepSpecification = nullptr)
	{
		const std::string full = name + (additive ? "-Additive" : "") + (depth ? "-Depth" : "");
		return MakePipeline(full.c_str(), shader, QuadLayout(), PrimitiveTopology::Triangles, depth,
			depth ? DepthCompareOp::LessOrEqual : DepthCompareOp::Less, additive ? BlendMode::AdditiveAlpha : BlendMode::Alpha, 1.0f,
			keepSpecification);
	}

	// A quad shader's four pipelines: plain, depth-tested, additive and additive depth-tested.
	void MakeQuadPipelines(const std::string& name, const Ref<Shader>& shader, Ref<Pipeline>& plain, Ref<Pipeline>& depth,
		Ref<Pipeline>& additive, Ref<Pipeline>& additiveDepth, PipelineSpecification* keepPlainSpecification = nullptr)
	{
		// Only the plain variant's specification is kept, and GetCustomPipeline uses it as its
		// template.
		plain = MakeQuadPipeline(name, shader, false, false, keepPlainSpecification);
		depth = MakeQuadPipeline(name, shader, false, true);
		additive = MakeQuadPipeline(name, shader, true, false);
		additiveDepth = MakeQuadPipeline(name, shader, true, true);
	}

	// Slot of texture among 1..TextureSlotIndex-1, or 0 when it is not in the batch. The same
	// object is found first without the (virtual) equality operation, which then decides the rest.
	uint32_t FindTextureSlot(const Texture2D& texture)
	{
		// Starts at 1 because slot 0 is the white texture, which leaves 0 free to mean "not
		// found".
		for (uint32_t i = 1; i < s_Data.TextureSlotIndex; i++)
		{
			if (s_Data.TextureSlots[i].Raw() == &texture)
				return i;
		}
		// Two different objects can compare equal, and then they share one slot. This pass comes
		// second so that the usual hit costs only pointer comparisons.
		for (uint32_t i = 1; i < s_Data.TextureSlotIndex; i++)
		{
			if (*s_Data.TextureSlots[i] == texture)
				return i;
		}
		return 0;
	}

	// Does not check for room: the caller makes sure that TextureSlotIndex is at most
	// LastTextureSlot. The slot holds a reference, which lasts until a later batch overwrites it
	// or Shutdown clears it.
	uint32_t AddTextureSlot(const Ref<Texture2D>& texture)
	{
		const uint32_t slot = s_Data.TextureSlotIndex++;
		s_Data.TextureSlots[slot] = texture;
		return slot;
	}

	// transform x corner for a corner in the quad's plane (z 0, w 1): the columns that multiply
	// 0 and 1 are left out, which is most of the work of a quad.
	glm::vec3 CornerPosition(const glm::mat4& transform, const glm::vec4& corner)
	{
		// With a scale of 2 and a translation of (5, 0, 0), the corner (-0.5, -0.5) lands at (-1 +
		// 5, -1, 0) = (4, -1, 0).
		return glm::vec3(transform[0]) * corner.x + glm::vec3(transform[1]) * corner.y + glm::vec3(transform[3]);
	}

	// Four corners of the unit quad; the caller counts the quad.
	void WriteQuad(const glm::mat4& transform, const glm::vec4& color, const glm::vec2* texCoords, float texIndex,
		float tilingFactor, int entityID, float normalIndex)
	{
		// Does not check for room either, so callers test QuadIndexCount first. The pointer moves
		// by four vertices and the count by six indices; Flush relies on the two staying in step.
		// A normalIndex of -1 stands for no normal map.
		QuadVertex* vertex = s_Data.QuadVertexBufferPtr;
		for (int i = 0; i < 4; i++, vertex++)
			*vertex = { CornerPosition(transform, s_Data.QuadVertexPositions[i]), color, texCoords[i], texIndex, tilingFactor, entityID, normalIndex };
		s_Data.QuadVertexBufferPtr = vertex;
		s_Data.QuadIndexCount += 6;
	}

	// Of a quad shader's four pipelines, the one of the current blend mode and depth test.
	Ref<Pipeline>& OfQuadMode(Ref<Pipeline>& plain, Ref<Pipeline>& depth, Ref<Pipeline>& additive, Ref<Pipeline>& additiveDepth)
	{
		// Both modes are read when the batch is drawn, not when a quad is added.
		if (s_Data.QuadBlendMode == 2)
			return s_Data.DepthTest ? additiveDepth : additive;
		return s_Data.DepthTest ? depth : plain;
	}

	// The unlit pipeline for a batch whose textures take no slot above slots, in the batch's blend
	// and depth mode; each is made at its first batch (a pipeline costs a CPU rasteriser's Vulkan
	// driver its shaders' compilation). Null where it cannot be made.
	const Ref<Pipeline>& QuadSlotPipeline(uint32_t slots)
	{
		// slots indexes the array directly, so the caller must have checked it against
		// QuadSlotVariantCount.
		Renderer2DData::QuadSlotVariant& variant = s_Data.QuadUnlitSlotVariants[slots];
		const bool additive = s_Data.QuadBlendMode == 2;
		const bool depth = s_Data.DepthTest;
		Ref<Pipeline>& pipeline = OfQuadMode(variant.Plain, variant.Depth, variant.Additive, variant.AdditiveDepth);
		// One bit per mode: plain 1, depth 2, additive 4, additive with depth 8.
		const uint8_t mode = uint8_t(1u << ((additive ? 2 : 0) + (depth ? 1 : 0)));
		// A mode that was attempted and is still null has failed. Returning the null here keeps
		// the renderer from repeating the attempt for every batch.
		if (pipeline || (variant.Attempted & mode))
			return pipeline;
		variant.Attempted |= mode;
		// The four modes of a variant share one shader, so it is loaded once, whichever mode comes
		// first. For slots 3 the file name ends in "_Slots3.glsl".
		if (!variant.Tried)
		{
			variant.Tried = true;
			variant.Shader = Shader::Create("Assets/Shaders/Renderer2D_Quad_Unlit_Slots" + std::to_string(slots) + ".glsl");
		}
		if (variant.Shader && variant.Shader->Compiled)
			pipeline = MakeQuadPipeline("Renderer2D-Quad-Unlit-Slots" + std::to_string(slots), variant.Shader, additive, depth);
		return pipeline;
	}

	// Goes from the most specialised pipeline to the most general: with no lights, the variant for
	// the number of slots in use, then the full unlit pipeline, and otherwise the lit one. The
	// result depends on the finished batch, so call it only once all its quads and textures are
	// in.
	const Ref<Pipeline>& CurrentQuadPipeline()
	{
		// The light block the batch's shader reads holds the count set last on the CPU side.
		if (s_Data.LightBuffer.LightCount == 0)
		{
			const Ref<Pipeline>& unlit = OfQuadMode(s_Data.QuadUnlitPipeline, s_Data.QuadUnlitDepthPipeline,
				s_Data.QuadUnlitAdditivePipeline, s_Data.QuadUnlitAdditiveDepthPipeline);
			// Slot 0, the white texture, is always in the batch.
			const uint32_t slots = s_Data.TextureSlotIndex - 1;
			// With TextureSlotIndex at 4, the batch uses slots 0 to 3 and asks for variant 3. A
			// count beyond the variants, or a variant that could not be made, goes on to the full
			// unlit pipeline.
			if (unlit && slots < Renderer2DData::QuadSlotVariantCount)
			{
				if (const Ref<Pipeline>& few = QuadSlotPipeline(slots))
					return few;
			}
			if (unlit)
				return unlit;
		}
		// Also the fallback without lights when the unlit pipelines are missing, since the lit
		// shader can draw with a light count of 0.
		return OfQuadMode(s_Data.QuadPipeline, s_Data.QuadDepthPipeline, s_Data.QuadAdditivePipeline, s_Data.QuadAdditiveDepthPipeline);
	}

	// Both pointers must lie in the same array. The result limits an upload to the filled part
	// instead of the whole capacity.
	uint32_t BytesWritten(const void* base, const void* pointer)
	{
		return static_cast<uint32_t>(static_cast<const uint8_t*>(pointer) - static_cast<const uint8_t*>(base));
	}
}

Renderer2DData& Renderer2D::GetData()
{
	return s_Data;
}

// Returns null as long as DefaultFontPath is empty, which is the case without a graphics device
// and after Shutdown.
const Ref<Font>& Renderer2D::GetDefaultFont()
{
	// Its atlas takes longer than the rest of Init and no frame needs it before a text is drawn.
	if (!s_Data.DefaultFont && !s_Data.DefaultFontPath.empty())
	{
		const MemoryCategoryScope category(MemoryCategoryRenderer2D);
		s_Data.DefaultFont = Ref<Font>::Create(s_Data.DefaultFontPath);
	}
	return s_Data.DefaultFont;
}

// Creates the buffers, textures, shaders and pipelines, in an order where each step finds what it
// needs: the pipelines take the shaders, and slot 0 takes the white texture. The vertex arrays are
// raw allocations that Shutdown frees, so a second Init needs a Shutdown before it.
void Renderer2D::Init()
{
	ZV_PROFILE_FUNC();
	const MemoryCategoryScope category(MemoryCategoryRenderer2D);

	s_Data.QuadVertexBuffer = MakeVertexBuffer(QuadBytes, QuadLayout());
	s_Data.QuadVertexBufferBase = new QuadVertex[MaxVertices];
	// Circles are drawn with this index buffer too, as they have the same four-vertex shape; text
	// has its own.
	s_Data.QuadIndexBuffer = MakeQuadIndexBuffer();

	s_Data.CircleVertexBuffer = MakeVertexBuffer(CircleBytes, CircleLayout());
	s_Data.CircleVertexBufferBase = new CircleVertex[MaxVertices];

	s_Data.LineVertexBuffer = MakeVertexBuffer(LineBytes, LineLayout());
	s_Data.LineVertexBufferBase = new LineVertex[MaxVertices];

	s_Data.TextVertexBuffer = MakeVertexBuffer(TextBytes, TextLayout());
	s_Data.TextVertexBufferBase = new TextVertex[MaxVertices];
	s_Data.TextIndexBuffer = MakeQuadIndexBuffer();

	TextureSpecification whiteSpecification;
	whiteSpecification.Format = TextureFormat::RGBA8;
	whiteSpecification.Filter = 1;
	whiteSpecification.Wrap = TextureWrap::Repeat;
	TextureOptions whiteOptions;
	whiteOptions.KeepRows = true;
	whiteOptions.GenerateMips = true;
	s_Data.WhiteTexture = Texture2D::Create(1, 1, whiteSpecification, whiteOptions);
	if (s_Data.WhiteTexture)
	{
		// One RGBA8 pixel with all channels at 255. It samples as 1, so a colour multiplied by it
		// is unchanged, and untextured quads can share a shader and a batch with textured ones.
		const uint32_t white = 0xFFFFFFFFu;
		s_Data.WhiteTexture->SetData(&white, sizeof(white));
	}

	// Given an error code, current_path reports failure through it instead of throwing, so a log
	// line cannot stop the start-up.
	std::error_code error;
	ZV_CORE_INFO("Current path: {0}", std::filesystem::current_path(error).string());

	s_Data.QuadShader = Shader::Create("Assets/Shaders/Renderer2D_Quad.glsl");
	s_Data.QuadUnlitShader = Shader::Create("Assets/Shaders/Renderer2D_Quad_Unlit.glsl");
	s_Data.CircleShader = Shader::Create("Assets/Shaders/Renderer2D_Circle.glsl");
	s_Data.LineShader = Shader::Create("Assets/Shaders/Renderer2D_Line.glsl");
	s_Data.TextShader = Shader::Create("Assets/Shaders/Renderer2D_Font.glsl");
	// Without a graphics API no atlas can be made, so there is no font to load.
	if (GetRendererCapabilities().HasDevice)
		s_Data.DefaultFontPath = ResolveDefaultFontPath();

	// Has to be in place before the first batch: StartBatch sets the slot index to 1 and takes
	// slot 0 as filled.
	s_Data.TextureSlots[0] = s_Data.WhiteTexture;
	// A square of side 1 around the origin, counter-clockwise from the lower left, so a
	// transform's scale is the quad's full size.
	s_Data.QuadVertexPositions[0] = { -0.5f, -0.5f, 0.0f, 1.0f };
	s_Data.QuadVertexPositions[1] = { 0.5f, -0.5f, 0.0f, 1.0f };
	s_Data.QuadVertexPositions[2] = { 0.5f, 0.5f, 0.0f, 1.0f };
	s_Data.QuadVertexPositions[3] = { -0.5f, 0.5f, 0.0f, 1.0f };

	// Camera and light buffers are used in pairs under one index, so the two lists must keep the
	// same length.
	for (auto& buffer : s_Data.CameraUniformBuffers)
		buffer = UniformBuffer::Create(sizeof(Renderer2DCameraData), ShaderBinding::Camera);
	for (auto& buffer : s_Data.LightUniformBuffers)
		buffer = UniformBuffer::Create(sizeof(Light2DBufferData), ShaderBinding::Lights);

	using Topology = PrimitiveTopology;
	using Compare = DepthCompareOp;
	MakeQuadPipelines("Renderer2D-Quad", s_Data.QuadShader, s_Data.QuadPipeline, s_Data.QuadDepthPipeline, s_Data.QuadAdditivePipeline,
		s_Data.QuadAdditiveDepthPipeline, &s_Data.QuadPipelineSpec);
	// The unlit shader is optional: if it fails to compile, its pipelines stay null and
	// CurrentQuadPipeline uses the lit ones.
	if (s_Data.QuadUnlitShader && s_Data.QuadUnlitShader->Compiled)
		MakeQuadPipelines("Renderer2D-Quad-Unlit", s_Data.QuadUnlitShader, s_Data.QuadUnlitPipeline, s_Data.QuadUnlitDepthPipeline,
			s_Data.QuadUnlitAdditivePipeline, s_Data.QuadUnlitAdditiveDepthPipeline);
	// Circles have no depth-tested version, so SetDepthTest does not affect them.
	s_Data.CirclePipeline = MakePipeline("Renderer2D-Circle", s_Data.CircleShader, CircleLayout(), Topology::Triangles, false,
		Compare::Less, BlendMode::Alpha, 1.0f);
	// The line width is read here, when the pipelines are made; it is part of the pipeline and not
	// set per draw.
	s_Data.LinePipeline = MakePipeline("Renderer2D-Line", s_Data.LineShader, LineLayout(), Topology::Lines, false,
		Compare::LessOrEqual, BlendMode::Alpha, s_Data.LineWidth);
	s_Data.LineDepthPipeline = MakePipeline("Renderer2D-Line", s_Data.LineShader, LineLayout(), Topology::Lines, true,
		Compare::LessOrEqual, BlendMode::Alpha, s_Data.LineWidth);
	s_Data.TextPipeline = MakePipeline("Renderer2D-Font", s_Data.TextShader, TextLayout(), Topology::Triangles, false,
		Compare::Less, BlendMode::Alpha, 1.0f);
	s_Data.TextDepthPipeline = MakePipeline("Renderer2D-Font-Depth", s_Data.TextShader, TextLayout(), Topology::Triangles, true,
		Compare::LessOrEqual, BlendMode::Alpha, 1.0f);

	// May be null, in which case Flush draws nothing.
	s_Data.CommandBuffer = CommandBuffer::Create();
}

// Drops every reference held in s_Data and returns the counters to their starting values, so that
// Init can run again. Anything added to s_Data that owns a resource has to be released here too,
// because s_Data itself lives until the program ends.
void Renderer2D::Shutdown()
{
	ZV_PROFILE_FUNC();
	s_Data.CommandBuffer = nullptr;
	for (Ref<Pipeline>* pipeline : { &s_Data.QuadPipeline, &s_Data.QuadDepthPipeline, &s_Data.QuadAdditivePipeline,
			 &s_Data.QuadAdditiveDepthPipeline, &s_Data.QuadUnlitPipeline, &s_Data.QuadUnlitDepthPipeline,
			 &s_Data.QuadUnlitAdditivePipeline, &s_Data.QuadUnlitAdditiveDepthPipeline, &s_Data.CirclePipeline,
			 &s_Data.LinePipeline, &s_Data.LineDepthPipeline, &s_Data.TextPipeline, &s_Data.TextDepthPipeline })
		*pipeline = nullptr;
	// Removes the buffers that BeginScene appended for extra scenes and leaves a ring of empty
	// entries, which the next Init fills.
	s_Data.CameraUniformBuffers.assign(CameraRingSize, nullptr);
	s_Data.LightUniformBuffers.assign(CameraRingSize, nullptr);
	s_Data.CameraBufferIndex = 0;
	// A value that no real frame number reaches, so the next BeginScene sees a new frame and
	// starts at index 0.
	s_Data.CameraBufferFrame = UINT64_MAX;
	s_Data.CurrentCameraBuffer = nullptr;
	s_Data.CurrentLightBuffer = nullptr;

	s_Data.QuadVertexBuffer = nullptr;
	s_Data.QuadIndexBuffer = nullptr;
	s_Data.CircleVertexBuffer = nullptr;
	s_Data.LineVertexBuffer = nullptr;
	s_Data.TextVertexBuffer = nullptr;
	s_Data.TextIndexBuffer = nullptr;

	s_Data.QuadShader = nullptr;
	s_Data.QuadUnlitShader = nullptr;
	// Resets the Tried and Attempted marks along with the shaders, so the variants can be made
	// afresh after another Init.
	s_Data.QuadUnlitSlotVariants = {};
	s_Data.CircleShader = nullptr;
	s_Data.LineShader = nullptr;
	s_Data.TextShader = nullptr;

	s_Data.WhiteTexture = nullptr;
	s_Data.DefaultFont = nullptr;
	// Without this, GetDefaultFont would load the font again after the shutdown.
	s_Data.DefaultFontPath.clear();
	for (auto& slot : s_Data.TextureSlots)
		slot = nullptr;
	for (auto& slot : s_Data.FontAtlasSlots)
		slot = nullptr;

	// The keys are plain shader pointers. Entries that outlived their shader could match a new one
	// made at the same address.
	s_Data.CustomPipelines.clear();
	s_Data.QuadPipelineSpec = PipelineSpecification();

	delete[] s_Data.QuadVertexBufferBase;
	delete[] s_Data.CircleVertexBufferBase;
	delete[] s_Data.LineVertexBufferBase;
	delete[] s_Data.TextVertexBufferBase;
	s_Data.QuadVertexBufferBase = s_Data.QuadVertexBufferPtr = nullptr;
	s_Data.CircleVertexBufferBase = s_Data.CircleVertexBufferPtr = nullptr;
	s_Data.LineVertexBufferBase = s_Data.LineVertexBufferPtr = nullptr;
	s_Data.TextVertexBufferBase = s_Data.TextVertexBufferPtr = nullptr;
}

// Rewinds the counters and write pointers without drawing; the old vertices are simply
// overwritten. Whatever was pending and not flushed is lost, which is why NextBatch calls Flush
// first.
void Renderer2D::StartBatch()
{
	s_Data.QuadIndexCount = 0;
	s_Data.QuadVertexBufferPtr = s_Data.QuadVertexBufferBase;
	s_Data.CircleIndexCount = 0;
	s_Data.CircleVertexBufferPtr = s_Data.CircleVertexBufferBase;
	s_Data.LineVertexCount = 0;
	s_Data.LineVertexBufferPtr = s_Data.LineVertexBufferBase;
	s_Data.TextIndexCount = 0;
	s_Data.TextVertexBufferPtr = s_Data.TextVertexBufferBase;
	// Ordinary textures begin after the white one. Font atlases have no such fixed entry and begin
	// at 0.
	s_Data.TextureSlotIndex = 1;
	s_Data.FontAtlasSlotIndex = 0;
}

// Starts a scene without lights, clip rectangle or additive blending. Call EndScene for the
// previous scene first, because the batch is emptied here without being drawn.
void Renderer2D::BeginScene(const glm::mat4& viewProjection)
{
	ZV_PROFILE_FUNC();
	// The caller passes a matrix with OpenGL depth conventions; it is adapted to the back end
	// here, once per scene.
	s_Data.CameraBuffer.ViewProjection = ClipSpaceCorrection(viewProjection);
	s_Data.ClipEnabled = s_Data.ClipDirty = false;
	// Set directly instead of through SetQuadBlendMode, which could flush a batch into the new
	// scene.
	s_Data.QuadBlendMode = 1;

	// Counted per frame, not per frame slot: with one slot in flight the slot never changes.
	const uint64_t frame = Renderer::GetFrameNumber();
	// Each scene of a frame needs its own buffers: commands recorded for an earlier scene may
	// still have to read theirs, and overwriting them would move that scene to the new camera. The
	// third scene of a frame uses index 2.
	if (frame == s_Data.CameraBufferFrame)
	{
		s_Data.CameraBufferIndex++;
		// More scenes than in any frame so far. Both lists grow together, and the new buffers are
		// reused in later frames.
		if (s_Data.CameraBufferIndex == s_Data.CameraUniformBuffers.size())
		{
			s_Data.CameraUniformBuffers.push_back(UniformBuffer::Create(sizeof(Renderer2DCameraData), ShaderBinding::Camera));
			s_Data.LightUniformBuffers.push_back(UniformBuffer::Create(sizeof(Light2DBufferData), ShaderBinding::Lights));
		}
	}
	else
	{
		s_Data.CameraBufferFrame = frame;
		s_Data.CameraBufferIndex = 0;
	}

	s_Data.CurrentCameraBuffer = s_Data.CameraUniformBuffers[s_Data.CameraBufferIndex];
	if (s_Data.CurrentCameraBuffer)
		s_Data.CurrentCameraBuffer->SetData(&s_Data.CameraBuffer, sizeof(Renderer2DCameraData));

	s_Data.CurrentLightBuffer = s_Data.LightUniformBuffers[s_Data.CameraBufferIndex];
	// Clears the lights of the previous scene, so SetLights has to be called after BeginScene. The
	// zero is uploaded as well, because the lit shader may still be used as a fallback.
	s_Data.LightBuffer.LightCount = 0;
	if (s_Data.CurrentLightBuffer)
		s_Data.CurrentLightBuffer->SetData(&s_Data.LightBuffer, sizeof(Light2DBufferData));

	StartBatch();
}

// Draws the rest of the batch but does not rewind it; the next BeginScene does that.
void Renderer2D::EndScene()
{
	Flush();
}

// Draws the pending quads, circles, lines and text in that fixed order, whatever order they were
// added in. Where a text must lie below a quad, the batch has to be broken between them. The batch
// stays filled afterwards, so a caller that goes on drawing must follow with StartBatch.
void Renderer2D::Flush()
{
	ZV_PROFILE_FUNC();
	CommandBuffer* commands = s_Data.CommandBuffer.Raw();
	if (!commands)
		return;

	// Once a clip rectangle was set in a scene, ClipDirty stays true until the next BeginScene, so
	// each later flush states the scissor again. A scene that never clips issues no scissor
	// command.
	if (s_Data.ClipDirty)
	{
		const auto& clip = s_Data.ClipRect;
		// Negative sizes become 0 before the cast; -1 would otherwise turn into a width of about
		// four billion.
		if (s_Data.ClipEnabled)
			commands->SetScissor(clip.X, clip.Y, static_cast<uint32_t>(std::max(clip.Width, 0)), static_cast<uint32_t>(std::max(clip.Height, 0)));
		else
			commands->ResetScissor();
	}

	if (s_Data.QuadIndexCount > 0)
	{
		s_Data.QuadVertexBuffer->SetData(s_Data.QuadVertexBufferBase, BytesWritten(s_Data.QuadVertexBufferBase, s_Data.QuadVertexBufferPtr));
		commands->BindPipeline(CurrentQuadPipeline());
		commands->BindUniformBuffer(s_Data.CurrentCameraBuffer, ShaderBinding::Camera);
		commands->BindUniformBuffer(s_Data.CurrentLightBuffer, ShaderBinding::Lights);
		// The slot number is the array element at binding 1, and the texture index written into
		// the vertices refers to it. Only slots of this batch are bound; higher ones may still
		// hold textures of an earlier batch.
		for (uint32_t i = 0; i < s_Data.TextureSlotIndex; i++)
			commands->BindTexture(s_Data.TextureSlots[i], 1, i);
		commands->BindTexture(s_Data.WhiteTexture, WhiteTextureBinding, 0);
		commands->BindVertexBuffer(s_Data.QuadVertexBuffer);
		commands->BindIndexBuffer(s_Data.QuadIndexBuffer);
		commands->DrawIndexed(s_Data.QuadIndexCount, 0, 0);
		s_Data.Stats.DrawCalls++;
	}

	if (s_Data.CircleIndexCount > 0)
	{
		s_Data.CircleVertexBuffer->SetData(s_Data.CircleVertexBufferBase, BytesWritten(s_Data.CircleVertexBufferBase, s_Data.CircleVertexBufferPtr));
		commands->BindPipeline(s_Data.CirclePipeline);
		commands->BindUniformBuffer(s_Data.CurrentCameraBuffer, ShaderBinding::Camera);
		commands->BindVertexBuffer(s_Data.CircleVertexBuffer);
		// Index count and vertices grow by 6 and 4 per circle, as for quads, so the quad indices
		// fit.
		commands->BindIndexBuffer(s_Data.QuadIndexBuffer);
		commands->DrawIndexed(s_Data.CircleIndexCount, 0, 0);
		s_Data.Stats.DrawCalls++;
	}

	if (s_Data.LineVertexCount > 0)
	{
		s_Data.LineVertexBuffer->SetData(s_Data.LineVertexBufferBase, BytesWritten(s_Data.LineVertexBufferBase, s_Data.LineVertexBufferPtr));
		// DepthTest is read now and applies to the whole batch, including primitives added before
		// it was changed.
		commands->BindPipeline(s_Data.DepthTest ? s_Data.LineDepthPipeline : s_Data.LinePipeline);
		commands->BindUniformBuffer(s_Data.CurrentCameraBuffer, ShaderBinding::Camera);
		commands->BindVertexBuffer(s_Data.LineVertexBuffer);
		commands->DrawLines(s_Data.LineVertexCount);
		s_Data.Stats.DrawCalls++;
	}

	// Without a compiled text shader the glyphs are dropped with the batch, while the other kinds
	// are still drawn.
	if (s_Data.TextIndexCount > 0 && s_Data.TextShader && s_Data.TextShader->Compiled)
	{
		s_Data.TextVertexBuffer->SetData(s_Data.TextVertexBufferBase, BytesWritten(s_Data.TextVertexBufferBase, s_Data.TextVertexBufferPtr));
		commands->BindPipeline(s_Data.DepthTest ? s_Data.TextDepthPipeline : s_Data.TextPipeline);
		commands->BindUniformBuffer(s_Data.CurrentCameraBuffer, ShaderBinding::Camera);
		// The atlases take the same binding the quad textures used, so they must be bound after
		// the quads are drawn.
		for (uint32_t i = 0; i < s_Data.FontAtlasSlotIndex; i++)
			commands->BindTexture(s_Data.FontAtlasSlots[i], 1, i);
		commands->BindVertexBuffer(s_Data.TextVertexBuffer);
		commands->BindIndexBuffer(s_Data.TextIndexBuffer);
		commands->DrawIndexed(s_Data.TextIndexCount, 0, 0);
		s_Data.Stats.DrawCalls++;
	}
}

// The order matters: StartBatch rewinds the arrays that Flush reads. Slot numbers obtained before
// this call are no longer valid after it.
void Renderer2D::NextBatch()
{
	Flush();
	StartBatch();
}

void Renderer2D::BreakBatch()
{
	NextBatch();
}

// Does not end the batch, unlike the blend and clip setters. To keep pending primitives in their
// old mode, call BreakBatch before the change.
void Renderer2D::SetDepthTest(bool enabled)
{
	s_Data.DepthTest = enabled;
}

void Renderer2D::SetQuadBlendMode(uint32_t mode)
{
	// Any value other than 2 counts as alpha blending, so 0 and 1 are the same mode and switching
	// between them does not break the batch.
	const uint32_t blendMode = mode == 2 ? 2 : 1;
	if (blendMode == s_Data.QuadBlendMode)
		return;
	// Must come before the assignment, because Flush picks the pipeline from QuadBlendMode and the
	// pending quads belong to the old mode.
	NextBatch();
	s_Data.QuadBlendMode = blendMode;
}

void Renderer2D::SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
	auto& clip = s_Data.ClipRect;
	// Setting the same rectangle again costs nothing, so callers may repeat it for each element.
	if (s_Data.ClipEnabled && clip.X == x && clip.Y == y && clip.Width == width && clip.Height == height)
		return;
	// Pending primitives are drawn under the old clip state before the new rectangle is stored.
	NextBatch();
	s_Data.ClipEnabled = s_Data.ClipDirty = true;
	clip = { x, y, width, height };
}

void Renderer2D::ClearClipRect()
{
	if (!s_Data.ClipEnabled)
		return;
	// ClipDirty is left true on purpose of the next Flush: it then finds clipping disabled and
	// resets the scissor.
	NextBatch();
	s_Data.ClipEnabled = false;
}

// Changes only the CPU copy, which BeginScene uploads; call it before BeginScene. The value stays
// in force for later scenes until it is set again.
void Renderer2D::SetScreenSpace(bool screenSpace)
{
	s_Data.CameraBuffer.ScreenSpace = screenSpace ? 1u : 0u;
}

void Renderer2D::SetLights(const std::vector<Light2DData>& lights)
{
	Light2DBufferData& block = s_Data.LightBuffer;
	// Lights beyond MaxLights are left out, in list order. The count also decides in
	// CurrentQuadPipeline whether the batch is drawn lit.
	const auto count = static_cast<uint32_t>(std::min<size_t>(lights.size(), Light2DBufferData::MaxLights));
	block.LightCount = count;
	block.Padding[0] = 0;
	for (uint32_t i = 0; i < count; i++)
	{
		const Light2DData& light = lights[i];
		Light2DUniform& uniform = block.Lights[i];
		uniform.Position = light.Position;
		uniform.Radius = light.Radius;
		uniform.Type = light.LightType;
		// Intensity is folded into the colour: a red of 0.5 at intensity 3 is stored as 1.5.
		uniform.Color = light.Color * light.Intensity;
		uniform.ZDistance = light.ZDistance;
		uniform.Direction = light.Direction;
		uniform.CosInner = light.CosInner;
		uniform.CosOuter = light.CosOuter;
	}
	if (s_Data.CurrentLightBuffer)
		s_Data.CurrentLightBuffer->SetData(&block, sizeof(Light2DBufferData));
}

void Renderer2D::ResetStats()
{
	s_Data.Stats = {};
}

Renderer2D::Statistics Renderer2D::GetStats()
{
	return s_Data.Stats;
}

// Gives the texture's slot in the batch, adding it if needed; texture must not be null. It may
// start a new batch, so the slot has to be fetched before any vertex of the quad is written.
float Renderer2D::TextureSlotFor(const Ref<Texture2D>& texture)
{
	if (const uint32_t slot = FindTextureSlot(*texture))
		return static_cast<float>(slot);
	// At an index of 31 the slots 0 to 30 are taken. The new batch holds only the white texture,
	// so there is room.
	if (s_Data.TextureSlotIndex > LastTextureSlot)
		NextBatch();
	return static_cast<float>(AddTextureSlot(texture));
}

void Renderer2D::DrawQuad(const glm::mat4& transform, const glm::vec4& color, int entityID)
{
	// Room is tested before each quad, and a quad adds six indices, so the count reaches
	// MaxIndices exactly and does not pass it.
	if (s_Data.QuadIndexCount >= MaxIndices)
		NextBatch();
	// Slot 0 is the white texture, so the quad shows its plain colour and takes no texture slot.
	WriteQuad(transform, color, DefaultTexCoords, 0.0f, 1.0f, entityID, -1.0f);
	s_Data.Stats.QuadCount++;
}

void Renderer2D::DrawQuad(const glm::mat4& transform, const Ref<Texture2D>& texture, float tilingFactor,
	const glm::vec4& tintColor, int entityID)
{
	if (s_Data.QuadIndexCount >= MaxIndices)
		NextBatch();
	// If this starts a new batch, the quad goes into that one, together with its texture.
	const float slot = TextureSlotFor(texture);
	WriteQuad(transform, tintColor, DefaultTexCoords, slot, tilingFactor, entityID, -1.0f);
	s_Data.Stats.QuadCount++;
}

void Renderer2D::DrawQuad(const glm::mat4& transform, const Ref<Texture2D>& texture, const glm::vec2& uvMin,
	const glm::vec2& uvMax, float tilingFactor, const glm::vec4& tintColor, int entityID, const Ref<Texture2D>& normalMap)
{
	if (s_Data.QuadIndexCount >= MaxIndices)
		NextBatch();

	uint32_t textureSlot = FindTextureSlot(*texture);
	uint32_t normalSlot = 0;
	bool normalIsTexture = false;
	if (normalMap)
	{
		normalSlot = FindTextureSlot(*normalMap);
		// A normal map equal to the colour texture shares its slot. This is remembered separately
		// because neither may be in the batch yet, and both would then have slot 0.
		normalIsTexture = *normalMap == *texture;
	}

	// Both textures must be in the same batch, so the room for them is worked out together. At
	// index 30 with two new textures, 30 + 2 is more than 31 and a new batch begins; with one new
	// texture, 31 is not more than 31 and it takes slot 30.
	const uint32_t needed = (textureSlot == 0 ? 1u : 0u) + (normalMap && normalSlot == 0 && !normalIsTexture ? 1u : 0u);
	if (s_Data.TextureSlotIndex + needed > LastTextureSlot + 1)
	{
		NextBatch();
		// The slots found above belonged to the batch just drawn, so both textures have to be
		// added again.
		textureSlot = 0;
		normalSlot = 0;
	}
	if (textureSlot == 0)
		textureSlot = AddTextureSlot(texture);

	float normalIndex = -1.0f;
	if (normalMap)
	{
		if (normalSlot != 0)
			normalIndex = static_cast<float>(normalSlot);
		else if (normalIsTexture)
			normalIndex = static_cast<float>(textureSlot);
		else
			normalIndex = static_cast<float>(AddTextureSlot(normalMap));
	}

	// Goes round the corners in the order of QuadVertexPositions. Swapping the x or y values of
	// uvMin and uvMax mirrors the image.
	const glm::vec2 texCoords[4] = { { uvMin.x, uvMin.y }, { uvMax.x, uvMin.y }, { uvMax.x, uvMax.y }, { uvMin.x, uvMax.y } };
	WriteQuad(transform, tintColor, texCoords, static_cast<float>(textureSlot), tilingFactor, entityID, normalIndex);
	s_Data.Stats.QuadCount++;
}

void Renderer2D::DrawSprite(const glm::mat4& transform, const SpriteComponent& sprite, int entityID)
{
	const Material* material = sprite.MaterialRef.Raw();
	// The custom path needs a shader that compiled. A material without one is ignored, and the
	// sprite is drawn as an ordinary quad.
	if (material && material->ResolvedShader && material->ResolvedShader->Compiled)
	{
		DrawSpriteCustomMaterial(transform, sprite, entityID);
		return;
	}
	if (!sprite.TextureRef)
	{
		DrawQuad(transform, sprite.Color, entityID);
		return;
	}
	// UVRect holds the minimum corner in x and y and the maximum corner in z and w.
	DrawQuad(transform, sprite.TextureRef, glm::vec2(sprite.UVRect.x, sprite.UVRect.y), glm::vec2(sprite.UVRect.z, sprite.UVRect.w),
		sprite.TilingFactor, sprite.Color, entityID, sprite.NormalRef);
}

Ref<Pipeline> Renderer2D::GetCustomPipeline(const Ref<Shader>& shader)
{
	// The template has a shader only between Init and Shutdown, so this also refuses calls outside
	// that time.
	if (!shader || !shader->Compiled || !s_Data.QuadPipelineSpec.Shader)
		return nullptr;
	const auto found = s_Data.CustomPipelines.find(shader.Raw());
	if (found != s_Data.CustomPipelines.end())
		return found->second;

	// Takes over the plain quad state: QuadLayout, alpha blending and no depth test. A custom
	// shader therefore has to accept the quad vertex format, and the current depth and blend modes
	// do not change its pipeline.
	PipelineSpecification spec = s_Data.QuadPipelineSpec;
	spec.Shader = shader;
	spec.DebugName = "Custom2D-" + shader->GetName();
	Ref<Pipeline> pipeline = Pipeline::Create(spec);
	// A null result is stored too, so a pipeline that could not be made is not attempted again for
	// each sprite.
	s_Data.CustomPipelines.emplace(shader.Raw(), pipeline);
	return pipeline;
}

// Draws one sprite at once in a batch of its own, since its pipeline and bindings fit no other
// quad. Each such sprite costs a draw call and splits the batch around it.
void Renderer2D::DrawSpriteCustomMaterial(const glm::mat4& transform, const SpriteComponent& sprite, int entityID)
{
	Material* material = sprite.MaterialRef.Raw();
	const Ref<Pipeline> pipeline = material ? GetCustomPipeline(material->ResolvedShader) : nullptr;
	if (!pipeline)
	{
		if (sprite.TextureRef)
			DrawQuad(transform, sprite.TextureRef, sprite.TilingFactor, sprite.Color, entityID);
		else
			DrawQuad(transform, sprite.Color, entityID);
		return;
	}

	// Draws what came before, which keeps the drawing order, and leaves the arrays empty so that
	// this quad starts at vertex 0. The flush also puts the current clip rectangle into effect.
	NextBatch();
	const Ref<Texture2D>& texture = sprite.TextureRef ? sprite.TextureRef : s_Data.WhiteTexture;

	// Texture index 0 here means the sprite's own texture, which is bound to element 0 below in
	// place of the white one.
	WriteQuad(transform, sprite.Color, DefaultTexCoords, 0.0f, sprite.TilingFactor, entityID, -1.0f);

	CommandBuffer* commands = s_Data.CommandBuffer.Raw();
	if (commands)
	{
		s_Data.QuadVertexBuffer->SetData(s_Data.QuadVertexBufferBase, BytesWritten(s_Data.QuadVertexBufferBase, s_Data.QuadVertexBufferPtr));
		commands->BindPipeline(pipeline);
		commands->BindUniformBuffer(s_Data.CurrentCameraBuffer, ShaderBinding::Camera);
		commands->BindTexture(texture, 1, 0);

		if (material->ParamsBuffer)
		{
			// The parameters are uploaded for each draw, so edits to the material show up without
			// further notice.
			if (!material->Params.empty())
				material->ParamsBuffer->SetData(material->Params.data(), static_cast<uint32_t>(material->Params.size()), 0);
			commands->BindUniformBuffer(material->ParamsBuffer, MaterialParamsBinding);
		}

		for (const ShaderSampledImage& sampler : material->ResolvedShader->GetReflection().SampledImages)
		{
			// Bindings up to the parameter block belong to the renderer and were bound above; only
			// the material's own samplers follow after it.
			if (sampler.Binding <= MaterialParamsBinding)
				continue;
			const auto named = material->ResolvedTextures.find(sampler.Name);
			const bool has = named != material->ResolvedTextures.end() && named->second;
			// Textures are matched by the sampler's name in the shader. A sampler without one gets
			// white, so that each of the material's samplers has something bound.
			commands->BindTexture(has ? named->second : s_Data.WhiteTexture, sampler.Binding, 0);
		}

		commands->BindVertexBuffer(s_Data.QuadVertexBuffer);
		commands->BindIndexBuffer(s_Data.QuadIndexBuffer);
		commands->DrawIndexed(s_Data.QuadIndexCount, 0, 0);
		s_Data.Stats.DrawCalls++;
	}

	// Only rewinds: the quad has already been drawn, and NextBatch would draw it a second time
	// with the ordinary pipeline.
	StartBatch();
}

void Renderer2D::DrawCircle(const glm::mat4& transform, const glm::vec4& color, float thickness, float fade, int entityID)
{
	if (s_Data.CircleIndexCount >= MaxIndices)
		NextBatch();
	CircleVertex* vertex = s_Data.CircleVertexBufferPtr;
	for (int i = 0; i < 4; i++, vertex++)
	{
		vertex->WorldPosition = CornerPosition(transform, s_Data.QuadVertexPositions[i]);
		// Doubled to run from -1 to 1: the corner (0.5, -0.5) becomes (1, -1). The distance from
		// the centre is then 1 at the middle of each edge, whatever the transform.
		vertex->LocalPosition = glm::vec3(s_Data.QuadVertexPositions[i]) * 2.0f;
		vertex->Color = color;
		vertex->Thickness = thickness;
		vertex->Fade = fade;
		vertex->EntityID = entityID;
	}
	s_Data.CircleVertexBufferPtr = vertex;
	s_Data.CircleIndexCount += 6;
	// Circles are counted as quads in the statistics.
	s_Data.Stats.QuadCount++;
}

void Renderer2D::DrawLine(const glm::vec3& p0, const glm::vec3& p1, const glm::vec4& color, int entityID)
{
	// Each line adds two vertices and no indices, so the vertex count is what limits the batch.
	if (s_Data.LineVertexCount >= MaxVertices)
		NextBatch();
	LineVertex* vertex = s_Data.LineVertexBufferPtr;
	vertex[0] = { p0, color, entityID };
	vertex[1] = { p1, color, entityID };
	s_Data.LineVertexBufferPtr = vertex + 2;
	s_Data.LineVertexCount += 2;
}

// Stores a triangle as a quad with its last corner doubled, so it shares the quad batch, indices
// and shader. The indices 0, 1, 2 draw the triangle; 2, 3, 0 give p2, p2, p0, which has no area.
void Renderer2D::DrawTriangle(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec2& uv0,
	const glm::vec2& uv1, const glm::vec2& uv2, const Ref<Texture2D>& texture, const glm::vec4& color, int entityID)
{
	if (s_Data.QuadIndexCount >= MaxIndices)
		NextBatch();
	// Fetched before the write pointer is read, because a new batch would rewind that pointer.
	// Without a texture the white slot is used.
	const float slot = texture ? TextureSlotFor(texture) : 0.0f;
	const glm::vec3 positions[4] = { p0, p1, p2, p2 };
	const glm::vec2 texCoords[4] = { uv0, uv1, uv2, uv2 };
	QuadVertex* vertex = s_Data.QuadVertexBufferPtr;
	for (int i = 0; i < 4; i++, vertex++)
		*vertex = { positions[i], color, texCoords[i], slot, 1.0f, entityID, -1.0f };
	s_Data.QuadVertexBufferPtr = vertex;
	s_Data.QuadIndexCount += 6;
	s_Data.Stats.QuadCount++;
}

// Converts clip-space depth from OpenGL's range of -w to w into 0 to w where the back end asks for
// it; otherwise the matrix is returned unchanged.
glm::mat4 ClipSpaceCorrection(const glm::mat4& m)
{
	if (!GetRendererCapabilities().RemapsClipSpace)
		return m;
	// The rows below are columns, as glm stores them, so the new z is 0.5 * z + 0.5 * w. With w =
	// 1, a z of -1 becomes 0 and a z of 1 stays 1.
	const glm::mat4 correction(
		1.0f, 0.0f, 0.0f, 0.0f,
		0.0f, 1.0f, 0.0f, 0.0f,
		0.0f, 0.0f, 0.5f, 0.0f,
		0.0f, 0.0f, 0.5f, 1.0f);
	// The correction stands on the left so that it acts after the projection.
	return correction * m;
}

}
