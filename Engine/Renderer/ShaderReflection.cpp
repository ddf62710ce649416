/*
 * Reads the resources one shader stage declares out of its SPIR-V and merges them into a record
 * shared by the stages of a shader. ReflectShaderStage parses the words with SPIRV-Cross and
 * passes the resource lists to Reflect, which looks up each buffer and sampler by set and binding
 * before it adds an entry. Called once per stage on the same record, it builds up the whole
 * shader, and the order of the calls decides the order of the entries.
 */
#include "Renderer/ShaderReflection.h"

#include <spirv_cross/spirv_reflect.hpp>

#include <algorithm>
#include <exception>

namespace Zelvane {

namespace {
	// Maps by component type and shape; array dimensions are not looked at, so float[4] is still
	// Float. Integer and boolean vectors, non-square matrices, 2x2 matrices and structs give None.
	ShaderUniformType UniformTypeOf(const spirv_cross::SPIRType& type)
	{
		using Base = spirv_cross::SPIRType::BaseType;
		const bool scalar = type.vecsize == 1 && type.columns == 1;
		switch (type.basetype)
		{
		case Base::Float:
			// Counts on Float to Float4 having consecutive values: a vec3 gives 1 + 3 - 1 = 3,
			// which is Float3.
			if (type.columns == 1 && type.vecsize >= 1 && type.vecsize <= 4)
				return static_cast<ShaderUniformType>(static_cast<uint8_t>(ShaderUniformType::Float) + type.vecsize - 1);
			if (type.columns == 3 && type.vecsize == 3)
				return ShaderUniformType::Mat3;
			if (type.columns == 4 && type.vecsize == 4)
				return ShaderUniformType::Mat4;
			return ShaderUniformType::None;
		case Base::Int: return scalar ? ShaderUniformType::Int : ShaderUniformType::None;
		case Base::UInt: return scalar ? ShaderUniformType::UInt : ShaderUniformType::None;
		case Base::Boolean: return scalar ? ShaderUniformType::Bool : ShaderUniformType::None;
		default: return ShaderUniformType::None;
		}
	}

	uint32_t ArrayCountOf(const spirv_cross::SPIRType& type)
	{
		// A type that is not an array counts as one element. SPIRV-Cross records 0 for an array
		// without a declared size.
		return type.array.empty() ? 1 : type.array[0];
	}

	void ReflectStructMembers(const spirv_cross::Compiler& compiler, const spirv_cross::SPIRType& blockType, std::vector<ShaderUniform>& members)
	{
		members.clear();
		members.reserve(blockType.member_types.size());
		for (uint32_t i = 0; i < blockType.member_types.size(); i++)
		{
			const spirv_cross::SPIRType& memberType = compiler.get_type(blockType.member_types[i]);
			ShaderUniform& member = members.emplace_back();
			member.Name = compiler.get_member_name(blockType.self, i);
			// Names are debug information and may have been stripped; the third member of such a
			// block becomes "param2".
			if (member.Name.empty())
				member.Name = "param" + std::to_string(i);
			// Offset is in bytes from the start of the block. Size covers a whole array, not one
			// element.
			member.Offset = compiler.type_struct_member_offset(blockType, i);
			member.Size = static_cast<uint32_t>(compiler.get_declared_struct_member_size(blockType, i));
			member.Type = UniformTypeOf(memberType);
			member.ArrayCount = ArrayCountOf(memberType);
		}
	}

