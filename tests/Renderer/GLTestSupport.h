#pragma once

#include "Renderer/RendererAPI.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <string>
#include <vector>

struct GLFWwindow;

namespace Zelvane::Testing {

// VFS::Initialize once per test program.
void EnsureVFS();

// One hidden GLFW window with a current OpenGL context, shared by every GL test of the program.
GLFWwindow* SharedGLWindow();

// GL tests: the shared context is current, the API is OpenGL and the VFS exists.
class GLTest : public testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

private:
	RendererAPIType m_PreviousAPI = RendererAPIType::DirectX12;
};

// Collects the messages of the core, client and console loggers while it lives.
class LogCapture
{
public:
	LogCapture();
	~LogCapture();
	std::vector<std::string> Messages() const;
	bool Contains(const std::string& text) const;

private:
	std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_Sink;
};

}

#include "Renderer/Shader.h"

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
