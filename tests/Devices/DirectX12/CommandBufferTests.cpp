/*
 * Records draws, passes and dispatches through CommandBuffer, runs them, and compares the draw log
 * of the D3D12StandIn layer with what was bound. The fixture opens a frame in SetUp; a test binds
 * resources, records work and calls Draw, which submits the frame, waits and hands back the log.
 * Bindings are gathered per call: a graphics draw consumes them, and whatever it lacks is filled
 * with the null view or the dummy constant buffer. Expected descriptor tables are compared by
 * resource name, so the textures and attachments to be looked up are given names. Recording after
 * Draw needs a new BeginFrame.
 */
#include "support/D3D12TestSupport.h"
#include "support/StandInFixture.h"
#include "Devices/DirectX12/D3D12Buffer.h"
#include "Devices/DirectX12/D3D12CommandBuffer.h"
#include "Devices/DirectX12/D3D12Framebuffer.h"
#include "Devices/DirectX12/D3D12Pipeline.h"
#include "Devices/DirectX12/D3D12Texture.h"
#include "Renderer/CommandBuffer.h"
#include "support/LogCapture.h"

namespace Zelvane::Testing {
namespace {

namespace SI = D3D12StandIn;

// Two uniform buffers (b0, b1), a four-element array at binding 2 and a single texture at binding 6:
// the table is [2:0..3, 6:0] at offsets 0..4.
const char* const Textured = R"(
#type vertex
#version 450
layout(location = 0) in vec3 a_Position;
layout(std140, binding = 0) uniform Camera { mat4 ViewProjection; } u_Camera;
layout(std140, binding = 1) uniform Object { vec4 Tint; } u_Object;
void main() { gl_Position = u_Camera.ViewProjection * vec4(a_Position, 1.0) + u_Object.Tint; }
#type fragment
#version 450
layout(location = 0) out vec4 o_Colour;
layout(binding = 2) uniform sampler2D u_Array[4];
layout(binding = 6) uniform sampler2D u_Single;
void main() { o_Colour = texture(u_Array[0], vec2(0.5)) + texture(u_Array[3], vec2(0.5)) + texture(u_Single, vec2(0.5)); }
)";

// Root parameter positions in the Textured pipeline: b0, b1, then the one table holding all five
// texture descriptors. TableOf relies on them, so they must follow the shader's bindings.
constexpr size_t CameraParam = 0, ObjectParam = 1, TableParam = 2;

// Draws into a colour, an id and a depth target.
const char* const IntoTargets = R"(
#type vertex
#version 450
layout(location = 0) in vec3 a_Position;
void main() { gl_Position = vec4(a_Position, 1.0); }
#type fragment
#version 450
layout(location = 0) out vec4 o_Colour;
layout(location = 1) out int o_Id;
void main() { o_Colour = vec4(1.0); o_Id = 3; }
)";

using F = FramebufferTextureFormat;

// A begun frame on the back buffer with the textured pipeline, a quad's buffers and a command
// buffer from the factory. Draw() submits the frame and returns what the GPU thread drew.
class D3D12CommandBufferTest : public D3D12Test
{
protected:
	void SetUp() override
	{
		D3D12Test::SetUp();
		// The last viewport is kept outside any one command buffer, so a value from an earlier
		// test would otherwise reach the scissor test, which expects none to be set.
		D3D12CommandBuffer::ResetLastViewport();
		PipelineSpecification specification;
		specification.Shader = WriteShader("Textured.glsl", Textured);
		ASSERT_TRUE(specification.Shader->Compiled);
		specification.Layout = { { "a_Position", VertexAttributeType::Float3 } };
		specification.DebugName = "Textured";
		TexturedPipeline = Pipeline::Create(specification);
		ASSERT_NE(TexturedPipeline.As<D3D12Pipeline>()->GetPipelineState(), nullptr);
		SI::TakePipelineRecords();

		// Four positions of three floats, all zero. The triangles therefore have no area and cover
		// no pixels, which leaves cleared targets untouched by a draw while the draw itself is
		// still logged.
		const float vertices[12] = {};
		Vertices = VertexBuffer::Create(vertices, sizeof(vertices));
		Vertices->SetLayout(specification.Layout);
		const uint32_t indices[6] = { 0, 1, 2, 2, 3, 0 };
		Indices = IndexBuffer::Create(indices, 6);
		Commands = CommandBuffer::Create();
		ASSERT_NE(Commands.As<D3D12CommandBuffer>().Raw(), nullptr);
		Context->BeginFrame();
	}
	void TearDown() override
	{
		// A test that ended in Draw has already closed its frame. One that stopped early at an
		// ASSERT still has it open, and its recorded commands must be submitted and finished
		// before the resources they use are released.
		if (Context->IsFrameBegun())
			Context->SwapBuffers();
		Context->WaitForGpu();
		// Released before the context's tear-down, which runs the deferred releases they queue.
		Commands = nullptr;
		Indices = nullptr;
		Vertices = nullptr;
		TexturedPipeline = nullptr;
		D3D12Test::TearDown();
	}