	// The entry declared first at (set, binding), or null.
	template<typename Entry>
	Entry* FindBinding(std::vector<Entry>& entries, uint32_t set, uint32_t binding)
	{
		// The pointer refers into the vector, so it is valid only until the next entry is added.
		auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.Set == set && e.Binding == binding; });
		return it == entries.end() ? nullptr : &*it;
	}

	void Reflect(const spirv_cross::Compiler& compiler, const spirv_cross::ShaderResources& resources,
		ShaderReflection& reflection, uint32_t stageBit, bool withStorageBuffers)
	{
		for (const spirv_cross::Resource& resource : resources.uniform_buffers)
		{
			const uint32_t set = compiler.get_decoration(resource.id, spv::DecorationDescriptorSet);
			const uint32_t binding = compiler.get_decoration(resource.id, spv::DecorationBinding);
			// The first declaration wins: a later stage adds its bit but leaves name, size and
			// members alone. A block seen with bit 1 and then bit 2 ends with Stages 3.
			if (ShaderUniformBuffer* existing = FindBinding(reflection.UniformBuffers, set, binding))
			{
				existing->Stages |= stageBit;
				continue;
			}
			const spirv_cross::SPIRType& type = compiler.get_type(resource.base_type_id);
			ShaderUniformBuffer& buffer = reflection.UniformBuffers.emplace_back();
			buffer.Name = resource.name;
			buffer.Set = set;
			buffer.Binding = binding;
			buffer.Size = static_cast<uint32_t>(compiler.get_declared_struct_size(type));
			buffer.MemberCount = static_cast<uint32_t>(type.member_types.size());
			buffer.Stages = stageBit;
			ReflectStructMembers(compiler, type, buffer.Members);
		}

		for (const spirv_cross::Resource& resource : resources.sampled_images)
		{
			const uint32_t set = compiler.get_decoration(resource.id, spv::DecorationDescriptorSet);
			const uint32_t binding = compiler.get_decoration(resource.id, spv::DecorationBinding);
			if (ShaderSampledImage* existing = FindBinding(reflection.SampledImages, set, binding))
			{
				existing->Stages |= stageBit;
				continue;
			}
			reflection.SampledImages.push_back({ resource.name, set, binding, ArrayCountOf(compiler.get_type(resource.type_id)), stageBit });
		}

		if (withStorageBuffers)
		{
			for (const spirv_cross::Resource& resource : resources.storage_buffers)
			{
				const uint32_t set = compiler.get_decoration(resource.id, spv::DecorationDescriptorSet);
				const uint32_t binding = compiler.get_decoration(resource.id, spv::DecorationBinding);
				if (ShaderStorageBuffer* existing = FindBinding(reflection.StorageBuffers, set, binding))
				{
					existing->Stages |= stageBit;
					continue;
				}
				// GLSL puts readonly on the members of a block; this query combines the variable's
				// own flags with those that all members share.
				const bool readOnly = compiler.get_buffer_block_flags(resource.id).get(spv::DecorationNonWritable);
				reflection.StorageBuffers.push_back({ resource.name, set, binding, readOnly, stageBit });
			}
		}

		for (const spirv_cross::Resource& resource : resources.push_constant_buffers)
		{
			const uint32_t size = static_cast<uint32_t>(compiler.get_declared_struct_size(compiler.get_type(resource.base_type_id)));
			// Offset is recorded as 0 and Size spans the whole block. Two stages that declare the
			// same block leave two entries.
			reflection.PushConstants.push_back({ resource.name, 0, size, stageBit });
		}
	}
}

bool ReflectShaderStage(ShaderReflection& reflection, uint32_t stageBit, const std::vector<uint32_t>& words,
	bool withStorageBuffers, ShaderStageResourceCounts& outCounts, std::string& outError)
{
	// Reflect into a copy, so SPIR-V that throws half-way adds nothing.
	ShaderReflection updated = reflection;
	try
	{
		const spirv_cross::CompilerReflection compiler(words);
		const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
		// Filled before the merge, so the counts may be set even when a later step throws and the
		// call returns false.
		outCounts = { resources.uniform_buffers.size(), resources.sampled_images.size() };
		Reflect(compiler, resources, updated, stageBit, withStorageBuffers);
	}
	catch (const std::exception& e)
	{
		outError = e.what();
		return false;
	}
	// Reached only when nothing threw, so the caller's record changes all at once.
	reflection = std::move(updated);
	return true;
}

}
