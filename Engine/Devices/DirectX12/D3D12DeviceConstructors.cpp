// Direct3D 12's constructors of the device objects, installed by the context as it is made.
#include "Devices/DirectX12/D3D12DeviceConstructors.h"

#include "Devices/DirectX12/D3D12Buffer.h"
#include "Devices/DirectX12/D3D12CommandBuffer.h"
#include "Devices/DirectX12/D3D12Context.h"
#include "Devices/DirectX12/D3D12Framebuffer.h"
#include "Devices/DirectX12/D3D12Pipeline.h"
#include "Devices/DirectX12/D3D12RenderPass.h"
#include "Devices/DirectX12/D3D12Shader.h"
#include "Devices/DirectX12/D3D12Texture.h"
#include "Renderer/DeviceConstructors.h"

#include <utility>

namespace Zelvane {

namespace {
	// Direct3D 12 objects live on the context's device: none while no context exists.
	template<typename Type, typename Base, typename... Args>
	Ref<Base> Make(Args... args)
	{
		// Callers get a null Ref rather than an object when no context exists, so they have to
		// test the result before using it.
		if (!D3D12Context::Get())
			return nullptr;
		// Args are exactly the parameter types of the table field being filled, so the forward
		// moves a by-value argument into the constructor and passes a reference on as a reference.
		return Ref<Base>(new Type(std::forward<Args>(args)...));
	}

	// Type alone is written out; Base and Args are deduced from the function pointer type of the
	// field. That is how one constructor family serves several fields: the four Texture2D entries
	// name the same type yet call the overload matching their own parameters. A field whose
	// parameters fit no constructor fails to compile here.
	constexpr DeviceConstructors Constructors = {
		.MakeFramebuffer = Make<D3D12Framebuffer>,
		.MakeRenderPass = Make<D3D12RenderPass>,
		.MakeCommandBuffer = Make<D3D12CommandBuffer>,
		.MakePipeline = Make<D3D12Pipeline>,
		.MakeShader = Make<D3D12Shader>,
		.MakeVertexBuffer = Make<D3D12VertexBuffer>,
		.MakeFilledVertexBuffer = Make<D3D12VertexBuffer>,
		.MakeIndexBuffer = Make<D3D12IndexBuffer>,
		.MakeUniformBuffer = Make<D3D12UniformBuffer>,
		.MakeStorageBuffer = Make<D3D12StorageBuffer>,
		.MakeTextureCube = Make<D3D12TextureCube>,
		.MakeTexture2D = Make<D3D12Texture2D>,
		.MakeAttachmentTexture2D = Make<D3D12Texture2D>,
		.MakeImageTexture2D = Make<D3D12Texture2D>,
		.MakeFloatTexture2D = Make<D3D12Texture2D>,
	};
}

void InstallD3D12DeviceConstructors()
{
	// The table has static storage and is constant, so installing it again hands over the same
	// entries.
	InstallDeviceConstructors(RendererAPIType::DirectX12, Constructors);
}

}
