/*
 * Creates the textures behind a framebuffer's attachments, moves them between drawing and sampling
 * states, and reads their texels back to the CPU. The constructor and Resize go through
 * Invalidate, which makes the target heaps and then has CreateAttachment build the colour
 * attachments and the last depth one; Release hands textures and shader views to the deferred
 * release. An attachment carries its own State, which Transition updates as it records barriers
 * and the read-backs use as the state to leave and return to. A Readback serves one copy and is
 * used in the order IsValid, Copy, Map, Unmap.
 */
#include "Devices/DirectX12/D3D12Framebuffer.h"

#include "Core/Log.h"
#include "Devices/DirectX12/D3D12Barrier.h"
#include "Devices/DirectX12/D3D12Buffer.h"
#include "Devices/DirectX12/D3D12Check.h"
#include "Devices/DirectX12/D3D12Context.h"
#include "Renderer/Renderer.h"
#include "Utils/PixelConversion.h"

#include <algorithm>
#include <cstring>

namespace Zelvane {

namespace {
	// The formats one attachment needs in its different roles. They differ for depth, whose
	// texture has to be typeless so that it can be viewed both as a depth target and as a shader
	// resource.
	struct AttachmentFormats
	{
		DXGI_FORMAT Texture, Clear, ShaderView, TargetView;
	};

	// DEPTH32F, for example, is stored as R32_TYPELESS, cleared and drawn as D32_FLOAT and sampled
	// as R32_FLOAT. Formats without a case of their own become RGBA8.
	AttachmentFormats FormatsOf(FramebufferTextureFormat format)
	{
		switch (format)
		{
			case FramebufferTextureFormat::RED_INTEGER: return { DXGI_FORMAT_R32_SINT, DXGI_FORMAT_R32_SINT, DXGI_FORMAT_R32_SINT, DXGI_FORMAT_R32_SINT };
			case FramebufferTextureFormat::DEPTH24STENCIL8:
				// The shader view exposes the 24 depth bits alone; the stencil byte can't be read
				// through it.
				return { DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, DXGI_FORMAT_D24_UNORM_S8_UINT };
			case FramebufferTextureFormat::RGBA16F:
				return { DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT };
			case FramebufferTextureFormat::DEPTH32F: return { DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_D32_FLOAT, DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_D32_FLOAT };
			default: return { DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM };
		}
	}

	// A read-back buffer holding subresource 0 of a texture in its copyable footprint. When the
	// copy was submitted but did not report completion the GPU may still write the buffer, so it
	// goes to the deferred release instead of being freed at once.
	class Readback
	{
	public:
		Readback(D3D12Context& context, ID3D12Resource* texture) : m_Context(context), m_Texture(texture)
		{
			const D3D12_RESOURCE_DESC desc = texture->GetDesc();
			// Measures the whole subresource even if Copy later takes a single texel, so any box
			// inside the texture fits. Rows are padded to a multiple of 256 bytes: 100 RGBA8
			// texels take 400 bytes but have a pitch of 512.
			context.GetDevice()->GetCopyableFootprints(&desc, 0, 1, 0, &m_Footprint, &m_Rows, nullptr, &m_Total);
			// Direct3D 12 describes a buffer as a one-row resource whose width is its size in
			// bytes, with no format and a row-major layout.
			const D3D12_RESOURCE_DESC bufferDesc{ D3D12_RESOURCE_DIMENSION_BUFFER, 0, m_Total, 1, 1, 1, DXGI_FORMAT_UNKNOWN, { 1, 0 },
				D3D12_TEXTURE_LAYOUT_ROW_MAJOR, D3D12_RESOURCE_FLAG_NONE };
			// Resources on a read-back heap have to be created in COPY_DEST and stay there, which
			// is why Copy records no barrier for the buffer.
			m_Buffer = context.CreateResource(D3D12_HEAP_TYPE_READBACK, bufferDesc, D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &m_Allocation);
		}
		~Readback()
		{
			if (m_Unfinished)
			{
				// Ownership of both the buffer and its allocation passes on here, so the releases
				// below must not run as well.
				DeferRelease({ std::move(m_Buffer) }, { m_Allocation });
				return;
			}
			// The buffer lies in memory held by the allocation, so its reference goes first.
			m_Buffer.Reset();
			if (m_Allocation)
				m_Allocation->Release();
		}
		// A copy would share the raw allocation pointer and release it twice.
		Readback(const Readback&) = delete;
		Readback& operator=(const Readback&) = delete;

