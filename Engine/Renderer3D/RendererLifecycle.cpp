// Renderer's start and stop: they make the API object and start both renderers, so they sit
// above them rather than in the renderer core the back ends link against.
#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer3D/Renderer3D.h"

#include <memory>

namespace Zelvane {

namespace {
	std::unique_ptr<RendererAPI> s_RendererAPI;
}

void Renderer::Init()
{
	s_RendererAPI = RendererAPI::Create();
	if (s_RendererAPI)
		s_RendererAPI->Init();
	Renderer2D::Init();
	Renderer3D::Init();
}

void Renderer::Shutdown()
{
	Renderer3D::Shutdown();
	Renderer2D::Shutdown();
	FlushResourceFreeQueues();
}

void Renderer::OnWindowResize(uint32_t width, uint32_t height)
{
	if (s_RendererAPI)
		s_RendererAPI->SetViewport(0, 0, width, height);
}

}
