#include "Content/Material.h"

namespace Zelvane {

void Material::UploadUniforms()
{
	if (UniformData.empty())
	{
		UniformBuffer = nullptr;
		m_UniformBufferSize = 0;
		return;
	}
	const auto size = static_cast<uint32_t>(UniformData.size());
	if (!UniformBuffer || m_UniformBufferSize != size)
	{
		UniformBuffer = Zelvane::UniformBuffer::Create(size, 30);
		m_UniformBufferSize = size;
	}
	if (UniformBuffer)
		UniformBuffer->SetData(UniformData.data(), size, 0);
}

}
