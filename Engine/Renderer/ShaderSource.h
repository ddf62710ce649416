#pragma once

#include "Renderer/ShaderReflection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Zelvane {

// Each back end keys its stage sections by its own stage enumeration.
enum class ShaderStageKeys : uint8_t
{
	OpenGL,    // GL shader type: 0x8B31, 0x8B30, 0x91B9; 0 for an unknown stage
	Vulkan,    // VkShaderStageFlagBits: 1, 16, 32; unknown stages fall back to vertex
	DirectX12, // D3D12ShaderStage: 0, 1, 2; unknown stages fall back to vertex
};

using ShaderStageMap = std::unordered_map<uint32_t, std::string>;

// The path's last component: after the last '/' or '\'.
std::string_view ShaderFileName(std::string_view filePath);
// The file name without its extension.
std::string ShaderNameFromPath(std::string_view filePath);
// The folder of a shader path; both separators count.
std::string ShaderSourceFolder(std::string_view filePath);
// name taken as is when absolute ('/', '\' or a drive), else appended to folder.
std::string JoinShaderPath(std::string_view folder, std::string_view name);

// Appends every "#include"d file's content to hashText, relative to folder at every depth.
void CollectShaderIncludes(const std::string& text, const std::string& folder, std::string& hashText, int depth);
// The key of the shader cache: a 32-bit FNV-1a variant over signed bytes.
uint32_t HashShaderSource(std::string_view hashText);

uint32_t ShaderStageKey(std::string_view stageName, ShaderStageKeys keys);
// The `ShaderStage` bit of a back end's key; 0 when the key names no stage.
uint32_t ShaderStageFromKey(uint32_t key, ShaderStageKeys keys);
// "vertex", "fragment", "compute"; "unknown" for no stage.
const char* ShaderStageWord(uint32_t stage);

// Sections after each "#type <stage>" line; text before the first one is dropped.
ShaderStageMap SplitShaderStages(const std::string& source, ShaderStageKeys keys);

}