		bool IsValid() const { return m_Buffer != nullptr; }
		uint64_t Total() const { return m_Total; }
		const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& Footprint() const { return m_Footprint; }
		uint32_t Rows() const { return m_Rows; }

		// Copies the box of the texture (the whole subresource without one) into the buffer, the
		// texture moving from state to COPY_SOURCE and back; false when the copy did not run.
		bool Copy(D3D12_RESOURCE_STATES state, const D3D12_BOX* box)
		{
			ID3D12Resource* texture = m_Texture;
			ID3D12Resource* buffer = m_Buffer.Get();
			const D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint = m_Footprint;
			const bool ran = m_Context.ImmediateSubmit([&](ID3D12GraphicsCommandList* list) {
				const D3D12_RESOURCE_BARRIER toCopy = TransitionBarrier(texture, state, D3D12_RESOURCE_STATE_COPY_SOURCE);
				list->ResourceBarrier(1, &toCopy);
				D3D12_TEXTURE_COPY_LOCATION to{ buffer, D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT };
				to.PlacedFootprint = footprint;
				D3D12_TEXTURE_COPY_LOCATION from{ texture, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX };
				from.SubresourceIndex = 0;
				// The box selects the source only; the destination is the buffer's origin, so a
				// one-texel box lands at the very start of the footprint whatever its x and y. A
				// null box copies everything.
				list->CopyTextureRegion(&to, 0, 0, 0, &from, box);
				// Going back to the starting state keeps the attachment's State field true without
				// the framebuffer having to update it.
				const D3D12_RESOURCE_BARRIER back = TransitionBarrier(texture, D3D12_RESOURCE_STATE_COPY_SOURCE, state);
				list->ResourceBarrier(1, &back);
			});
			// The flag starts false, so a buffer that never saw a copy is freed at once by the
			// destructor.
			m_Unfinished = !ran;
			return ran;
		}

		// The copied bytes from the footprint's offset on, null when the buffer cannot be mapped.
		const uint8_t* Map(uint64_t readEnd)
		{
			// The range names the bytes the CPU is about to read, counted from the start of the
			// buffer and not from the footprint's offset.
			const D3D12_RANGE range{ 0, SIZE_T(readEnd) };
			void* mapped = nullptr;
			if (FAILED(m_Buffer->Map(0, &range, &mapped)) || !mapped)
				return nullptr;
			return static_cast<const uint8_t*>(mapped) + m_Footprint.Offset;
		}
		void Unmap()
		{
			// An empty range states that the CPU wrote nothing, so there is nothing to carry back
			// to the GPU.
			const D3D12_RANGE nothingWritten{ 0, 0 };
			m_Buffer->Unmap(0, &nothingWritten);
		}

