/*
 * Keeps a material's raw parameter bytes in step with its shader's uniform block and copies them
 * to the GPU; resizing has to come before uploading, which takes its size from the bytes.
 */
#include "Content/Material.h"

namespace Zelvane {

const ShaderUniformBuffer* FindMaterialParamsBlock(const ShaderReflection& reflection)
{
	for (const ShaderUniformBuffer& block : reflection.UniformBuffers)
		if (block.Binding == MaterialParamsBinding)
			return &block;
	return nullptr;
}

void Material::ResizeUniformData()
{
	if (ResolvedShader && !ResolvedShader->Compiled)
		return;
	const ShaderUniformBuffer* block = ResolvedShader ? FindMaterialParamsBlock(ResolvedShader->GetReflection()) : nullptr;
	if (block && block->Size != 0)
	{
		// Existing bytes survive a resize and added ones are zero, while a block of size 0 is
		// handled like a missing one.
		Params.resize(block->Size, 0);
		return;
	}
	Params.clear();
	ParamsBuffer = nullptr;
}

void Material::UploadUniforms()
{
	if (Params.empty())
	{
		ParamsBuffer = nullptr;
		ParamsBufferSize = 0;
		return;
	}
	const auto size = static_cast<uint32_t>(Params.size());
	if (!ParamsBuffer || ParamsBufferSize != size)
	{
		ParamsBuffer = UniformBuffer::Create(size, MaterialParamsBinding);
		ParamsBufferSize = size;
	}
	if (ParamsBuffer)
		ParamsBuffer->SetData(Params.data(), size, 0);
}

}
