// OpenGL's constructors of the device objects, installed by the context as it is made.
#include "Platform/OpenGL/GLDeviceConstructors.h"

#include "Platform/OpenGL/Buffers/GLIndexBuffer.h"
#include "Platform/OpenGL/Buffers/GLStorageBuffer.h"
#include "Platform/OpenGL/Buffers/GLUniformBuffer.h"
#include "Platform/OpenGL/Buffers/GLVertexBuffer.h"
#include "Platform/OpenGL/GLCommandBuffer.h"
#include "Platform/OpenGL/GLFramebuffer.h"
#include "Platform/OpenGL/GLPipeline.h"
#include "Platform/OpenGL/GLRenderPass.h"
#include "Platform/OpenGL/GLShader.h"
#include "Platform/OpenGL/GLTexture.h"
#include "Renderer/DeviceConstructors.h"

#include <utility>

namespace Zelvane {

namespace {
	template<typename Type, typename Base, typename... Args>
	Ref<Base> Make(Args... args)
	{
		return Ref<Base>(new Type(std::forward<Args>(args)...));
	}

	constexpr DeviceConstructors Constructors = {
		.MakeFramebuffer = Make<GLFramebuffer>,
		.MakeRenderPass = Make<GLRenderPass>,
		.MakeCommandBuffer = Make<GLCommandBuffer>,
		.MakePipeline = Make<GLPipeline>,
		.MakeShader = Make<GLShader>,
		.MakeVertexBuffer = Make<GLVertexBuffer>,
		.MakeFilledVertexBuffer = Make<GLVertexBuffer>,
		.MakeIndexBuffer = Make<GLIndexBuffer>,
		.MakeUniformBuffer = Make<GLUniformBuffer>,
		.MakeStorageBuffer = Make<GLStorageBuffer>,
		.MakeTextureCube = Make<GLTextureCube>,
		.MakeTexture2D = Make<GLTexture2D>,
		.MakeAttachmentTexture2D = Make<GLTexture2D>,
		.MakeImageTexture2D = Make<GLTexture2D>,
		.MakeFloatTexture2D = Make<GLTexture2D>,
	};
}

void InstallGLDeviceConstructors()
{
	InstallDeviceConstructors(RendererAPIType::OpenGL, Constructors);
}

}