	private:
		D3D12Context& m_Context;
		// Not owned: the framebuffer's attachment has to keep the texture alive while the Readback
		// exists.
		ID3D12Resource* m_Texture;
		ComPtr<ID3D12Resource> m_Buffer;
		D3D12MA::Allocation* m_Allocation = nullptr;
		D3D12_PLACED_SUBRESOURCE_FOOTPRINT m_Footprint{};
		UINT m_Rows = 0;
		UINT64 m_Total = 0;
		bool m_Unfinished = false;
	};
}

D3D12Framebuffer::D3D12Framebuffer(const FramebufferSpecification& specification) : m_Specification(specification)
{
	Invalidate();
}

D3D12Framebuffer::~D3D12Framebuffer()
{
	Release();
	m_DsvHeap.Reset();
	m_RtvHeap.Reset();
}

// Expects m_ColorAttachments to be empty, because CreateAttachment appends to it; Resize therefore
// calls Release first. Without a context or device it leaves the framebuffer with no attachments
// at all, and the getters then answer with null handles.
void D3D12Framebuffer::Invalidate()
{
	D3D12Context* context = D3D12Context::Get();
	if (!context || !context->GetDevice())
		return;
	ID3D12Device* device = context->GetDevice();

	// The heaps are sized before any view is written, so the attachments are counted in a pass of
	// their own. RGBA8, RED_INTEGER, DEPTH24STENCIL8 gives colourCount 2 and lastDepth 2.
	uint32_t colourCount = 0;
	int lastDepth = -1;
	for (size_t i = 0; i < m_Specification.Attachments.size(); ++i)
	{
		if (IsDepthFormat(m_Specification.Attachments[i]))
			lastDepth = int(i);
		else
			++colourCount;
	}
	m_RtvDescriptorSize = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
	m_DsvDescriptorSize = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_DSV);
	// A heap of zero descriptors is not valid, so a depth-only framebuffer has no RTV heap and
	// GetRTV returns a null handle.
	if (colourCount > 0)
	{
		m_RtvHeap.Reset();
		const D3D12_DESCRIPTOR_HEAP_DESC desc{ D3D12_DESCRIPTOR_HEAP_TYPE_RTV, colourCount, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0 };
		D3D12_CHECK(device->CreateDescriptorHeap(&desc, IID_ID3D12DescriptorHeap, &m_RtvHeap));
	}
	if (lastDepth >= 0)
	{
		m_DsvHeap.Reset();
		const D3D12_DESCRIPTOR_HEAP_DESC desc{ D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0 };
		D3D12_CHECK(device->CreateDescriptorHeap(&desc, IID_ID3D12DescriptorHeap, &m_DsvHeap));
	}
	// Counts colour attachments alone, so depth formats leave no gap: in RGBA8, DEPTH32F, RGBA16F
	// the last one gets index 1. That index is both its place in m_ColorAttachments and its slot
	// in the RTV heap.
	uint32_t colourIndex = 0;
	for (size_t i = 0; i < m_Specification.Attachments.size(); ++i)
	{
		const FramebufferTextureFormat format = m_Specification.Attachments[i];
		if (!IsDepthFormat(format))
			CreateAttachment(format, colourIndex++);
		else if (int(i) == lastDepth) // one depth attachment: an earlier depth format would leak its texture
			CreateAttachment(format, 0);
	}
}

// Needs a live context, which Invalidate has checked, and the target heaps already made. An
// attachment whose texture could not be created is still stored, with a null Resource, so the
// indices of later ones don't shift.
void D3D12Framebuffer::CreateAttachment(FramebufferTextureFormat format, uint32_t index)
{
	D3D12Context* context = D3D12Context::Get();
	ID3D12Device* device = context->GetDevice();
	const AttachmentFormats formats = FormatsOf(format);
	const bool depth = IsDepthFormat(format);

	// A size of zero is not valid for a texture, so it is raised to 1 here while the specification
	// keeps the zero.
	const D3D12_RESOURCE_DESC desc{ D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, std::max(m_Specification.Width, 1u), std::max(m_Specification.Height, 1u),
		1, 1, formats.Texture, { 1, 0 }, D3D12_TEXTURE_LAYOUT_UNKNOWN,
		depth ? D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL : D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET };
	// The clear value is fixed with the texture, and clears using the same value are the fast
	// ones. It needs a typed format, hence formats.Clear instead of the possibly typeless texture
	// format.
	D3D12_CLEAR_VALUE clear{ formats.Clear };
	if (depth)
		clear.DepthStencil = { 1.0f, 0 };
	else
	{
		// Matches the -1 to which the render pass clears entity ids.
		const float value = format == FramebufferTextureFormat::RED_INTEGER ? -1.0f : 0.0f;
		clear.Color[0] = clear.Color[1] = clear.Color[2] = value;
		clear.Color[3] = format == FramebufferTextureFormat::RED_INTEGER ? -1.0f : 1.0f;
	}

	D3D12FramebufferAttachment attachment;
	attachment.Format = format;
	attachment.IsDepth = depth;
	attachment.Index = index;
	// The initial state has to equal the default of the attachment's State field; otherwise the
	// first barrier would name a wrong before state.
	attachment.Resource = context->CreateResource(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, &clear, &attachment.Allocation);

	// Without a texture the shader views are null views; a full heap leaves its view null.
	D3D12_SHADER_RESOURCE_VIEW_DESC view{ formats.ShaderView, D3D12_SRV_DIMENSION_TEXTURE2D, D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING };
	view.Texture2D = { 0, 1, 0, 0.0f };
	attachment.Srv = context->GetSrvHeap().Allocate();
	if (!attachment.Srv.IsNull())
		device->CreateShaderResourceView(attachment.Resource.Get(), &view, attachment.Srv.CpuHandle);
	// Descriptors can't be copied out of a shader-visible heap, so tables are filled from this
	// second view in the CPU-only heap.
	attachment.StagingSrv = context->GetCpuSrvHeap().Allocate();
	if (attachment.StagingSrv.ptr)
		device->CreateShaderResourceView(attachment.Resource.Get(), &view, attachment.StagingSrv);

	if (depth)
	{
		D3D12_DEPTH_STENCIL_VIEW_DESC target{ formats.TargetView, D3D12_DSV_DIMENSION_TEXTURE2D, D3D12_DSV_FLAG_NONE };
		target.Texture2D.MipSlice = 0;
		if (attachment.Resource && m_DsvHeap)
			device->CreateDepthStencilView(attachment.Resource.Get(), &target, GetDSV());
		// Depth is kept apart from the colour list, so colour indices never count it.
		m_DepthAttachment = std::move(attachment);
		return;
	}
	D3D12_RENDER_TARGET_VIEW_DESC target{ formats.TargetView, D3D12_RTV_DIMENSION_TEXTURE2D };
	target.Texture2D = { 0, 0 };
	if (attachment.Resource && m_RtvHeap)
		device->CreateRenderTargetView(attachment.Resource.Get(), &target, GetRTV(index));
	// The push has to happen in index order, so that m_ColorAttachments[index] and GetRTV(index)
	// mean the same texture.
	m_ColorAttachments.push_back(std::move(attachment));
}

