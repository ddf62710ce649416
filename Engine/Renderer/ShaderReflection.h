#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

// Stage bits of the reflection record, the same on every back end.
namespace ShaderStage {
	enum : uint32_t { Vertex = 1, Fragment = 2, Compute = 4 };
}

enum class ShaderUniformType : uint8_t
{
	None = 0,
	Float = 1,
	Float2 = 2,
	Float3 = 3,
	Float4 = 4,
	Int = 5,
	UInt = 6,
	Bool = 7,
	Mat3 = 8,
	Mat4 = 9,
};

struct ShaderUniform
{
	std::string Name; // "param<i>" when the SPIR-V names no member
	uint32_t Offset = 0;
	uint32_t Size = 0;
	ShaderUniformType Type = ShaderUniformType::None;
	uint32_t ArrayCount = 1;
};

struct ShaderUniformBuffer
{
	std::string Name;
	uint32_t Set = 0;
	uint32_t Binding = 0; // as written in the source, on every back end
	uint32_t Size = 0;
	uint32_t MemberCount = 0;
	uint32_t Stages = 0; // ShaderStage bits
	std::vector<ShaderUniform> Members;
};

struct ShaderSampledImage
{
	std::string Name;
	uint32_t Set = 0;
	uint32_t Binding = 0; // as written; OpenGL samples it at texture unit Binding - 1
	uint32_t ArrayCount = 1;
	uint32_t Stages = 0;
};

struct ShaderStorageBuffer
{
	std::string Name;
	uint32_t Set = 0;
	uint32_t Binding = 0;
	bool ReadOnly = false;
	uint32_t Stages = 0;
};

struct ShaderPushConstantRange
{
	std::string Name;
	uint32_t Offset = 0;
	uint32_t Size = 0;
	uint32_t Stages = 0;
};

// The resources of a shader; entries keep the order in which they were first met.
struct ShaderReflection
{
	std::vector<ShaderUniformBuffer> UniformBuffers;
	std::vector<ShaderSampledImage> SampledImages;
	std::vector<ShaderStorageBuffer> StorageBuffers;
	std::vector<ShaderPushConstantRange> PushConstants;
};

// What one stage declared, before merging.
struct ShaderStageResourceCounts
{
	size_t UniformBuffers = 0;
	size_t SampledImages = 0;
};

// Appends one stage's resources: buffers and samplers merge on (set, binding) by OR-ing the stage
// bit into the first entry; push constants never merge. False (nothing added) for SPIR-V that
// cannot be parsed, with the parser's text in outError.
bool ReflectShaderStage(ShaderReflection& reflection, uint32_t stageBit, const std::vector<uint32_t>& words,
	bool withStorageBuffers, ShaderStageResourceCounts& outCounts, std::string& outError);

}
