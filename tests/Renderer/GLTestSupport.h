#pragma once

#include "support/GLTestContext.h"
#include "support/LogCapture.h"

#include "Renderer/Shader.h"

#include <string>

namespace Zelvane::Testing {

// A plain GLSL program standing in for the engine's shader in draw tests:
// position at location 0, colour output 0 and an integer output 1.
class TestShader : public Shader
{
public:
	TestShader();
	~TestShader() override;
	void Bind() const override;
	void Unbind() const override;
	const std::string& GetName() const override { return m_Name; }
	const std::string& GetFilePath() const override { return m_Name; }
	const ShaderReflection& GetReflection() const override { return m_Reflection; }

	uint32_t GetProgram() const { return m_Program; }

private:
	uint32_t m_Program = 0;
	std::string m_Name = "TestShader";
	ShaderReflection m_Reflection;
};

}