// Empties the attachments and passes what they held to the deferred release in one batch, since
// submitted frames may still use it. The target heaps stay, as commands read RTV and DSV
// descriptors while being recorded, not when they run.
void D3D12Framebuffer::Release()
{
	std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> srvs, stagingSrvs;
	std::vector<ComPtr<ID3D12Resource>> resources;
	std::vector<D3D12MA::Allocation*> allocations;
	auto collect = [&](D3D12FramebufferAttachment& attachment) {
		srvs.push_back(attachment.Srv.CpuHandle);
		stagingSrvs.push_back(attachment.StagingSrv);
		resources.push_back(std::move(attachment.Resource));
		allocations.push_back(attachment.Allocation);
	};
	for (auto& attachment : m_ColorAttachments)
		collect(attachment);
	// A framebuffer without depth holds a default attachment with nothing in it. Any single piece
	// is enough to collect it, so views are given back even where the texture is missing.
	if (m_DepthAttachment.Resource || m_DepthAttachment.Allocation || !m_DepthAttachment.Srv.IsNull() || m_DepthAttachment.StagingSrv.ptr)
		collect(m_DepthAttachment);
	// The allocation pointers now belong to the lists above; dropping the attachments here makes a
	// second Release find nothing.
	m_ColorAttachments.clear();
	m_DepthAttachment = {};
	if (srvs.empty())
		return;
	DeferRelease(std::move(resources), std::move(allocations), std::move(srvs), std::move(stagingSrvs));
}

// A zero size, as a minimised window may report, is ignored and the old textures stay. After a
// real change the textures and views are new, so handles and renderer ids fetched earlier must be
// fetched again.
void D3D12Framebuffer::Resize(uint32_t width, uint32_t height)
{
	if (width == 0 || height == 0 || (width == m_Specification.Width && height == m_Specification.Height))
		return;
	// Wait before letting go of the old textures, while submitted work can still be using them.
	if (D3D12Context* context = D3D12Context::Get())
		context->WaitForGpu();
	Release();
	m_Specification.Width = width;
	m_Specification.Height = height;
	Invalidate();
}

// With a descriptor size of 32, index 2 is 64 bytes past the heap's start. The index is not
// checked here, so it must be below the number of colour attachments.
D3D12_CPU_DESCRIPTOR_HANDLE D3D12Framebuffer::GetRTV(uint32_t i) const
{
	if (!m_RtvHeap)
		return {};
	return { m_RtvHeap->GetCPUDescriptorHandleForHeapStart().ptr + SIZE_T(i) * m_RtvDescriptorSize };
}

D3D12_CPU_DESCRIPTOR_HANDLE D3D12Framebuffer::GetDSV() const
{
	if (!m_DsvHeap)
		return {};
	return m_DsvHeap->GetCPUDescriptorHandleForHeapStart();
}

// The id is the GPU handle of the shader-visible view. It is 0 for an index out of range, and the
// GUI draws a zero id with its null view.
uint64_t D3D12Framebuffer::GetColorAttachmentRendererID(uint32_t index) const
{
	return index < m_ColorAttachments.size() ? m_ColorAttachments[index].Srv.GpuHandle.ptr : 0;
}

