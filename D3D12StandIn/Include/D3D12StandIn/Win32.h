#pragma once

// The few Win32 calls the Direct3D 12 back end makes, served on POSIX threads.
#include <wsl/winadapter.h>

#include <cstring>

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu

// Events only: an auto-reset event lets exactly one wait through per SetEvent.
HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds);
BOOL CloseHandle(HANDLE event);
#define CreateEvent CreateEventA

#define ZeroMemory(destination, length) memset((destination), 0, (length))

// Modules: "d3d12.dll" is the stand-in device itself; no other module can be found or loaded.
typedef void* HMODULE;
typedef HMODULE HINSTANCE;
typedef void* FARPROC; // a plain address here, cast to the function's own type by the caller
HMODULE GetModuleHandleA(LPCSTR name);
HMODULE LoadLibraryA(LPCSTR path);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
