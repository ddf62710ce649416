#pragma once

#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Content/Font.h"
#include "Renderer/Pipeline.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zelvane {

// The one static block behind Renderer2D; lives from program start to exit.
struct Renderer2DData
{
	Ref<VertexBuffer> QuadVertexBuffer;
	Ref<IndexBuffer> QuadIndexBuffer;
	Ref<Shader> QuadShader;
	Ref<Pipeline> QuadPipeline;
	Ref<Pipeline> QuadDepthPipeline;
	Ref<Pipeline> QuadAdditivePipeline;
	Ref<Pipeline> QuadAdditiveDepthPipeline;
	// The same four for batches drawn without 2D lights, whose shader leaves the lighting out (a
	// CPU rasteriser runs that code for every pixel whatever the light count). Null when that
	// shader did not compile; the four above serve then.
	Ref<Shader> QuadUnlitShader;
	Ref<Pipeline> QuadUnlitPipeline;
	Ref<Pipeline> QuadUnlitDepthPipeline;
	Ref<Pipeline> QuadUnlitAdditivePipeline;
	Ref<Pipeline> QuadUnlitAdditiveDepthPipeline;
	// Unlit shaders for batches whose textures take no slot above n (index n), which choose the
	// slot without a loop, made at the first such batch (Tried), and their pipelines of the four
	// kinds above, each at its first batch (Attempted: a bit per kind, additive 2 + depth 1). Where
	// one cannot be made, the general unlit pipeline serves.
	struct QuadSlotVariant
	{
		bool Tried = false;
		uint8_t Attempted = 0;
		Ref<Zelvane::Shader> Shader;
		Ref<Pipeline> Plain, Depth, Additive, AdditiveDepth;
	};
	static constexpr uint32_t QuadSlotVariantCount = 4;
	std::array<QuadSlotVariant, QuadSlotVariantCount> QuadUnlitSlotVariants;
	PipelineSpecification QuadPipelineSpec; // template of the custom-material pipelines
	std::unordered_map<const Shader*, Ref<Pipeline>> CustomPipelines;

	Ref<Texture2D> WhiteTexture;
	Ref<Font> DefaultFont; // for text that names no font of its own; made at first use
	std::string DefaultFontPath; // resolved at Init; empty without a graphics device

	Ref<VertexBuffer> CircleVertexBuffer;
	Ref<Shader> CircleShader;
	Ref<Pipeline> CirclePipeline;

	Ref<VertexBuffer> LineVertexBuffer;
	Ref<Shader> LineShader;
	Ref<Pipeline> LinePipeline;
	Ref<Pipeline> LineDepthPipeline;

	Ref<VertexBuffer> TextVertexBuffer;
	Ref<IndexBuffer> TextIndexBuffer;
	Ref<Shader> TextShader;
	Ref<Pipeline> TextPipeline;
	Ref<Pipeline> TextDepthPipeline;

	bool DepthTest = false;
	uint32_t QuadBlendMode = 1; // 1 normal, 2 additive
	bool ClipEnabled = false;
	bool ClipDirty = false;
	struct
	{
		int32_t X = 0, Y = 0, Width = 0, Height = 0;
	} ClipRect;

	Ref<Zelvane::CommandBuffer> CommandBuffer;

	uint32_t QuadIndexCount = 0;
	QuadVertex* QuadVertexBufferBase = nullptr;
	QuadVertex* QuadVertexBufferPtr = nullptr;

	uint32_t CircleIndexCount = 0;
	CircleVertex* CircleVertexBufferBase = nullptr;
	CircleVertex* CircleVertexBufferPtr = nullptr;

	uint32_t LineVertexCount = 0;
	LineVertex* LineVertexBufferBase = nullptr;
	LineVertex* LineVertexBufferPtr = nullptr;

	uint32_t TextIndexCount = 0;
	TextVertex* TextVertexBufferBase = nullptr;
	TextVertex* TextVertexBufferPtr = nullptr;

	float LineWidth = 2.0f;

	std::array<Ref<Texture2D>, Renderer2D::MaxTextureSlots> TextureSlots;
	uint32_t TextureSlotIndex = 1; // 0 is the white texture
	std::array<Ref<Texture2D>, Renderer2D::MaxTextureSlots> FontAtlasSlots;
	uint32_t FontAtlasSlotIndex = 0;

	glm::vec4 QuadVertexPositions[4] = {};

	Renderer2D::Statistics Stats;

	Renderer2DCameraData CameraBuffer;
	// One per scene begun in a frame; grows past CameraRingSize when a frame begins more scenes
	// (one per UI canvas), so that no scene overwrites another's camera before the frame is drawn.
	std::vector<Ref<UniformBuffer>> CameraUniformBuffers = std::vector<Ref<UniformBuffer>>(Renderer2D::CameraRingSize);
	Ref<UniformBuffer> CurrentCameraBuffer;
	uint32_t CameraBufferIndex = 0;
	uint64_t CameraBufferFrame = UINT64_MAX; // the frame number the index counts in; none yet

	Light2DBufferData LightBuffer;
	std::vector<Ref<UniformBuffer>> LightUniformBuffers = std::vector<Ref<UniformBuffer>>(Renderer2D::CameraRingSize);
	Ref<UniformBuffer> CurrentLightBuffer;
};

}
