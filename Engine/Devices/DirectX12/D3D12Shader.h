#pragma once

#include "Renderer/Shader.h"
#include "Renderer/ShaderSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

// Stage keys of the Direct3D 12 form.
enum class D3D12ShaderStage : uint8_t { Vertex = 0, Pixel = 1, Compute = 2 };

// Each stage compiled to SPIR-V with ZELVANE_DX12, translated to HLSL (shader model 6.0) with
// explicit registers and compiled to DXIL; SPIR-V and DXIL are cached side by side.
class D3D12Shader : public Shader
{
public:
	explicit D3D12Shader(const std::string& filePath);

	void Bind() const override {}
	void Unbind() const override {}
	const std::string& GetName() const override { return m_Name; }
	const std::string& GetFilePath() const override { return m_FilePath; }
	const ShaderReflection& GetReflection() const override { return m_Reflection; }

	const std::vector<uint8_t>& GetVertexDxil() const { return m_VertexDxil; }
	const std::vector<uint8_t>& GetPixelDxil() const { return m_PixelDxil; }
	const std::vector<uint8_t>& GetComputeDxil() const { return m_ComputeDxil; }

	static std::string TranslateToHlsl(const std::vector<uint32_t>& words, uint32_t stageKey);

private:
	void BuildDxil(const ShaderStageMap& sections);
	bool BuildSpirv(uint32_t stageKey, const std::string& text, const std::string& displayName, std::vector<uint32_t>& words);
	bool CompileHlsl(const std::string& hlsl, const wchar_t* profile, const std::string& displayName, std::vector<uint8_t>& dxil);
	bool Reflect(uint32_t stageKey, const std::vector<uint32_t>& words, const std::string& displayName);
	std::vector<uint8_t>& DxilOf(uint32_t stageKey);

	std::string m_Name;
	std::string m_FilePath;
	uint32_t m_SourceHash = 0;
	ShaderReflection m_Reflection;
	std::vector<uint8_t> m_VertexDxil;
	std::vector<uint8_t> m_PixelDxil;
	std::vector<uint8_t> m_ComputeDxil;
};

}
