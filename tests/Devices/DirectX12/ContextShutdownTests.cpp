#include "support/D3D12TestSupport.h"
#include "Devices/DirectX12/D3D12Texture.h"

namespace Zelvane::Testing {
namespace {

using ContextShutdown = D3D12Test;

// Objects whose last reference goes after the renderer shut down (layers, the GUI) queue their
// releases; they run when the context goes, while its heaps exist, and none is left for a later
// renderer's frames to run against a context that is gone.
TEST_F(ContextShutdown, ReleasesQueuedAfterShutdownRunBeforeTheContextGoes)
{
	Renderer::FlushResourceFreeQueues();
	Ref<Texture2D> texture = Texture2D::Create(2, 2, TextureSpecification{}, {});
	ASSERT_TRUE(texture);
	const uint64_t before = D3D12StandIn::LiveResourceCount();
	texture = nullptr;
	bool ran = false;
	Renderer::SubmitResourceFree([&] { ran = D3D12Context::Get() != nullptr; });
	EXPECT_EQ(D3D12StandIn::LiveResourceCount(), before) << "the release waits for its frame";

	Context.reset();
	EXPECT_TRUE(ran) << "the queue ran while the context still existed";
	bool later = false;
	Renderer::SubmitResourceFree([&] { later = true; });
	Renderer::FlushResourceFreeQueues();
	EXPECT_TRUE(later) << "only what was queued afterwards is left";
}

}
}
