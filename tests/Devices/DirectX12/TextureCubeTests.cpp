/*
 * Creates cube textures and views of framebuffer attachments, then checks their descriptions,
 * their descriptors, the count of live GPU resources and the exact texel bytes. The copy tests
 * record between BeginFrame and SwapBuffers and read the texels only after SwapBuffers, because
 * each read goes through a submission of its own. Resource counts are compared with a value taken
 * at the start of the test, so objects that already exist do not matter.
 */
#include "support/D3D12TestSupport.h"
#include "Devices/DirectX12/TextureReadBack.h"
#include "Devices/DirectX12/D3D12Framebuffer.h"
#include "Devices/DirectX12/D3D12Texture.h"

#include <array>

namespace Zelvane::Testing {
namespace {

namespace SI = D3D12StandIn;
using F = FramebufferTextureFormat;

class D3D12CubeAndViewTest : public D3D12Test
{
protected:
	// One subresource of a texture resting in PIXEL_SHADER_RESOURCE, rows packed.
	std::vector<uint8_t> ReadSubresource(ID3D12Resource* texture, uint32_t subresource, uint32_t texelBytes)
	{
		return ReadBackResource(*Context, texture, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, texelBytes, subresource);
	}
	// Builds the expected bytes of a subresource filled with one colour: a 2x2 mip takes count 4
	// and gives 16 bytes.
	static std::vector<uint8_t> Repeat(std::array<uint8_t, 4> texel, size_t count)
	{
		std::vector<uint8_t> bytes;
		for (size_t i = 0; i < count; ++i)
			bytes.insert(bytes.end(), texel.begin(), texel.end());
		return bytes;
	}
};

TEST_F(D3D12CubeAndViewTest, CubesTakeTheirFormatAndMipsAndAreReleasedThreeFramesLater)
{
	const uint64_t before = SI::LiveResourceCount();
	struct Case
	{
		F Format;
		uint32_t Mips;
		DXGI_FORMAT Expected;
		uint32_t ExpectedMips;
	};
	// Zero mips is expected to give one level, and of these formats only RGBA8 keeps an 8-bit
	// cube; an integer or depth format gives the half-float one.
	for (const Case c : { Case{ F::RGBA8, 3, DXGI_FORMAT_R8G8B8A8_UNORM, 3 }, Case{ F::RGBA16F, 0, DXGI_FORMAT_R16G16B16A16_FLOAT, 1 },
			 Case{ F::RED_INTEGER, 1, DXGI_FORMAT_R16G16B16A16_FLOAT, 1 }, Case{ F::DEPTH32F, 2, DXGI_FORMAT_R16G16B16A16_FLOAT, 2 } })
	{
		const Ref<TextureCube> cube = TextureCube::Create(8, c.Format, c.Mips);
		const auto* ours = dynamic_cast<D3D12TextureCube*>(cube.Raw());
		// The pointer is dereferenced below, so a wrong type has to end the test here.
		ASSERT_NE(ours, nullptr);
		EXPECT_EQ(cube->GetSize(), 8u);
		EXPECT_EQ(cube->GetMipLevelCount(), c.ExpectedMips);
		const D3D12_RESOURCE_DESC desc = ours->GetResource()->GetDesc();
		EXPECT_EQ(desc.Format, c.Expected) << uint32_t(c.Format);
		EXPECT_EQ(desc.DepthOrArraySize, 6u);
		EXPECT_EQ(desc.MipLevels, c.ExpectedMips);
		EXPECT_EQ(desc.Width, 8u);
		EXPECT_NE(ours->GetStagingSrv().ptr, 0u);
	}
	// Each cube lost its last reference at the end of its loop pass, yet all four resources must
	// still count as live until three more frames have begun.
	EXPECT_EQ(SI::LiveResourceCount(), before + 4) << "held for the frames in flight";
	for (int frame = 0; frame < 3; ++frame)
		Renderer::BeginFrame();
	EXPECT_EQ(SI::LiveResourceCount(), before);
}

// A face copy runs on the frame list, here inside a pass whose target is in RENDER_TARGET: the
// device checks the before-state of every barrier, so the source must go back to the state it had.
TEST_F(D3D12CubeAndViewTest, AFaceCopyTakesTheTopLeftSquareOfItsMipAndRestoresTheSourceState)
{
	struct Case
	{
		// Edge is the side of the chosen mip, Size >> Mip: 256 >> 4 is 16 and 4 >> 1 is 2.
		// FramebufferEdge may be larger, as in the second case, where only the top-left 2x2 of a
		// 4x4 target may reach the cube.
		uint32_t Size, Mips, Mip, Face, Edge, FramebufferEdge;
	};
	for (const Case c : { Case{ 256, 5, 4, 3, 16, 16 }, Case{ 4, 3, 1, 0, 2, 4 }, Case{ 4, 3, 2, 5, 1, 1 } })
	{
		const Ref<TextureCube> cube = TextureCube::Create(c.Size, F::RGBA8, c.Mips);
		const auto framebuffer = Framebuffer::Create({ c.FramebufferEdge, c.FramebufferEdge, { F::RGBA8 } }).As<D3D12Framebuffer>();
		Context->BeginFrame();
		ID3D12GraphicsCommandList* list = Context->GetCommandList();
		framebuffer->TransitionToRenderTarget(list);
		// Multiples of 1/255 are stored by an 8-bit UNORM target as exactly those whole numbers,
		// so the bytes can be compared without a tolerance.
		const float outside[4] = { 9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 9 / 255.0f };
		const float inside[4] = { 1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 4 / 255.0f };
		// Right and bottom are exclusive, so this covers Edge by Edge texels. Texels outside it
		// keep the value 9, which would show up in the result if the copy took the wrong region.
		const D3D12_RECT square{ 0, 0, LONG(c.Edge), LONG(c.Edge) };
		list->ClearRenderTargetView(framebuffer->GetRTV(0), outside, 0, nullptr);
		list->ClearRenderTargetView(framebuffer->GetRTV(0), inside, 1, &square);
		cube->CopyFaceFromFramebuffer(framebuffer, c.Face, c.Mip);
		framebuffer->TransitionToShaderResource(list);
		Context->SwapBuffers();

		ID3D12Resource* resource = static_cast<D3D12TextureCube*>(cube.Raw())->GetResource();
		const std::string label = std::to_string(c.Size) + " mip " + std::to_string(c.Mip);
		// Subresources run through all mips of a face before the next face: mip 4 of face 3 with 5
		// mips is 4 + 3 * 5 = 19.
		EXPECT_EQ(ReadSubresource(resource, c.Mip + c.Face * c.Mips, 4), Repeat({ 1, 2, 3, 4 }, size_t(c.Edge) * c.Edge)) << label;
		// The next face at the same mip must still be zero; the modulo wraps face 5 round to face
		// 0.
		EXPECT_EQ(ReadSubresource(resource, c.Mip + ((c.Face + 1) % 6) * c.Mips, 4), Repeat({ 0, 0, 0, 0 }, size_t(c.Edge) * c.Edge)) << label;
		// Mip 0 of the target face must be untouched too, which catches a copy that ignores the
		// mip argument.
		EXPECT_EQ(ReadSubresource(resource, c.Face * c.Mips, 4), Repeat({ 0, 0, 0, 0 }, size_t(c.Size) * c.Size)) << label;
	}
}

TEST_F(D3D12CubeAndViewTest, CopiesOutsideTheCubeOrFromNoColourDoNothing)
{
	const Ref<TextureCube> cube = TextureCube::Create(2, F::RGBA8, 2);
	const Ref<Framebuffer> colour = Framebuffer::Create({ 2, 2, { F::RGBA8 } });
	const Ref<Framebuffer> depth = Framebuffer::Create({ 2, 2, { F::DEPTH32F } });
	Context->BeginFrame();
	// Faces run from 0 to 5 and this cube has mips 0 and 1, so face 6 and mip 2 are each the first
	// value out of range.
	cube->CopyFaceFromFramebuffer(colour, 6, 0);
	cube->CopyFaceFromFramebuffer(colour, 0, 2);
	cube->CopyFaceFromFramebuffer(depth, 0, 0);
	cube->CopyFaceFromFramebuffer(nullptr, 0, 0);
	Context->SwapBuffers();
	ID3D12Resource* resource = static_cast<D3D12TextureCube*>(cube.Raw())->GetResource();
	// Six faces of two mips make 12 subresources. Even indices are mip 0 with 4 texels, odd ones
	// mip 1 with a single texel, and all must still be zero.
	for (uint32_t sub = 0; sub < 12; ++sub) // mip 0 is 2x2, mip 1 is 1x1
		EXPECT_EQ(ReadSubresource(resource, sub, 4), std::vector<uint8_t>(sub % 2 == 0 ? 16 : 4, 0)) << sub;
}

TEST_F(D3D12CubeAndViewTest, AViewResolvesItsAttachmentWhenAskedAndFollowsAResize)
{
	const uint64_t before = SI::LiveResourceCount();
	const Ref<Framebuffer> framebuffer = Framebuffer::Create({ 4, 2, { F::RGBA8, F::RED_INTEGER, F::DEPTH24STENCIL8 } });
	const auto& attachments = framebuffer.As<D3D12Framebuffer>()->GetColorAttachments();
	const Ref<Texture2D> view = Texture2D::Create(framebuffer, 1);
	const Ref<Texture2D> same = Texture2D::Create(framebuffer, 1);
	// The reference stays valid only while view holds the texture.
	const auto& ours = *view.As<D3D12Texture2D>();
	// The three new resources are the framebuffer's own attachments; the two views add none.
	EXPECT_EQ(SI::LiveResourceCount(), before + 3) << "views hold no GPU objects";
	EXPECT_EQ(ours.GetResource(), nullptr);
	// Equality goes by what is viewed, not by object: two views of attachment 1 are equal, and one
	// of attachment 0 differs.
	EXPECT_TRUE(*view == *same);
	EXPECT_FALSE(*view == *Texture2D::Create(framebuffer, 0));
	EXPECT_NE(view->GetRendererID(), 0u);
	EXPECT_EQ(view->GetRendererID(), framebuffer->GetColorAttachmentRendererID(1));
	EXPECT_EQ(ours.GetStagingSrv().ptr, attachments[1].StagingSrv.ptr);
	EXPECT_EQ(view->GetPath(), "");

	// The resize gives the attachment a new ID. The view must return that one, so it cannot keep
	// the ID from its creation, although its width and height do stay at 4 and 2.
	const uint64_t oldId = view->GetRendererID();
	framebuffer->Resize(8, 8);
	EXPECT_NE(view->GetRendererID(), oldId);
	EXPECT_EQ(view->GetRendererID(), framebuffer->GetColorAttachmentRendererID(1));
	EXPECT_EQ(ours.GetStagingSrv().ptr, attachments[1].StagingSrv.ptr);
	EXPECT_EQ(view->GetWidth(), 4u) << "the size read at creation";
	EXPECT_EQ(view->GetHeight(), 2u);

	// Only indices 0 and 1 are colours here. A view past them can still be created, but its
	// descriptor and ID are zero.
	const Ref<Texture2D> past = Texture2D::Create(framebuffer, 2); // the depth attachment is no colour
	EXPECT_EQ(past.As<D3D12Texture2D>()->GetStagingSrv().ptr, 0u);
	EXPECT_EQ(past->GetRendererID(), 0u);
}

} // namespace
} // namespace Zelvane::Testing
