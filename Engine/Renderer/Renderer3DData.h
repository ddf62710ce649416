#pragma once

#include "Core/Ref.h"
#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/Pipeline.h"
#include "Renderer/PostProcessing.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"

#include <cstdint>
#include <vector>

namespace Zelvane {

// The 3D renderer's process-wide state: empty at program start, filled by Renderer3D::Init.
struct Renderer3DData
{
	Ref<CommandBuffer> MainCommandBuffer; // every Renderer3D recording
	Ref<Texture2D> BlackTexture;

	Ref<VertexBuffer> FullscreenQuadVertexBuffer;
	Ref<IndexBuffer> FullscreenQuadIndexBuffer;

	Ref<Shader> TonemapShader;
	Ref<Pipeline> TonemapPipeline;
	Ref<UniformBuffer> PostProcessUniformBuffer;
	PostProcessData PostProcess;

	Ref<Framebuffer> ViewportTarget;

	Ref<Shader> BloomPrefilterShader;
	Ref<Shader> BloomDownsampleShader;
	Ref<Shader> BloomUpsampleShader;
	Ref<Pipeline> BloomPrefilterPipeline;
	Ref<Pipeline> BloomDownsamplePipeline;
	Ref<Pipeline> BloomUpsamplePipeline;
	std::vector<Ref<Framebuffer>> BloomFramebuffers; // level 0 the largest
	std::vector<Ref<RenderPass>> BloomRenderPasses;
	glm::uvec2 BloomSize = glm::uvec2(0); // level 0's size when the chain was built

	bool SSAOEnabled = false;
	Zelvane::SSAOParams SSAO;
};

}
