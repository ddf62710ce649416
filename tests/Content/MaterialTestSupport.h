#pragma once

#include "Renderer/Shader.h"

#include <string>

namespace Zelvane::Testing {

// A shader whose reflection and built flag the test sets.
class FakeShader : public Shader
{
public:
	explicit FakeShader(bool compiled = true) { Compiled = compiled; }
	void Bind() const override {}
	void Unbind() const override {}
	const std::string& GetName() const override { return m_Name; }
	const std::string& GetFilePath() const override { return m_Name; }
	const ShaderReflection& GetReflection() const override { return Reflection; }

	// Adds a uniform block of size bytes at binding.
	ShaderUniformBuffer& AddBlock(uint32_t binding, uint32_t size)
	{
		ShaderUniformBuffer& block = Reflection.UniformBuffers.emplace_back();
		block.Name = "Block" + std::to_string(binding);
		block.Binding = binding;
		block.Size = size;
		return block;
	}

	ShaderReflection Reflection;

private:
	std::string m_Name = "Fake";
};

}
