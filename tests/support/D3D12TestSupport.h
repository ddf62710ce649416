#pragma once

#include "Platform/DirectX12/D3D12Context.h"
#include "D3D12StandIn/StandInControl.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/Shader.h"
#include "System/File/VFS.h"
#include "support/ScopedRendererAPI.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Zelvane::Testing {

// A scratch folder, a fresh VFS and a Direct3D 12 context on the stand-in without a window.
// Any message of the device fails the test unless the test takes it.
class D3D12Test : public ScratchFolderTest
{
protected:
	void SetUp() override
	{
		ScratchFolderTest::SetUp();
		VFS::Initialize();
		D3D12StandIn::ResetControl();
		Context = std::make_unique<D3D12Context>(nullptr, 64, 64);
		ASSERT_TRUE(Context->Init());
	}
	void TearDown() override
	{
		Renderer::FlushResourceFreeQueues();
		// The messages are read from the live device: held past the context, it still reports
		// what the context's shutdown posts.
		Microsoft::WRL::ComPtr<ID3D12Device> device = Context ? Context->GetDevice() : nullptr;
		Context.reset();
		EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
		device.Reset();
		D3D12StandIn::ResetControl();
		ScratchFolderTest::TearDown();
	}
	Ref<Shader> WriteShader(const std::string& name, const std::string& source)
	{
		std::filesystem::create_directories("Shaders");
		std::ofstream("Shaders/" + name, std::ios::binary | std::ios::trunc) << source;
		return Shader::Create("Shaders/" + name);
	}
	std::vector<std::string> TakeMessages()
	{
		D3D12StandIn::WaitGpuIdle();
		return D3D12StandIn::TakeMessages();
	}

	ScopedRendererAPI Api{ RendererAPIType::DirectX12 };
	std::unique_ptr<D3D12Context> Context;
};

}
