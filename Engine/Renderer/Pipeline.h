#pragma once

#include "Core/Ref.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/Shader.h"
#include "Renderer/VertexLayout.h"

#include <string>
#include <vector>

namespace Zelvane {

enum class PrimitiveTopology : uint32_t { Triangles = 0, Lines = 1, Points = 2, TriangleStrip = 3, LineStrip = 4 };
enum class DepthCompareOp : uint32_t { Never = 0, Less = 1, Equal = 2, LessOrEqual = 3, Greater = 4, NotEqual = 5, GreaterOrEqual = 6, Always = 7 };
enum class CullMode : uint32_t { None = 0, Front = 1, Back = 2 };
enum class FrontFace : uint32_t { CounterClockwise = 0, Clockwise = 1 };
// Alpha: (source alpha, one minus source alpha); AdditiveAlpha: (source alpha, one);
// Additive: (one, one); ZeroOneMinusSrcColor: (zero, one minus source colour); all with add.
enum class BlendMode : uint32_t { None = 0, Alpha = 1, AdditiveAlpha = 2, Additive = 3, ZeroOneMinusSrcColor = 4 };

struct PipelineSpecification
{
	Ref<Zelvane::Shader> Shader;
	VertexLayout Layout;
	PrimitiveTopology Topology = PrimitiveTopology::Triangles;
	bool DepthTest = true;
	bool DepthWrite = true;
	DepthCompareOp DepthCompare = DepthCompareOp::Less;
	CullMode Cull = CullMode::Back;
	Zelvane::FrontFace FrontFace = Zelvane::FrontFace::CounterClockwise;
	BlendMode Blend = BlendMode::Alpha;                // every target when AttachmentBlends is empty
	std::vector<BlendMode> AttachmentBlends;
	float LineWidth = 1.0f;
	std::vector<FramebufferTextureFormat> ColorFormats; // empty: one swap-chain target
	bool DepthOnly = false;
	FramebufferTextureFormat DepthFormat = FramebufferTextureFormat::None;
	std::string DebugName;
};

class Pipeline : public RefCounted
{
public:
	virtual ~Pipeline() = default;
	virtual void Bind() = 0;
	virtual const PipelineSpecification& GetSpecification() const = 0;

	static Ref<Pipeline> Create(const PipelineSpecification& specification);
};

// A compute program. OpenGL needs nothing beyond the shader; other back ends derive
// to add their native pipeline objects.
class ComputePipeline : public RefCounted
{
public:
	explicit ComputePipeline(Ref<Zelvane::Shader> shader) : m_Shader(std::move(shader)) {}
	virtual ~ComputePipeline() = default;

	const Ref<Zelvane::Shader>& GetShader() const { return m_Shader; }

private:
	Ref<Zelvane::Shader> m_Shader;
};

}