	void BindQuad()
	{
		Commands->SetViewport(0, 0, 64, 64);
		Commands->BindPipeline(TexturedPipeline);
		Commands->BindVertexBuffer(Vertices);
		Commands->BindIndexBuffer(Indices);
	}
	Ref<Texture2D> NamedTexture(const wchar_t* name)
	{
		TextureSpecification specification;
		const Ref<Texture2D> texture = Texture2D::Create(1, 1, specification, {});
		// The name is what the draw log reports for a descriptor, so a table can be checked as a
		// list such as null, null, null, t, null.
		texture.As<D3D12Texture2D>()->GetResource()->SetName(name);
		return texture;
	}
	std::vector<SI::DrawRecord> Draw()
	{
		// SwapBuffers submits the recorded frame, and the wait must come before the log is taken,
		// because the draws are logged as the GPU thread runs them.
		Context->SwapBuffers();
		Context->WaitForGpu();
		return SI::TakeDrawLog();
	}
	// Resource names of a draw's table, "null" for the null view.
	static std::vector<std::string> TableOf(const SI::DrawRecord& draw)
	{
		std::vector<std::string> names;
		for (const SI::DescriptorRecord& entry : draw.RootArguments.at(TableParam).Table)
			names.push_back(entry.Null ? "null" : entry.Resource);
		return names;
	}
	uint64_t DummyAddress() const { return Context->GetDummyConstantBuffer()->GetGPUVirtualAddress(); }

	// A 4x4 framebuffer of colour "colour", ids "ids" and a 32-bit depth.
	Ref<Framebuffer> MakeTargets()
	{
		const Ref<Framebuffer> framebuffer = Framebuffer::Create({ 4, 4, { F::RGBA16F, F::RED_INTEGER, F::DEPTH32F } });
		const auto& attachments = framebuffer.As<D3D12Framebuffer>()->GetColorAttachments();
		EXPECT_EQ(attachments.size(), 2u);
		attachments[0].Resource->SetName(L"colour");
		attachments[1].Resource->SetName(L"ids");
		return framebuffer;
	}
	// Reads the states the framebuffer tracks, colours first and depth last; they change as
	// commands are recorded, before the GPU has run the frame.
	static std::vector<D3D12_RESOURCE_STATES> States(const D3D12Framebuffer& framebuffer)
	{
		std::vector<D3D12_RESOURCE_STATES> states;
		for (const auto& attachment : framebuffer.GetColorAttachments())
			states.push_back(attachment.State);
		states.push_back(framebuffer.GetDepthAttachment().State);
		return states;
	}
	// The depth of the top-left texel of a DEPTH32F attachment, copied out on a one-shot list.
	float ReadDepth(const D3D12Framebuffer& framebuffer)
	{
		ID3D12Resource* depth = framebuffer.GetDepthAttachment().Resource.Get();
		// A texture row in a placed copy is padded to a multiple of 256 bytes: 4 texels of 4 bytes
		// use 16 of them, so four rows take 1024. The footprint below must state the same pitch.
		const D3D12_RESOURCE_DESC desc{ D3D12_RESOURCE_DIMENSION_BUFFER, 0, 256 * 4, 1, 1, 1, DXGI_FORMAT_UNKNOWN, { 1, 0 }, D3D12_TEXTURE_LAYOUT_ROW_MAJOR };
		D3D12MA::Allocation* allocation = nullptr;
		ComPtr<ID3D12Resource> readback = Context->CreateResource(D3D12_HEAP_TYPE_READBACK, desc, D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &allocation);
		EXPECT_TRUE(Context->ImmediateSubmit([&](ID3D12GraphicsCommandList* list) {
			// The depth must be in pixel-shader-resource state on entry, as it is after a pass has
			// ended.
			D3D12_RESOURCE_BARRIER barrier{ D3D12_RESOURCE_BARRIER_TYPE_TRANSITION };
			barrier.Transition = { depth, 0, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_COPY_SOURCE };
			list->ResourceBarrier(1, &barrier);
			D3D12_TEXTURE_COPY_LOCATION to{ readback.Get(), D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT };
			to.PlacedFootprint = { 0, { depth->GetDesc().Format, 4, 4, 1, 256 } };
			D3D12_TEXTURE_COPY_LOCATION from{ depth, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX };
			from.SubresourceIndex = 0;
			list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
			// The swapped barrier puts the depth back where it was. The framebuffer's tracked
			// state isn't told about this copy, so leaving it in COPY_SOURCE would make the next
			// transition start from the wrong state.
			std::swap(barrier.Transition.StateBefore, barrier.Transition.StateAfter);
			list->ResourceBarrier(1, &barrier);
		}));
		// A cleared depth lies between 0 and 1, so -1 coming back means that the readback could
		// not be mapped.
		float value = -1.0f;
		void* mapped = nullptr;
		if (SUCCEEDED(readback->Map(0, nullptr, &mapped)))
		{
			std::memcpy(&value, mapped, sizeof(value));
			readback->Unmap(0, nullptr);
		}
		// The allocation came back through the out-parameter with a reference of its own, so it is
		// released as well as the resource.
		readback.Reset();
		allocation->Release();
		return value;
	}

