#pragma once

#include "D3D12StandIn/D3D12.h"
#include "Renderer/RendererCapabilities.h"

struct GLFWwindow;
struct ImDrawData;

namespace Zelvane {

// The GUI library's descriptor callbacks: persistent descriptors of the context's shader-visible
// heap. Allocation gives null handles when the heap is full or no context exists.
void ImGuiSrvDescriptorAlloc(D3D12_CPU_DESCRIPTOR_HANDLE* cpuHandle, D3D12_GPU_DESCRIPTOR_HANDLE* gpuHandle);
void ImGuiSrvDescriptorFree(D3D12_CPU_DESCRIPTOR_HANDLE cpuHandle, D3D12_GPU_DESCRIPTOR_HANDLE gpuHandle);

// The GUI's window and Direct3D 12 renderer back ends on the live context.
namespace D3D12Gui {
	// False (logged) when no context runs or no descriptor is left for the font.
	bool Init(GLFWwindow* window);
	void NewFrame();
	// Records the draw data on the frame command list, into the back buffer, when a frame is begun.
	void Render(ImDrawData* drawData);
	// What GUI images without a texture sample; null before Init.
	D3D12_GPU_DESCRIPTOR_HANDLE NullView();
	void Shutdown();
}

extern const GuiBackend D3D12GuiBackend;

}
