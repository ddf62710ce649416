#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

namespace ShaderStage {
	enum : uint32_t { Vertex = 1, Fragment = 2, Compute = 4 };
}

enum class ShaderUniformType : uint8_t
{
	None = 0, Float = 1, Float2 = 2, Float3 = 3, Float4 = 4,
	Int = 5, UInt = 6, Bool = 7, Mat3 = 8, Mat4 = 9,
};

struct ShaderUniform
{
	std::string Name;
	uint32_t Offset = 0;
	uint32_t Size = 0;
	ShaderUniformType Type = ShaderUniformType::None;
	uint32_t ArrayCount = 1;
};

struct ShaderUniformBuffer
{
	std::string Name;
	uint32_t Set = 0;
	uint32_t Binding = 0;
	uint32_t Size = 0;
	uint32_t MemberCount = 0;
	uint32_t Stages = 0;
	std::vector<ShaderUniform> Members;
};

struct ShaderSampledImage
{
	std::string Name;
	uint32_t Set = 0;
	uint32_t Binding = 0;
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

// The resources of one shader, back-end independent.
struct ShaderReflection
{
	std::vector<ShaderUniformBuffer> UniformBuffers;
	std::vector<ShaderSampledImage> SampledImages;
	std::vector<ShaderStorageBuffer> StorageBuffers;
	std::vector<ShaderPushConstantRange> PushConstants;
};

}