	Ref<Pipeline> TexturedPipeline;
	Ref<VertexBuffer> Vertices;
	Ref<IndexBuffer> Indices;
	Ref<CommandBuffer> Commands;
};

TEST_F(D3D12CommandBufferTest, DrawsReadWhatWasGatheredForThemAndNothingLater)
{
	const Ref<Texture2D> t = NamedTexture(L"t");
	const Ref<UniformBuffer> camera = UniformBuffer::Create(64, 0);
	BindQuad();
	// Slot 0 gets the camera; slot 1 is left out, so the object parameter falls back to the dummy
	// buffer. The texture goes to binding 2, element 3, which is offset 3 of the table.
	Commands->BindUniformBuffer(camera, 0);
	Commands->BindTexture(t, 2, 3);
	Commands->DrawIndexed(0, 0, 0);
	// The same pipeline again, with nothing gathered.
	Commands->DrawIndexed(3, 1, 2);

	const auto draws = Draw();
	ASSERT_EQ(draws.size(), 2u);
	EXPECT_EQ(draws[0].Type, SI::DrawRecord::Kind::DrawIndexed);
	EXPECT_EQ(draws[0].Count, 6u) << "count 0 draws the bound index buffer";
	EXPECT_EQ(draws[0].RootArguments[CameraParam].Address, camera.As<D3D12UniformBuffer>()->GetGPUAddress(Renderer::GetCurrentFrameIndex()));
	EXPECT_EQ(draws[0].RootArguments[ObjectParam].Address, DummyAddress());
	EXPECT_EQ(TableOf(draws[0]), (std::vector<std::string>{ "null", "null", "null", "t", "null" }));

	EXPECT_EQ(draws[1].Count, 3u);
	EXPECT_EQ(draws[1].Start, 1u);
	EXPECT_EQ(draws[1].BaseVertex, 2);
	// The first draw used up what was gathered: the camera and the texture are gone although
	// nothing unbound them.
	EXPECT_EQ(draws[1].RootArguments[CameraParam].Address, DummyAddress());
	EXPECT_EQ(draws[1].RootArguments[ObjectParam].Address, DummyAddress());
	EXPECT_EQ(TableOf(draws[1]), std::vector<std::string>(5, "null"));
}

TEST_F(D3D12CommandBufferTest, GatheredTexturesComeBeforeAttachmentViewsInTheTable)
{
	const Ref<Framebuffer> targets = MakeTargets();
	const Ref<Texture2D> t = NamedTexture(L"t");
	BindQuad();
	Commands->BindFramebufferColor(targets, 1, 2);
	Commands->BindFramebufferColor(targets, 2, 2); // past the colour attachments: nothing
	Commands->BindFramebufferColor(targets, 0, 6);
	// Binding 6 now has both an attachment and a texture gathered, and the table has a single slot
	// for it, offset 4, where t is expected.
	Commands->BindTexture(t, 6, 0);
	Commands->DrawIndexed();
	Commands->BindFramebufferDepth(targets, 6);
	Commands->DrawIndexed();
	// A cube's view for element 0; a texture viewing an attachment reads the attachment.
	const Ref<TextureCube> cube = TextureCube::Create(4, F::RGBA16F, 1);
	cube.As<D3D12TextureCube>()->GetResource()->SetName(L"cube");
	Commands->BindTextureCube(cube, 2);
	const Ref<Texture2D> view = Texture2D::Create(targets, 0);
	Commands->BindTexture(view, 2, 1);
	Commands->DrawIndexed();

	const auto draws = Draw();
	ASSERT_EQ(draws.size(), 3u);
	EXPECT_EQ(TableOf(draws[0]), (std::vector<std::string>{ "ids", "null", "null", "null", "t" }));
	EXPECT_EQ(TableOf(draws[2]), (std::vector<std::string>{ "cube", "colour", "null", "null", "null" }));
	// Offset 4 is binding 6 again. A depth format cannot be used for a shader view, so the 32-bit
	// depth is read as R32_FLOAT.
	const auto& depthView = draws[1].RootArguments[TableParam].Table[4];
	EXPECT_EQ(depthView.Format, DXGI_FORMAT_R32_FLOAT);
	EXPECT_FALSE(depthView.Null);
}

