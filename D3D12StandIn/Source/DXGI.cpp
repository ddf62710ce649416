#include "CommandList.h"

#include <fmt/format.h>

#include <cstring>

namespace Zelvane::D3D12StandIn {

namespace {

class Adapter final : public Object<IDXGIAdapter1>
{
public:
	// Adapters have no device behind them, as they are listed before one is created; hence the
	// null device.
	explicit Adapter(AdapterInfo info) : Object(nullptr, "adapter"), Info(std::move(info)) {}
	HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) override
	{
		if (!desc)
			return E_INVALIDARG;
		std::memset(desc, 0, sizeof(*desc));
		// Description holds 128 characters. Stopping at 127 leaves the last one zero from the
		// memset, so even a longer name is cut but still terminated.
		for (size_t i = 0; i < Info.Name.size() && i < 127; ++i)
			desc->Description[i] = WCHAR(Info.Name[i]);
		desc->Flags = Info.Software ? DXGI_ADAPTER_FLAG_SOFTWARE : DXGI_ADAPTER_FLAG_NONE;
		desc->DedicatedVideoMemory = SIZE_T(1) << 30;
		return S_OK;
	}
	AdapterInfo Info;

protected:
	// Lists the base interfaces of IDXGIAdapter1 that a query may also name.
	bool Supports(REFIID riid) const override { return SameIid(riid, __uuidof(IDXGIObject)) || SameIid(riid, __uuidof(IDXGIAdapter)); }
};

class SwapChain final : public Object<IDXGISwapChain3>
{
public:
	SwapChain(CommandQueue* queue, Device* device, const DXGI_SWAP_CHAIN_DESC1& desc) : Object(nullptr, "swap chain"), m_Queue(queue), m_Owner(device), m_Desc(desc)
	{
		// Keep-alive references, not public ones: the program can release its queue and device
		// pointers while the swap chain goes on using both objects.
		m_Queue->Retain();
		m_Owner->Retain();
		MakeBuffers();
	}
	~SwapChain() override
	{
		// The buffers go first, while the swap chain still holds the device they unregister from.
		// Release gives up the public reference; a queued present may keep a buffer alive a little
		// longer.
		for (Resource* buffer : m_Buffers)
			buffer->Release();
		m_Queue->Drop();
		m_Owner->Drop();
	}

	HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override
	{
		if (HRESULT hr = Injected("IDXGISwapChain1::Present"); FAILED(hr))
			return hr;
		// DXGI allows tearing only without vertical sync. A sync interval of 1 with the flag
		// fails, and so does interval 0 if the chain itself was made without ALLOW_TEARING.
		if ((flags & DXGI_PRESENT_ALLOW_TEARING) && (syncInterval != 0 || !(m_Desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING)))
		{
			m_Owner->Error("Present: ALLOW_TEARING needs sync interval 0 and a swap chain made with ALLOW_TEARING");
			return DXGI_ERROR_INVALID_CALL;
		}
		Resource* buffer = m_Buffers[m_Current];
		// Held for the queued job, which drops it at its end. Without this, a ResizeBuffers before
		// the job runs would leave it with a freed buffer.
		buffer->Retain();
		Device* device = m_Owner;
		// The state is tested inside the job, after everything submitted earlier has run, so a
		// final barrier to PRESENT in the last command list counts. Subresource 0 is the whole
		// buffer, since MakeBuffers asks for one mip and one slice.
		device->Submit([device, buffer] {
			if (buffer->States[0] != D3D12_RESOURCE_STATE_PRESENT)
				device->Error(fmt::format("PRESENT_STATE: {} is presented in state 0x{:x}, not PRESENT", buffer->Label(), uint32_t(buffer->States[0])));
			++device->Presents;
			buffer->Drop();
		});
		// Advances on the calling thread without waiting for the job. With 3 buffers the index
		// runs 0, 1, 2, 0.
		m_Current = (m_Current + 1) % m_Buffers.size();
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID riid, void** out) override
	{
		if (!out)
			return E_POINTER;
		*out = nullptr;
		if (HRESULT hr = Injected("IDXGISwapChain1::GetBuffer"); FAILED(hr))
			return hr;
		if (index >= m_Buffers.size())
			return DXGI_ERROR_INVALID_CALL;
		// The query adds a public reference that the caller must release; ResizeBuffers refuses to
		// work until that has happened.
		return m_Buffers[index]->QueryInterface(riid, out);
	}
	HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) override
	{
		if (HRESULT hr = Injected("IDXGISwapChain1::ResizeBuffers"); FAILED(hr))
			return hr;
		// One public reference is the swap chain's own, so a count above 1 means someone outside
		// still holds the buffer. Every buffer is checked before any is released, which leaves the
		// chain whole on failure.
		for (Resource* buffer : m_Buffers)
			if (buffer->PublicRefs() > 1)
			{
				m_Owner->Error("ResizeBuffers: a back buffer is still referenced; release every reference first");
				return DXGI_ERROR_INVALID_CALL;
			}
		for (Resource* buffer : m_Buffers)
			buffer->Release();
		m_Buffers.clear();
		// Zero, or UNKNOWN for the format, keeps the current value: a resize to 0 buffers at 1280
		// by 720 changes the size only. The flags have no such value and are always replaced.
		if (count)
			m_Desc.BufferCount = count;
		if (width)
			m_Desc.Width = width;
		if (height)
			m_Desc.Height = height;
		if (format != DXGI_FORMAT_UNKNOWN)
			m_Desc.Format = format;
		m_Desc.Flags = flags;
		MakeBuffers();
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override
	{
		if (!desc)
			return E_INVALIDARG;
		*desc = m_Desc;
		return S_OK;
	}
	UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() override { return m_Current; }

protected:
	bool Supports(REFIID riid) const override { return SameIid(riid, __uuidof(IDXGIObject)) || SameIid(riid, __uuidof(IDXGISwapChain1)); }

private:
	void MakeBuffers()
	{
		D3D12_RESOURCE_DESC desc{ D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, m_Desc.Width, m_Desc.Height, 1, 1, m_Desc.Format, { 1, 0 },
			D3D12_TEXTURE_LAYOUT_UNKNOWN, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET };
		for (UINT i = 0; i < m_Desc.BufferCount; ++i)
		{
			// PRESENT is the starting state, so a buffer that no list has touched passes the check
			// in Present. The name makes later messages point at the buffer by number.
			auto* buffer = new Resource(m_Owner, desc, D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_PRESENT);
			buffer->Rename(fmt::format("back buffer {}", i));
			m_Buffers.push_back(buffer);
		}
		// A resize also starts again at buffer 0, whichever was current before.
		m_Current = 0;
	}
	CommandQueue* m_Queue;
	Device* m_Owner;
	DXGI_SWAP_CHAIN_DESC1 m_Desc;
	std::vector<Resource*> m_Buffers;
	UINT m_Current = 0;
};

class Factory final : public Object<IDXGIFactory6>
{
public:
	Factory() : Object(nullptr, "factory") {}
	HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND, UINT) override { return Injected("IDXGIFactory6::MakeWindowAssociation"); }
	HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, HWND, const DXGI_SWAP_CHAIN_DESC1* desc,
		const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput*, IDXGISwapChain1** out) override
	{
		if (!out || !desc || !device)
			return E_INVALIDARG;
		*out = nullptr;
		if (HRESULT hr = Injected("IDXGIFactory6::CreateSwapChainForHwnd"); FAILED(hr))
			return hr;
		// Under Direct3D 12 the device argument is really the command queue, so a caller passing
		// the device fails this query.
		ID3D12CommandQueue* queue = nullptr;
		if (FAILED(device->QueryInterface(IID_ID3D12CommandQueue, reinterpret_cast<void**>(&queue))))
			return DXGI_ERROR_INVALID_CALL;
		auto* ours = static_cast<CommandQueue*>(queue);
		Device* owner = ours->Owner();
		// The tests form one chain, so only the first fault found is reported. All of them are
		// checked before anything is built.
		std::string fault;
		if (desc->BufferCount < 2 || desc->BufferCount > 16)
			fault = "a flip-model swap chain has 2 to 16 buffers";
		else if (desc->SwapEffect != DXGI_SWAP_EFFECT_FLIP_DISCARD && desc->SwapEffect != DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL)
			fault = "Direct3D 12 presents with a flip swap effect only";
		else if (desc->Width == 0 || desc->Height == 0 || desc->Width > 16384 || desc->Height > 16384)
			fault = "a swap chain size out of range";
		else if ((desc->Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) && !TearingSupported())
			fault = "ALLOW_TEARING on a display path without tearing";
		if (!fault.empty())
		{
			owner->Error("CreateSwapChainForHwnd: " + fault);
			// Gives back the reference that QueryInterface added. Both ways out need this; on
			// success the swap chain has already retained the queue for itself.
			queue->Release();
			return DXGI_ERROR_INVALID_CALL;
		}
		*out = new SwapChain(ours, owner, *desc);
		queue->Release();
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE feature, void* data, UINT size) override
	{
		if (HRESULT hr = Injected("IDXGIFactory6::CheckFeatureSupport"); FAILED(hr))
			return hr;
		// Answers the tearing question only, and insists on a buffer of exactly one BOOL because
		// it writes that much.
		if (feature != DXGI_FEATURE_PRESENT_ALLOW_TEARING || !data || size != sizeof(BOOL))
			return E_INVALIDARG;
		*static_cast<BOOL*>(data) = TearingSupported() ? TRUE : FALSE;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT index, DXGI_GPU_PREFERENCE, REFIID riid, void** out) override
	{
		if (!out)
			return E_POINTER;
		*out = nullptr;
		if (HRESULT hr = Injected("IDXGIFactory6::EnumAdapterByGpuPreference"); FAILED(hr))
			return hr;
		// A copy taken under the control lock. Callers count the index up from 0 until NOT_FOUND;
		// the preference is ignored and list order decides.
		const auto adapters = Adapters();
		if (index >= adapters.size())
			return DXGI_ERROR_NOT_FOUND;
		return Hand(new Adapter(adapters[index]), riid, out);
	}