void D3D12Framebuffer::TransitionToRenderTarget(ID3D12GraphicsCommandList* list)
{
	Transition(list, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_DEPTH_WRITE);
}

void D3D12Framebuffer::TransitionToShaderResource(ID3D12GraphicsCommandList* list)
{
	Transition(list, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
}

// State changes when the barrier is recorded, not when it runs, so command lists have to be
// executed in the order in which they were recorded.
void D3D12Framebuffer::Transition(ID3D12GraphicsCommandList* list, D3D12_RESOURCE_STATES colour, D3D12_RESOURCE_STATES depth)
{
	m_Barriers.clear();
	// An attachment whose texture could not be made has nothing to move.
	auto move = [&](D3D12FramebufferAttachment& attachment, D3D12_RESOURCE_STATES wanted) {
		// A barrier whose before and after states are equal is invalid, so attachments already in
		// place are skipped.
		if (!attachment.Resource || attachment.State == wanted)
			return;
		m_Barriers.push_back(TransitionBarrier(attachment.Resource.Get(), attachment.State, wanted));
		attachment.State = wanted;
	};
	for (auto& attachment : m_ColorAttachments)
		move(attachment, colour);
	move(m_DepthAttachment, depth);
	if (!m_Barriers.empty())
		list->ResourceBarrier(UINT(m_Barriers.size()), m_Barriers.data());
}

// The returned pointer leads into m_ColorAttachments and is good until the next Release. Negative
// coordinates are rejected before the casts to unsigned.
const D3D12FramebufferAttachment* D3D12Framebuffer::ReadableAttachment(uint32_t index, int x, int y) const
{
	if (index >= m_ColorAttachments.size() || x < 0 || y < 0 || uint32_t(x) >= m_Specification.Width || uint32_t(y) >= m_Specification.Height)
		return nullptr;
	const D3D12FramebufferAttachment& attachment = m_ColorAttachments[index];
	return attachment.Resource && D3D12Context::Get() ? &attachment : nullptr;
}

// Returns the texel's first 32 bits as an integer, which is the stored value for RED_INTEGER. A
// failed read gives -1, the same as a texel still holding the clear value, so callers can't tell
// the two apart.
int D3D12Framebuffer::ReadPixel(uint32_t attachmentIndex, int x, int y)
{
	const D3D12FramebufferAttachment* attachment = ReadableAttachment(attachmentIndex, x, y);
	if (!attachment)
		return -1;
	Readback readback(*D3D12Context::Get(), attachment->Resource.Get());
	// Turns a y counted from the bottom into a texture row: with a height of 720, y 0 is row 719
	// and y 719 is row 0.
	const uint32_t row = m_Specification.Height - 1 - uint32_t(y);
	// Right, bottom and back are exclusive, so adding 1 makes the box exactly one texel.
	const D3D12_BOX box{ UINT(x), row, 0, UINT(x) + 1, row + 1, 1 };
	// A copy that did not run leaves the buffer without the texel: never report its bytes.
	if (!readback.IsValid() || !readback.Copy(attachment->State, &box))
		return -1;
	const uint8_t* texel = readback.Map(4);
	if (!texel)
		return -1;
	int32_t value = 0;
	std::memcpy(&value, texel, sizeof(value));
	readback.Unmap();
	return value;
}

glm::vec4 D3D12Framebuffer::ReadPixelFloat(uint32_t attachmentIndex, int x, int y)
{
	const D3D12FramebufferAttachment* attachment = ReadableAttachment(attachmentIndex, x, y);
	if (!attachment)
		return glm::vec4(0.0f);
	// Decided by the texture itself, since its format sets how many bytes a texel takes in the
	// buffer.
	const DXGI_FORMAT format = attachment->Resource->GetDesc().Format;
	if (format != DXGI_FORMAT_R16G16B16A16_FLOAT && format != DXGI_FORMAT_R32G32B32A32_FLOAT)
		return glm::vec4(0.0f);
	const bool halves = format == DXGI_FORMAT_R16G16B16A16_FLOAT;
	Readback readback(*D3D12Context::Get(), attachment->Resource.Get());
	const uint32_t row = m_Specification.Height - 1 - uint32_t(y);
	const D3D12_BOX box{ UINT(x), row, 0, UINT(x) + 1, row + 1, 1 };
	if (!readback.IsValid() || !readback.Copy(attachment->State, &box))
		return glm::vec4(0.0f);
	// Four channels take 8 bytes as halves and 16 as floats; the read range reaches just past that
	// one texel.
	const uint8_t* texel = readback.Map(readback.Footprint().Offset + (halves ? 8 : 16));
	if (!texel)
		return glm::vec4(0.0f);
	glm::vec4 value;
	if (halves)
	{
		uint16_t channels[4];
		std::memcpy(channels, texel, sizeof(channels));
		value = { HalfToFloat(channels[0]), HalfToFloat(channels[1]), HalfToFloat(channels[2]), HalfToFloat(channels[3]) };
	}
	else
		std::memcpy(&value[0], texel, sizeof(float) * 4);
	readback.Unmap();
	return value;
}

// Fills out with tightly packed four-byte texels in RGBA order, the bottom row of the picture
// first. On every failure path out is left as it was, because it is resized only after the buffer
// is mapped.
bool D3D12Framebuffer::ReadColorAttachment(uint32_t attachmentIndex, std::vector<uint8_t>& out)
{
	D3D12Context* context = D3D12Context::Get();
	const uint32_t width = m_Specification.Width, height = m_Specification.Height;
	if (attachmentIndex >= m_ColorAttachments.size() || width == 0 || height == 0 || !m_ColorAttachments[attachmentIndex].Resource || !context)
		return false;
	const D3D12FramebufferAttachment& attachment = m_ColorAttachments[attachmentIndex];
	context->WaitForGpu();

	const D3D12_RESOURCE_DESC desc = attachment.Resource->GetDesc();
	ZV_CORE_TRACE("[Capture] DX12 attachment {0}: {1}x{2}, format {3}, state {4}", attachmentIndex, desc.Width, desc.Height,
		static_cast<uint32_t>(desc.Format), static_cast<uint32_t>(attachment.State));
	if (desc.Format != DXGI_FORMAT_R16G16B16A16_FLOAT && desc.Format != DXGI_FORMAT_R8G8B8A8_UNORM && desc.Format != DXGI_FORMAT_B8G8R8A8_UNORM)
		return false;

	Readback readback(*context, attachment.Resource.Get());
	if (!readback.IsValid())
	{
		ZV_CORE_ERROR("[Capture] Could not allocate a {0}-byte readback buffer.", readback.Total());
		return false;
	}
	ZV_CORE_TRACE("[Capture] readback {0} bytes, pitch {1}, rows {2}", readback.Total(), readback.Footprint().Footprint.RowPitch, readback.Rows());

	bool result = false;
	// A copy that did not run leaves the buffer without the picture: report failure, not its bytes.
	const uint8_t* mapped = readback.Copy(attachment.State, nullptr) ? readback.Map(readback.Total()) : nullptr;
	if (mapped)
	{
		// Size of an output row, and of a source row in the two 8-bit formats. A half-float source
		// row is twice as long.
		const size_t rowBytes = size_t(width) * 4;
		out.resize(rowBytes * height);
		const uint32_t pitch = readback.Footprint().Footprint.RowPitch;
		for (uint32_t i = 0; i < height; ++i)
		{
			// Source rows are a pitch apart, not rowBytes: at width 100 in RGBA8, row 1 starts at
			// byte 512 while its output row holds 400 bytes.
			const uint8_t* source = mapped + size_t(i) * pitch;
			// Flips the picture: with a height of 3, source row 0 goes to output row 2.
			uint8_t* target = out.data() + size_t(height - 1 - i) * rowBytes;
			if (desc.Format == DXGI_FORMAT_R16G16B16A16_FLOAT)
			{
				// Goes channel by channel, alpha included, turning two source bytes into one
				// output byte.
				for (size_t channel = 0; channel < size_t(width) * 4; ++channel)
				{
					uint16_t half;
					std::memcpy(&half, source + channel * 2, sizeof(half));
					target[channel] = UnitToByte(HalfToFloat(half));
				}
				continue;
			}
			std::memcpy(target, source, rowBytes);
			// BGRA differs from the output order in bytes 0 and 2 of a texel; green and alpha are
			// already in place.
			if (desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM)
				for (size_t pixel = 0; pixel < width; ++pixel)
					std::swap(target[pixel * 4], target[pixel * 4 + 2]);
		}
		readback.Unmap();
		result = true;
	}
	ZV_CORE_TRACE("[Capture] DX12 readback {0}", result ? "complete" : "FAILED to map");
	return result;
}

}