TEST_F(D3D12CommandBufferTest, ViewsLeftNullByAFullHeapReadTheNullView)
{
	// Drains the CPU-side descriptor heap until Allocate returns a null handle, so that the
	// texture and framebuffer created next get no staging view. Creating them before this loop
	// would defeat the test.
	std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> cpuOnly;
	for (D3D12_CPU_DESCRIPTOR_HANDLE h = Context->GetCpuSrvHeap().Allocate(); h.ptr; h = Context->GetCpuSrvHeap().Allocate())
		cpuOnly.push_back(h);
	const Ref<Texture2D> t = NamedTexture(L"t");
	const Ref<Framebuffer> targets = MakeTargets();
	ASSERT_EQ(t.As<D3D12Texture2D>()->GetStagingSrv().ptr, 0u);
	ASSERT_EQ(targets.As<D3D12Framebuffer>()->GetColorAttachments()[0].StagingSrv.ptr, 0u);
	BindQuad();
	Commands->BindTexture(t, 2, 1);
	Commands->BindFramebufferColor(targets, 0, 6);
	Commands->DrawIndexed();

	const auto draws = Draw();
	ASSERT_EQ(draws.size(), 1u);
	EXPECT_EQ(TableOf(draws[0]), std::vector<std::string>(5, "null"));
	for (const auto h : cpuOnly)
		Context->GetCpuSrvHeap().Free(h);
}

