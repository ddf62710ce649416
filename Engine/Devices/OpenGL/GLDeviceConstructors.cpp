// OpenGL's constructors of the device objects, installed by the context as it is made.
#include "Devices/OpenGL/GLDeviceConstructors.h"

#include "Devices/OpenGL/Buffers/GLIndexBuffer.h"
#include "Devices/OpenGL/Buffers/GLStorageBuffer.h"
#include "Devices/OpenGL/Buffers/GLUniformBuffer.h"
#include "Devices/OpenGL/Buffers/GLVertexBuffer.h"
#include "Devices/OpenGL/GLCommandBuffer.h"
#include "Devices/OpenGL/GLFramebuffer.h"
#include "Devices/OpenGL/GLPipeline.h"
#include "Devices/OpenGL/GLRenderPass.h"
#include "Devices/OpenGL/GLShader.h"
#include "Devices/OpenGL/GLTexture.h"
#include "Renderer/DeviceConstructors.h"

#include <utility>

namespace Zelvane {

namespace {
	// Only Type is named in the table below; Base and Args are deduced from the type of the field
	// being filled. Reference parameters therefore stay references and are forwarded as such.
	template<typename Type, typename Base, typename... Args>
	Ref<Base> Make(Args... args)
	{
		return Ref<Base>(new Type(std::forward<Args>(args)...));
	}

	// Repeated entries are not duplicates: the field's signature selects the constructor.
	// GLVertexBuffer takes a size alone for one field, and data with a size for the other.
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

// Has to run before a factory is asked for an OpenGL object. The table is constant, so calling
// this again installs the same entries.
void InstallGLDeviceConstructors()
{
	InstallDeviceConstructors(RendererAPIType::OpenGL, Constructors);
}

}
