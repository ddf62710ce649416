/*
 * Checks a compiled shader stage against the root signature and input layout it is to run with.
 * CheckShaderStage unpacks the object, lets SPIRV-Cross reflect its SPIR-V, and asks Holds about
 * the buffers, images and samplers it finds. Bindings stand for registers and descriptor sets for
 * spaces. The first fault found becomes the returned text.
 */
#include "ShaderCheck.h"

#include "D3D12StandIn/ShaderObject.h"

#include <fmt/format.h>
#include <spirv_cross/spirv_cross.hpp>

#include <algorithm>
#include <cctype>

namespace Zelvane::D3D12StandIn {

namespace {

const char* StageName(uint32_t stage)
{
	// Stages are 0 vertex, 1 pixel, 2 compute; min keeps larger values inside the array.
	static const char* names[] = { "vertex", "pixel", "compute" };
	return names[std::min<uint32_t>(stage, 2)];
}

// A compute stage, 2, matches neither later case, so it sees just what is visible to ALL.
bool Visible(D3D12_SHADER_VISIBILITY visibility, uint32_t stage)
{
	return visibility == D3D12_SHADER_VISIBILITY_ALL || (stage == 0 && visibility == D3D12_SHADER_VISIBILITY_VERTEX) ||
		(stage == 1 && visibility == D3D12_SHADER_VISIBILITY_PIXEL);
}

bool Holds(const RootSignatureRecord& signature, D3D12_DESCRIPTOR_RANGE_TYPE kind, uint32_t reg, uint32_t space, uint32_t stage)
{
	for (const auto& parameter : signature.Parameters)
	{
		if (!Visible(parameter.Visibility, stage))
			continue;
		// A descriptor table gives false here, so its own Register field, which the serializer
		// leaves at 0, is not taken for b0.
		const bool rootKind = (kind == D3D12_DESCRIPTOR_RANGE_TYPE_CBV && (parameter.Type == D3D12_ROOT_PARAMETER_TYPE_CBV || parameter.Type == D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS)) ||
			(kind == D3D12_DESCRIPTOR_RANGE_TYPE_SRV && parameter.Type == D3D12_ROOT_PARAMETER_TYPE_SRV) ||
			(kind == D3D12_DESCRIPTOR_RANGE_TYPE_UAV && parameter.Type == D3D12_ROOT_PARAMETER_TYPE_UAV);
		if (rootKind && parameter.Register == reg && parameter.Space == space)
			return true;
		// The difference is taken only once reg >= BaseRegister holds, and it avoids the overflow
		// that base plus count could have. For a range at t4 with a count of 3, t6 gives 2 < 3 and
		// is held, t7 gives 3 and is not. UINT_MAX has no upper end.
		for (const auto& range : parameter.Ranges)
			if (range.Type == kind && range.Space == space && reg >= range.BaseRegister && (range.Count == UINT_MAX || reg - range.BaseRegister < range.Count))
				return true;
	}
	// Static samplers sit outside the parameters and carry their own visibility.
	if (kind == D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER)
		for (const auto& sampler : signature.StaticSamplerRegisters)
			if (Visible(sampler.Visibility, stage) && sampler.Register == reg && sampler.Space == space)
				return true;
	return false;
}

// "TEXCOORD12" -> ("TEXCOORD", 12); the index is 0 without digits.
std::pair<std::string, uint32_t> SplitSemantic(const std::string& semantic)
{
	size_t digits = semantic.size();
	while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1])))
		--digits;
	std::string name = semantic.substr(0, digits);
	// Upper case on both sides makes the later comparison ignore case, as HLSL semantics do.
	std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
	const uint32_t index = digits < semantic.size() ? uint32_t(std::stoul(semantic.substr(digits))) : 0;
	return { name, index };
}

} // namespace

std::string CheckShaderStage(const D3D12_SHADER_BYTECODE& code, uint32_t expectedStage, const RootSignatureRecord& signature,
	const std::vector<InputElementRecord>* inputLayout)
{
	uint32_t stage = 0;
	std::vector<uint32_t> words;
	if (!ReadShaderObject(code.pShaderBytecode, code.BytecodeLength, stage, words))
		return fmt::format("the {} shader is not an object of the stand-in compiler", StageName(expectedStage));
	if (stage != expectedStage)
		return fmt::format("a {} shader object in the {} stage", StageName(stage), StageName(expectedStage));
	try
	{
		// The words are moved into the compiler here and must not be read afterwards.
		spirv_cross::Compiler reflection(std::move(words));
		const auto resources = reflection.get_shader_resources();
		auto need = [&](const spirv_cross::SmallVector<spirv_cross::Resource>& list, D3D12_DESCRIPTOR_RANGE_TYPE kind, char letter) -> std::string {
			for (const auto& resource : list)
			{
				const uint32_t reg = reflection.get_decoration(resource.id, spv::DecorationBinding);
				const uint32_t space = reflection.get_decoration(resource.id, spv::DecorationDescriptorSet);
				if (!Holds(signature, kind, reg, space, stage))
					return fmt::format("the {} shader reads {}{} (space {}), which the root signature does not hold", StageName(stage), letter, reg, space);
			}
			return {};
		};
		// The list is built in full before the loop looks at it, so the later lookups run even if
		// the first fails; the earliest fault in b, t, s, u order is reported.
		for (const std::string& fault : { need(resources.uniform_buffers, D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 'b'),
				 need(resources.separate_images, D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 't'),
				 need(resources.separate_samplers, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 's'),
				 need(resources.storage_images, D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 'u') })
			if (!fault.empty())
				return fault;
		for (const auto& buffer : resources.storage_buffers)
		{
			// Read-only and writable buffers arrive in the same list; NonWritable tells a t
			// register from a u register.
			const bool readOnly = reflection.get_buffer_block_flags(buffer.id).get(spv::DecorationNonWritable);
			const uint32_t reg = reflection.get_decoration(buffer.id, spv::DecorationBinding);
			const uint32_t space = reflection.get_decoration(buffer.id, spv::DecorationDescriptorSet);
			if (!Holds(signature, readOnly ? D3D12_DESCRIPTOR_RANGE_TYPE_SRV : D3D12_DESCRIPTOR_RANGE_TYPE_UAV, reg, space, stage))
				return fmt::format("the {} shader reads {}{} (space {}), which the root signature does not hold", StageName(stage), readOnly ? 't' : 'u', reg, space);
		}
		// A null layout skips this step. The fault text names the vertex shader whatever the
		// stage, so a layout belongs with a vertex stage alone.
		if (inputLayout)
			for (const auto& input : resources.stage_inputs)
			{
				const std::string semantic = reflection.get_decoration_string(input.id, spv::DecorationUserSemantic);
				const auto [name, index] = SplitSemantic(semantic);
				const bool found = std::any_of(inputLayout->begin(), inputLayout->end(), [&](const InputElementRecord& element) {
					return SplitSemantic(element.SemanticName).first == name && element.SemanticIndex == index;
				});
				if (!found)
					return fmt::format("the vertex shader takes input {}{}, which the input layout does not give", name, index);
			}
	}
	catch (const spirv_cross::CompilerError& error)
	{
		// SPIRV-Cross throws on a module it cannot parse or reflect; here that becomes an ordinary
		// fault text.
		return fmt::format("the {} shader's SPIR-V cannot be read: {}", StageName(stage), error.what());
	}
	return {};
}

} // namespace Zelvane::D3D12StandIn