protected:
	bool Supports(REFIID riid) const override { return SameIid(riid, __uuidof(IDXGIObject)); }
};

} // namespace

} // namespace Zelvane::D3D12StandIn

using namespace Zelvane::D3D12StandIn;

HRESULT CreateDXGIFactory2(UINT, REFIID riid, void** out)
{
	if (!out)
		return E_POINTER;
	*out = nullptr;
	if (HRESULT hr = Injected("CreateDXGIFactory2"); FAILED(hr))
		return hr;
	return Hand(new Factory, riid, out);
}

HRESULT WINAPI D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL level, REFIID riid, void** out)
{
	if (out)
		*out = nullptr;
	if (HRESULT hr = Injected("D3D12CreateDevice"); FAILED(hr))
		return hr;
	AdapterInfo info{ "Zelvane stand-in adapter (default)", false, true };
	// Assumes the pointer came from this factory, as the cast reads Info straight out of the
	// object. With a null adapter the default description above is used.
	if (adapter)
		info = static_cast<Adapter*>(static_cast<IDXGIAdapter1*>(adapter))->Info;
	// Levels above 12_1 always fail, and 12_0 and 12_1 need an adapter with FeatureLevel12. An
	// adapter without it still accepts 11_1. This precedes the null-out answer, so a mere question
	// gets the same verdict.
	if (level > D3D_FEATURE_LEVEL_12_1 || (level >= D3D_FEATURE_LEVEL_12_0 && !info.FeatureLevel12))
		return E_FAIL;
	if (!out) // only asks whether a device could be made
		return S_FALSE;
	// Constructing the device also makes it the current one for the control functions.
	return Hand(new Device(info.Name), riid, out);
}
