/*
 * Builds the Win32 event and module calls on standard C++ primitives. An event handle is a pointer
 * to a heap Event, made by CreateEventA and freed by CloseHandle; SetEvent, ResetEvent and
 * WaitForSingleObject share its State under its Mutex. The module calls know one library name and
 * one exported function, found in the same process.
 */
#include "D3D12StandIn/Win32.h"

#include "D3D12StandIn/D3D12.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <strings.h>

namespace {

struct Event
{
	std::mutex Mutex;
	std::condition_variable Signalled;
	bool State = false;
	bool ManualReset = false;
};

} // namespace

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR)
{
	auto* event = new Event;
	event->ManualReset = manualReset;
	event->State = initialState;
	return event;
}

BOOL SetEvent(HANDLE handle)
{
	if (!handle)
		return FALSE;
	auto* event = static_cast<Event*>(handle);
	// Notified under the lock: a waiter that wakes may close the event at once, so the condition
	// variable must not be touched after the lock is released.
	std::lock_guard lock(event->Mutex);
	event->State = true;
	event->Signalled.notify_all();
	return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
	if (!handle)
		return FALSE;
	auto* event = static_cast<Event*>(handle);
	std::lock_guard lock(event->Mutex);
	event->State = false;
	return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
	if (!handle)
		return WAIT_FAILED;
	auto* event = static_cast<Event*>(handle);
	std::unique_lock lock(event->Mutex);
	// State is tested before sleeping, so an event set earlier is not missed, and a timeout of 0
	// is a plain poll.
	if (milliseconds == INFINITE)
		event->Signalled.wait(lock, [&] { return event->State; });
	else if (!event->Signalled.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return event->State; }))
		return WAIT_TIMEOUT;
	// An auto-reset event is used up by one waiter: SetEvent wakes them all, the first to get the
	// lock clears State, and the rest go on waiting.
	if (!event->ManualReset)
		event->State = false;
	return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE handle)
{
	if (!handle)
		return FALSE;
	// No thread may still wait on the event or use the handle.
	delete static_cast<Event*>(handle);
	return TRUE;
}

namespace {

int s_D3D12Module; // its address is the module handle

} // namespace

// The library name is matched without case, while GetProcAddress matches the function name
// exactly.
HMODULE GetModuleHandleA(LPCSTR name)
{
	return name && strcasecmp(name, "d3d12.dll") == 0 ? &s_D3D12Module : nullptr;
}

HMODULE LoadLibraryA(LPCSTR path)
{
	return GetModuleHandleA(path);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
	if (module != &s_D3D12Module || !name)
		return nullptr;
	if (std::strcmp(name, "D3D12SerializeRootSignature") == 0)
		return reinterpret_cast<FARPROC>(&D3D12SerializeRootSignature);
	return nullptr;
}
