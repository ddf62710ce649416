#pragma once

#include "Devices/DirectX12/D3D12Context.h"
#include "D3D12StandIn/StandInControl.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/Shader.h"
#include "Files/VFS.h"
#include "support/ScopedRendererAPI.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Zelvane::Testing {

// A scratch folder, and the stand-in device's switches, records and messages cleared before and
// after the test; the renderer API comes back as it was (and is api for the test when given).
class StandInTest : public ScratchFolderTest
{
protected:
	StandInTest() = default;
	explicit StandInTest(RendererAPIType api) : m_Api(api) {}

	void SetUp() override
	{
		ScratchFolderTest::SetUp();
		D3D12StandIn::ResetControl();
	}
	void TearDown() override
	{
		D3D12StandIn::ResetControl();
		ScratchFolderTest::TearDown();
	}
	// What the device posted, once its queue has run dry.
	static std::vector<std::string> TakeMessages()
	{
		D3D12StandIn::WaitGpuIdle();
		return D3D12StandIn::TakeMessages();
	}

private:
	ScopedRendererAPI m_Api;
};

// A fresh VFS and a Direct3D 12 context on the stand-in without a window.
// Any message of the device fails the test unless the test takes it.
class D3D12Test : public StandInTest
{
protected:
	D3D12Test() : StandInTest(RendererAPIType::DirectX12) {}

	void SetUp() override
	{
		StandInTest::SetUp();
		VFS::Initialize();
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
		StandInTest::TearDown();
	}
	Ref<Shader> WriteShader(const std::string& name, const std::string& source)
	{
		std::filesystem::create_directories("Shaders");
		std::ofstream("Shaders/" + name, std::ios::binary | std::ios::trunc) << source;
		return Shader::Create("Shaders/" + name);
	}

	std::unique_ptr<D3D12Context> Context;
};

}
