/*
 * Runs the GUI library's window and Direct3D 12 back ends on the engine's context and offers them
 * as a table of functions. Init takes one descriptor for the font and one for a null view from the
 * shader-visible heap; NewFrame and Render then serve each frame, and Shutdown gives the
 * descriptors back. The handles and s_Unusable are shared by all of them: once NewFrame sets the
 * flag, it and Render do nothing until Shutdown clears it.
 */
#include "Devices/DirectX12/D3D12Gui.h"

#include "Core/Log.h"
#include "Devices/DirectX12/D3D12Context.h"

#include <backends/imgui_impl_dx12.h>
#include <backends/imgui_impl_glfw.h>
#include <imgui.h>

namespace Zelvane {

namespace {
	D3D12_CPU_DESCRIPTOR_HANDLE s_FontCpu{};
	D3D12_GPU_DESCRIPTOR_HANDLE s_FontGpu{};
	D3D12_CPU_DESCRIPTOR_HANDLE s_NullCpu{};
	D3D12_GPU_DESCRIPTOR_HANDLE s_NullGpu{};
	// Set when the back end could not make its pipeline and font texture.
	bool s_Unusable = false;
}

void ImGuiSrvDescriptorAlloc(D3D12_CPU_DESCRIPTOR_HANDLE* cpuHandle, D3D12_GPU_DESCRIPTOR_HANDLE* gpuHandle)
{
	D3D12DescriptorAllocation allocation;
	if (D3D12Context* context = D3D12Context::Get())
		allocation = context->GetSrvHeap().Allocate();
	*cpuHandle = allocation.CpuHandle;
	*gpuHandle = allocation.GpuHandle;
}

void ImGuiSrvDescriptorFree(D3D12_CPU_DESCRIPTOR_HANDLE cpuHandle, D3D12_GPU_DESCRIPTOR_HANDLE)
{
	D3D12Context* context = D3D12Context::Get();
	if (context && cpuHandle.ptr)
		context->GetSrvHeap().Free(cpuHandle);
}

namespace D3D12Gui {

bool Init(GLFWwindow* window)
{
	D3D12Context* context = D3D12Context::Get();
	if (!context || !context->GetDevice())
	{
		ZV_CORE_ERROR("[ImGui] The window has no Direct3D 12 device; the GUI is not drawn");
		return false;
	}
	ImGuiSrvDescriptorAlloc(&s_FontCpu, &s_FontGpu);
	ImGuiSrvDescriptorAlloc(&s_NullCpu, &s_NullGpu);
	if (!s_FontCpu.ptr || !s_NullCpu.ptr)
	{
		ZV_CORE_ERROR("[ImGui] No descriptor is left for the GUI's font; the GUI is not drawn");
		// Gives back whichever of the two descriptors was obtained; the back ends have not started
		// yet, so Shutdown skips them.
		Shutdown();
		return false;
	}
	ImGui_ImplGlfw_InitForOther(window, true);
	ImGui_ImplDX12_Init(context->GetDevice(), D3D12Context::BackBufferCount, DXGI_FORMAT_R8G8B8A8_UNORM, context->GetSrvHeap().GetHeap(), s_FontCpu, s_FontGpu);

	D3D12_SHADER_RESOURCE_VIEW_DESC nullView{ DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_SRV_DIMENSION_TEXTURE2D, D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING };
	nullView.Texture2D.MipLevels = 1;
	// With no resource to take them from, the format and dimension must come from the description.
	// Sampling such a view reads zeros.
	context->GetDevice()->CreateShaderResourceView(nullptr, &nullView, s_NullCpu);
	return true;
}

void NewFrame()
{
	if (s_Unusable)
		return;
	ImGui_ImplDX12_NewFrame();
	// The font texture is the back end's last device object; without it, it made none.
	ImGuiIO& io = ImGui::GetIO();
	if (!io.Fonts->TexID)
	{
		ZV_CORE_ERROR("[ImGui] The GUI's Direct3D 12 pipeline could not be made; the GUI is not drawn");
		s_Unusable = true;
		io.Fonts->Build(); // the GUI's frames still run
	}
}

void Render(ImDrawData* drawData)
{
	D3D12Context* context = D3D12Context::Get();
	// Without a begun frame there is no open command list to record into.
	if (!context || !context->IsFrameBegun() || s_Unusable)
		return;
	// An image without a texture samples the null view rather than descriptor address 0.
	for (int i = 0; i < drawData->CmdListsCount; ++i)
		for (ImDrawCmd& command : drawData->CmdLists[i]->CmdBuffer)
			if (!command.UserCallback && !command.TextureId)
				command.TextureId = reinterpret_cast<ImTextureID>(s_NullGpu.ptr);
	ID3D12GraphicsCommandList* list = context->GetCommandList();
	const D3D12_CPU_DESCRIPTOR_HANDLE rtv = context->GetCurrentBackBufferRTV();
	// The back buffer is bound alone, with no depth target, because the library's draw call does
	// not set render targets itself.
	list->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
	ImGui_ImplDX12_RenderDrawData(drawData, list);
}

D3D12_GPU_DESCRIPTOR_HANDLE NullView()
{
	return s_NullGpu;
}

void Shutdown()
{
	if (D3D12Context* context = D3D12Context::Get())
	{
		// Set once the renderer back end has started, so a Shutdown after a failed Init doesn't
		// stop what never ran.
		if (ImGui::GetIO().BackendRendererUserData)
		{
			// Submitted frames may still use the font texture and the vertex buffers released
			// next.
			context->WaitForGpu();
			ImGui_ImplDX12_Shutdown();
			ImGui_ImplGlfw_Shutdown();
		}
	}
	ImGuiSrvDescriptorFree(s_FontCpu, s_FontGpu);
	ImGuiSrvDescriptorFree(s_NullCpu, s_NullGpu);
	s_FontCpu = s_NullCpu = {};
	s_Unusable = false;
	s_FontGpu = s_NullGpu = {};
}

}

const GuiBackend D3D12GuiBackend = { D3D12Gui::Init, D3D12Gui::NewFrame, D3D12Gui::Render, D3D12Gui::Shutdown };

}