TEST_F(D3D12CommandBufferTest, FramebufferPassesClearTheTargetsAndMoveThemAroundThePass)
{
	const Ref<Framebuffer> targets = MakeTargets();
	D3D12Framebuffer& ours = *targets.As<D3D12Framebuffer>();
	// Ids start at 7, so that -1 afterwards is the pass's clear and not a failed read.
	ASSERT_TRUE(Context->ImmediateSubmit([&](ID3D12GraphicsCommandList* list) {
		// ClearRenderTargetView needs the RENDER_TARGET state, hence the transition before it; the
		// one after returns the attachments to the state they rest in between passes.
		ours.TransitionToRenderTarget(list);
		const float seven[4] = { 7, 7, 7, 7 };
		list->ClearRenderTargetView(ours.GetRTV(1), seven, 0, nullptr);
		ours.TransitionToShaderResource(list);
	}));
	ASSERT_EQ(ours.ReadPixel(1, 0, 0), 7);

	PipelineSpecification specification;
	specification.Shader = WriteShader("Into.glsl", IntoTargets);
	specification.Layout = { { "a_Position", VertexAttributeType::Float3 } };
	specification.ColorFormats = { F::RGBA16F, F::RED_INTEGER };
	specification.DepthFormat = F::DEPTH32F;
	specification.DebugName = "Into";
	const Ref<Pipeline> into = Pipeline::Create(specification);
	SI::TakePipelineRecords();

	RenderPassSpecification passSpecification;
	passSpecification.TargetFramebuffer = targets;
	passSpecification.ClearColor = { 0.1f, 0.2f, 0.3f, 1.0f };
	const D3D12_RESOURCE_STATES shader = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
	Commands->BeginRenderPass(RenderPass::Create(passSpecification));
	EXPECT_EQ(States(ours), (std::vector{ D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_DEPTH_WRITE }));
	Commands->BindPipeline(into);
	Commands->BindVertexBuffer(Vertices);
	Commands->BindIndexBuffer(Indices);
	// The shader would write white and id 3, but the quad has no area, so the values read back at
	// the end are still those of the clear.
	Commands->DrawIndexed();
	Commands->EndRenderPass();
	EXPECT_EQ(States(ours), (std::vector{ shader, shader, shader }));

	// The back buffer: its own size, one target, and the attachments sampled in shader-resource state.
	Commands->BeginRenderPass(RenderPass::Create({}));
	Commands->BindPipeline(TexturedPipeline);
	Commands->BindVertexBuffer(Vertices);
	Commands->BindIndexBuffer(Indices);
	Commands->BindFramebufferColor(targets, 0, 6);
	Commands->DrawIndexed();
	Commands->EndRenderPass();

	const auto draws = Draw();
	ASSERT_EQ(draws.size(), 2u);
	EXPECT_EQ(draws[0].TargetFormats, (std::vector{ DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R32_SINT }));
	EXPECT_EQ(draws[0].Targets, (std::vector<std::string>{ "resource 'colour'", "resource 'ids'" }));
	EXPECT_FALSE(draws[0].DepthTarget.empty());
	// No SetViewport was called, so the 4x4 viewport and the scissor come from the framebuffer;
	// the back buffer pass likewise takes 64x64.
	EXPECT_EQ((std::vector<float>{ draws[0].Viewport.Width, draws[0].Viewport.Height }), (std::vector<float>{ 4, 4 }));
	EXPECT_EQ(draws[0].Scissor.right, 4);
	EXPECT_EQ(draws[1].Targets.size(), 1u);
	EXPECT_EQ((std::vector<float>{ draws[1].Viewport.Width, draws[1].Viewport.Height }), (std::vector<float>{ 64, 64 }));
	EXPECT_EQ(TableOf(draws[1])[4], "colour");

	// RGBA16F rounds 0.1, 0.2 and 0.3 to the nearest half float, hence the tolerance. The later
	// colour of 0.5, 0.25 and 1 is exactly representable and is compared for equality.
	const glm::vec4 colour = ours.ReadPixelFloat(0, 3, 3);
	for (int c = 0; c < 4; ++c)
		EXPECT_NEAR(colour[c], passSpecification.ClearColor[c], 1e-3) << c;
	EXPECT_EQ(ours.ReadPixel(1, 2, 1), -1);
	EXPECT_EQ(ReadDepth(ours), 1.0f);

	// A colour of its own for attachment 0; ids still -1 whatever the colours say.
	Context->BeginFrame();
	// Per-attachment colours take the place of ClearColor. An id target that followed the fives
	// given for attachment 1 would read 5 instead of -1.
	passSpecification.AttachmentClearColors = { { 0.5f, 0.25f, 1.0f, 1.0f }, { 5.0f, 5.0f, 5.0f, 5.0f } };
	Commands->BeginRenderPass(RenderPass::Create(passSpecification));
	Commands->EndRenderPass();
	Draw();
	EXPECT_EQ(ours.ReadPixelFloat(0, 0, 0), glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
	EXPECT_EQ(ours.ReadPixel(1, 0, 0), -1);
}

TEST_F(D3D12CommandBufferTest, ScissorFollowsTheLastViewportOrTheContextSize)
{
	// No SetViewport yet in this run: the context's 64x64. The viewport itself is set on the list.
	const D3D12_VIEWPORT small{ 0, 0, 8, 8, 0, 1 };
	// Set on the list behind the command buffer's back. The first scissor must come out as 64x64,
	// so an 8x8 result would mean that ResetScissor had taken this viewport.
	Context->GetCommandList()->RSSetViewports(1, &small);
	Commands->BindPipeline(TexturedPipeline);
	Commands->BindVertexBuffer(Vertices);
	Commands->BindIndexBuffer(Indices);
	Commands->ResetScissor();
	Commands->DrawIndexed();
	Commands->SetViewport(2, 3, 16, 8);
	Commands->DrawIndexed();
	Commands->SetScissor(1, 2, 3, 4);
	Commands->DrawIndexed();
	Commands->ResetScissor();
	Commands->DrawIndexed();

	const auto draws = Draw();
	ASSERT_EQ(draws.size(), 4u);
	struct Row { LONG Left, Top, Right, Bottom; };
	// SetViewport(2, 3, 16, 8) brings its own scissor, ending at 2 + 16 = 18 and 3 + 8 = 11.
	// SetScissor takes a size too, so 1, 2, 3, 4 ends at 4 and 6. ResetScissor keeps the last
	// viewport's size but starts at the origin, giving 0, 0, 16, 8.
	const Row expected[] = { { 0, 0, 64, 64 }, { 2, 3, 18, 11 }, { 1, 2, 4, 6 }, { 0, 0, 16, 8 } };
	for (size_t i = 0; i < 4; ++i)
	{
		const D3D12_RECT& r = draws[i].Scissor;
		EXPECT_EQ((std::vector<LONG>{ r.left, r.top, r.right, r.bottom }),
			(std::vector<LONG>{ expected[i].Left, expected[i].Top, expected[i].Right, expected[i].Bottom })) << "draw " << i;
	}
	const D3D12_VIEWPORT& viewport = draws[1].Viewport;
	EXPECT_EQ((std::vector<float>{ viewport.TopLeftX, viewport.TopLeftY, viewport.Width, viewport.Height, viewport.MinDepth, viewport.MaxDepth }),
		(std::vector<float>{ 2, 3, 16, 8, 0, 1 }));
}

TEST_F(D3D12CommandBufferTest, IndirectDrawsMakeOneSignaturePerStrideAndDeferTheOldOne)
{
	// Stride 20 reads commands at 0 and 20; stride 32 from offset 48 reads them at 48 and 80.
	uint32_t arguments[28] = {};
	// Each command is five 32-bit values, 20 bytes: index count, instance count, start index, base
	// vertex and start instance.
	const uint32_t first[5] = { 6, 1, 0, 0, 0 }, second[5] = { 3, 2, 3, 1, 0 }, third[5] = { 4, 1, 1, 0, 0 }, fourth[5] = { 5, 3, 0, 2, 0 };
	std::copy(first, first + 5, arguments + 0);
	std::copy(second, second + 5, arguments + 5);
	// Offsets here count 4-byte words: 12 is byte 48 and 20 is byte 80, 32 bytes apart. The last
	// stride ends at 80 + 32 = 112, exactly the size of the 28 words.
	std::copy(third, third + 5, arguments + 12);
	std::copy(fourth, fourth + 5, arguments + 20);
	const Ref<StorageBuffer> buffer = StorageBuffer::Create(sizeof(arguments), 0, true);
	buffer->SetData(arguments, sizeof(arguments));

	BindQuad();
	Commands->DrawIndexedIndirect(nullptr, 0, 1, 20); // records nothing
	Commands->DrawIndexedIndirect(buffer, 0, 2, 20);
	// A new stride needs a new command signature, because the stride is part of its description.
	// The older one has draws recorded with it in this frame, so it can't be destroyed yet.
	Commands->DrawIndexedIndirect(buffer, 48, 2, 32);
	EXPECT_EQ(SI::CommandSignatureCreations(), 2u);
	EXPECT_EQ(SI::LiveCommandSignatures(), 2u) << "the stride-20 signature waits for the frames that use it";
	Commands->DrawIndexedIndirect(buffer, 48, 1, 32);
	EXPECT_EQ(SI::CommandSignatureCreations(), 2u);

	const auto draws = Draw();
	struct Row { uint32_t Count, Instances, Start; int32_t BaseVertex; uint32_t Stride; };
	const Row expected[] = { { 6, 1, 0, 0, 20 }, { 3, 2, 3, 1, 20 }, { 4, 1, 1, 0, 32 }, { 5, 3, 0, 2, 32 }, { 4, 1, 1, 0, 32 } };
	ASSERT_EQ(draws.size(), std::size(expected));
	for (size_t i = 0; i < draws.size(); ++i)
		EXPECT_EQ((std::vector<int64_t>{ draws[i].Count, draws[i].InstanceCount, draws[i].Start, draws[i].BaseVertex, draws[i].IndirectStride }),
			(std::vector<int64_t>{ expected[i].Count, expected[i].Instances, expected[i].Start, expected[i].BaseVertex, expected[i].Stride })) << "draw " << i;

	for (int frame = 0; frame < 3; ++frame)
		Renderer::BeginFrame();
	EXPECT_EQ(SI::LiveCommandSignatures(), 1u);
	// The buffer went back to UNORDERED_ACCESS: it can be written again.
	buffer->SetData(arguments, 20);
}

TEST_F(D3D12CommandBufferTest, TheStandInRefusesMalformedIndirectWork)
{
	ID3D12Device* device = Context->GetDevice();
	ID3D12GraphicsCommandList* list = Context->GetCommandList();
	D3D12_INDIRECT_ARGUMENT_DESC argument{};
	argument.Type = D3D12_INDIRECT_ARGUMENT_TYPE_DRAW_INDEXED;
	ComPtr<ID3D12CommandSignature> signature;
	D3D12_COMMAND_SIGNATURE_DESC desc{ 16, 1, &argument, 0 };
	EXPECT_EQ(device->CreateCommandSignature(&desc, nullptr, IID_ID3D12CommandSignature, &signature), E_INVALIDARG);
	desc.ByteStride = 20;
	// A root signature belongs in this call only when the commands change root arguments; these
	// only draw.
	EXPECT_EQ(device->CreateCommandSignature(&desc, TexturedPipeline.As<D3D12Pipeline>()->GetRootSignature(), IID_ID3D12CommandSignature, &signature), E_INVALIDARG);
	ASSERT_EQ(device->CreateCommandSignature(&desc, nullptr, IID_ID3D12CommandSignature, &signature), S_OK);

	const uint32_t arguments[5] = { 6, 1, 0, 0, 0 };
	const Ref<StorageBuffer> buffer = StorageBuffer::Create(sizeof(arguments), 0, true);
	buffer->SetData(arguments, sizeof(arguments));
	ID3D12Resource* resource = buffer.As<D3D12StorageBuffer>()->GetResource();
	BindQuad();
	Commands->DrawIndexed(); // sets every root parameter
	// Two commands of 20 bytes need 40, and the buffer holds 20. The next call fits, but the
	// buffer is not in INDIRECT_ARGUMENT state.
	list->ExecuteIndirect(signature.Get(), 2, resource, 0, nullptr, 0);
	list->ExecuteIndirect(signature.Get(), 1, resource, 0, nullptr, 0); // still in UNORDERED_ACCESS
	D3D12_RESOURCE_BARRIER barrier{ D3D12_RESOURCE_BARRIER_TYPE_UAV };
	barrier.UAV.pResource = Context->GetDummyConstantBuffer(); // an upload buffer
	list->ResourceBarrier(1, &barrier);

	EXPECT_EQ(Draw().size(), 1u);
	const auto messages = TakeMessages();
	// In order of reporting, not of recording: the state mismatch of the second ExecuteIndirect
	// arrives after the complaint about the barrier recorded behind it.
	const char* const expected[] = { "byte stride 16 is below the arguments' 20 bytes", "a root signature is given",
		"2 commands of 20 bytes from offset 0 pass the 20 bytes", "a UAV barrier on", "RESOURCE_STATE_MISMATCH" };
	ASSERT_EQ(messages.size(), std::size(expected)) << testing::PrintToString(messages);
	for (size_t i = 0; i < messages.size(); ++i)
		EXPECT_NE(messages[i].find(expected[i]), std::string::npos) << messages[i];
	EXPECT_NE(messages[4].find("ExecuteIndirect's arguments"), std::string::npos) << messages[4];
}

// Compute writes what was gathered and nothing else: no dummy buffer, no gathered 2D textures.
TEST_F(D3D12CommandBufferTest, DispatchesSetOnlyTheGatheredBuffersAndViews)
{
	// One descriptor at register 2 in each table. Samplers live in a descriptor heap of their own
	// in D3D12, so they can't share a table with the texture.
	const D3D12_DESCRIPTOR_RANGE textures[] = { { D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 2, 0, 0 } };
	const D3D12_DESCRIPTOR_RANGE samplers[] = { { D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 1, 2, 0, 0 } };
	D3D12_ROOT_PARAMETER parameters[4] = { { D3D12_ROOT_PARAMETER_TYPE_CBV }, { D3D12_ROOT_PARAMETER_TYPE_UAV },
		{ D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE }, { D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE } };
	parameters[0].Descriptor = { 0, 0 };
	parameters[1].Descriptor = { 1, 0 };
	parameters[2].DescriptorTable = { 1, textures };
	parameters[3].DescriptorTable = { 1, samplers };
	const D3D12_ROOT_SIGNATURE_DESC desc{ 4, parameters, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_NONE };
	ComPtr<ID3DBlob> blob, error;
	ASSERT_EQ(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &error), S_OK);
	// Built without a shader; the test fills in the root signature, the pipeline state and the
	// binding maps itself.
	const Ref<D3D12ComputePipeline> pipeline = Ref<D3D12ComputePipeline>::Create(nullptr);
	ASSERT_EQ(Context->GetDevice()->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_ID3D12RootSignature, &pipeline->RootSignature), S_OK);
	const std::vector<uint8_t> code = CompileHlsl(R"(
cbuffer Params : register(b0) { uint Count; };
RWByteAddressBuffer Output : register(u1);
Texture2D Input : register(t2);
SamplerState InputSampler : register(s2);
[numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID) { Output.Store(id.x * 4, Count + uint(Input.SampleLevel(InputSampler, float2(0, 0), 0).x)); }
)", L"cs_6_0");
	ASSERT_FALSE(code.empty());
	const D3D12_COMPUTE_PIPELINE_STATE_DESC state{ pipeline->RootSignature.Get(), { code.data(), code.size() } };
	ASSERT_EQ(Context->GetDevice()->CreateComputePipelineState(&state, IID_ID3D12PipelineState, &pipeline->PipelineState), S_OK);
	SI::TakePipelineRecords();
	// These maps must agree with the parameters above: the uniform buffer at binding 0 is
	// parameter 0, the storage buffer at 1 is parameter 1, and the two tables are parameters 2 and
	// 3.
	pipeline->UniformBufferRootParams = { { 0, 0 } };
	pipeline->StorageBufferRootParams = { { 1, 1 } };
	pipeline->TextureTableEntries = { { 2, 1, 0 } };
	pipeline->TextureTableIndex = 2;
	pipeline->SamplerTableIndex = 3;
	pipeline->TextureTableSize = 1;

	const Ref<Framebuffer> targets = MakeTargets();
	const Ref<UniformBuffer> params = UniformBuffer::Create(16, 0);
	const Ref<UniformBuffer> unused = UniformBuffer::Create(16, 7);
	const Ref<StorageBuffer> output = StorageBuffer::Create(64, 1);
	const Ref<Texture2D> t = NamedTexture(L"t");
	Commands->BindComputePipeline(pipeline);
	Commands->BindUniformBuffer(params, 0);
	Commands->BindUniformBuffer(unused, 7); // no root parameter: ignored
	Commands->BindStorageBuffer(output, 1);
	Commands->BindFramebufferColor(targets, 0, 2);
	Commands->Dispatch(2, 3, 4);
	Commands->ComputeBarrier();
	// Gathered for the same slot that held the colour attachment, yet the dispatch ignores it and
	// the slot reads null.
	Commands->BindTexture(t, 2, 0);
	Commands->Dispatch(1, 1, 1);

	const auto draws = Draw();
	ASSERT_EQ(draws.size(), 2u);
	EXPECT_EQ(draws[0].Type, SI::DrawRecord::Kind::Dispatch);
	EXPECT_EQ((std::vector<uint32_t>{ draws[0].Count, draws[0].InstanceCount }), (std::vector<uint32_t>{ 2, 12 }));
	const uint64_t paramsAddress = params.As<D3D12UniformBuffer>()->GetGPUAddress(Renderer::GetCurrentFrameIndex());
	EXPECT_EQ(draws[0].RootArguments[0].Address, paramsAddress);
	EXPECT_EQ(draws[0].RootArguments[1].Address, output.As<D3D12StorageBuffer>()->GetGPUAddress());
	EXPECT_EQ(draws[0].RootArguments[2].Table.at(0).Resource, "colour");
	// Nothing gathered for the second: the list keeps the first's buffers, and 2D textures are not read.
	EXPECT_EQ(draws[1].RootArguments[0].Address, paramsAddress);
	EXPECT_TRUE(draws[1].RootArguments[2].Table.at(0).Null);
}

