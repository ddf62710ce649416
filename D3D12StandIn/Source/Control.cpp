#include "Device.h"

#include <algorithm>
#include <utility>

namespace Zelvane::D3D12StandIn {

namespace {

struct Injection
{
	HRESULT Result;
	uint32_t Count;
};

struct ControlState
{
	std::mutex Mutex;
	// The transparent comparator lets Injected search with a string_view, without building a
	// std::string per call.
	std::map<std::string, Injection, std::less<>> Injections;
	// Read without the mutex, so calls cost almost nothing while no failure is set up. It is
	// written only with the mutex held.
	std::atomic<bool> AnyInjection{ false };
	std::vector<AdapterInfo> Adapters{ DefaultAdapters() };
	bool Tearing = false;
	bool Compiler = true;

	static std::vector<AdapterInfo> DefaultAdapters() { return { { "Zelvane stand-in adapter", false, true } }; }
};

ControlState& State()
{
	// Built on first use, which keeps it independent of the order in which other static objects
	// are initialised.
	static ControlState state;
	return state;
}

} // namespace

HRESULT Injected(const char* call)
{
	ControlState& state = State();
	if (!state.AnyInjection)
		return S_OK;
	std::lock_guard lock(state.Mutex);
	auto it = state.Injections.find(std::string_view(call));
	if (it == state.Injections.end())
		return S_OK;
	const HRESULT result = it->second.Result;
	// Each hit uses up one count. InjectFailure with a count of 2 fails the next two calls of that
	// name; the second brings the count to 0 and erases the entry, and the third call gets S_OK.
	if (--it->second.Count == 0)
		state.Injections.erase(it);
	state.AnyInjection = !state.Injections.empty();
	return result;
}

void InjectFailure(const std::string& call, HRESULT result, uint32_t count)
{
	ControlState& state = State();
	std::lock_guard lock(state.Mutex);
	// Setting the same call again replaces the earlier result and count instead of adding to them.
	state.Injections[call] = { result, count };
	state.AnyInjection = true;
}

void ClearInjectedFailures()
{
	ControlState& state = State();
	std::lock_guard lock(state.Mutex);
	state.Injections.clear();
	state.AnyInjection = false;
}

std::vector<AdapterInfo> Adapters()
{
	std::lock_guard lock(State().Mutex);
	return State().Adapters;
}

void SetAdapters(std::vector<AdapterInfo> adapters)
{
	std::lock_guard lock(State().Mutex);
	State().Adapters = std::move(adapters);
}

bool TearingSupported()
{
	std::lock_guard lock(State().Mutex);
	return State().Tearing;
}

void SetTearingSupported(bool supported)
{
	std::lock_guard lock(State().Mutex);
	State().Tearing = supported;
}

bool CompilerAvailable()
{
	std::lock_guard lock(State().Mutex);
	return State().Compiler;
}

void SetCompilerAvailable(bool available)
{
	std::lock_guard lock(State().Mutex);
	State().Compiler = available;
}

void ResetControl()
{
	// Must come before the lock: ClearInjectedFailures takes the same non-recursive mutex and
	// would deadlock under it.
	ClearInjectedFailures();
	std::lock_guard lock(State().Mutex);
	State().Adapters = ControlState::DefaultAdapters();
	State().Tearing = false;
	State().Compiler = true;
}

void HoldGpu()
{
	if (Device* device = CurrentDevice())
		device->Hold(true);
}

void ReleaseGpu()
{
	if (Device* device = CurrentDevice())
		device->Hold(false);
}

void WaitGpuIdle()
{
	if (Device* device = CurrentDevice())
		device->WaitIdle();
}

std::vector<std::string> TakeMessages()
{
	Device* device = CurrentDevice();
	if (!device)
		return {};
	std::lock_guard lock(device->ControlMutex);
	// Does not wait for the GPU thread, so messages from jobs still queued turn up in a later
	// call.
	return std::exchange(device->Log, {});
}

std::vector<DrawRecord> TakeDrawLog()
{
	Device* device = CurrentDevice();
	if (!device)
		return {};
	// Waits first so that draws already submitted are in the log. It has to happen before taking
	// ControlMutex, which jobs need for posting messages. While the GPU is held the wait returns
	// at once and only finished draws are seen.
	device->WaitIdle();
	std::lock_guard lock(device->ControlMutex);
	return std::exchange(device->Draws, {});
}

void SetDrawLogEnabled(bool enabled)
{
	if (Device* device = CurrentDevice())
		device->DrawLogEnabled = enabled;
}

void SetCaptureDrawData(bool enabled)
{
	if (Device* device = CurrentDevice())
		device->CaptureData = enabled;
}

void SetDrawChecks(bool enabled)
{
	if (Device* device = CurrentDevice())
		device->DrawChecks = enabled;
}

uint64_t UncheckedDrawCount()
{
	Device* device = CurrentDevice();
	return device ? device->UncheckedDraws.load() : 0;
}

std::vector<PipelineRecord> TakePipelineRecords()
{
	Device* device = CurrentDevice();
	if (!device)
		return {};
	std::lock_guard lock(device->ControlMutex);
	return std::exchange(device->Pipelines, {});
}

RootSignatureRecord DescribeRootSignature(ID3D12RootSignature* signature)
{
	return signature ? static_cast<RootSignature*>(signature)->Record : RootSignatureRecord{};
}

uint64_t LiveResourceCount()
{
	Device* device = CurrentDevice();
	return device ? device->ResourceCount() : 0;
}

uint64_t PresentCount()
{
	Device* device = CurrentDevice();
	if (!device)
		return 0;
	// Presents are counted by the queued job, not by the Present call, so the queue has to run dry
	// before the number is meaningful.
	device->WaitIdle();
	return device->Presents;
}

uint64_t CommandSignatureCreations()
{
	Device* device = CurrentDevice();
	return device ? device->CommandSignatures.load() : 0;
}

uint64_t LiveCommandSignatures()
{
	Device* device = CurrentDevice();
	return device ? device->LiveCommandSignatures.load() : 0;
}

} // namespace Zelvane::D3D12StandIn