TEST_F(D3D12CommandBufferTest, AFullFrameRegionSkipsTheDrawAndSaysSoOncePerFrame)
{
	// Five descriptors a draw: the region holds 3276 draws and leaves four descriptors over.
	const uint32_t fitting = D3D12Context::PerFrameDescriptors / 5;
	LogCapture log(Log::GetCoreLogger());
	for (int frame = 0; frame < 2; ++frame)
	{
		// SetUp opened the first frame; the second is opened here. The order matters: finish the
		// current frame, advance the renderer's frame index, then begin recording.
		if (frame == 1)
		{
			Context->SwapBuffers();
			Renderer::BeginFrame();
			Context->BeginFrame();
		}
		BindQuad();
		// Two draws more than fit, so both frames skip twice but should log a single line each.
		for (uint32_t i = 0; i < fitting + 2; ++i)
			Commands->DrawIndexed();
	}
	const auto draws = Draw();
	// The log is read once, after both frames, so it holds 3276 draws from each, 6552 in all.
	EXPECT_EQ(draws.size(), 2 * fitting);
	const std::string line = fmt::format("[D3D12] Out of per-frame descriptors ({})", D3D12Context::PerFrameDescriptors);
	const auto messages = log.Messages();
	EXPECT_EQ(std::count(messages.begin(), messages.end(), LogCapture::Message{ spdlog::level::err, line }), 2);
	EXPECT_EQ(messages.size(), 2u);
}

} // namespace
} // namespace Zelvane::Testing
