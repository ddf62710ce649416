#pragma once

#include "Core/Event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Zelvane {

struct WindowProps
{
	std::string Title = "Zelvane Application";
	uint32_t Width = 1600;
	uint32_t Height = 900;
	bool Fullscreen = false;
	bool VSync = false;
};

class Window
{
public:
	using EventCallbackFn = std::function<void(Event&)>;
	using Factory = std::function<std::unique_ptr<Window>(const WindowProps&)>;

	virtual ~Window() = default;
	virtual void OnUpdate() = 0;
	virtual void BeginFrame() = 0;
	virtual uint32_t GetWidth() const = 0;
	virtual uint32_t GetHeight() const = 0;
	virtual std::pair<uint32_t, uint32_t> GetSize() const = 0;
	virtual std::pair<float, float> GetPosition() const = 0;
	virtual void SetEventCallback(const EventCallbackFn& callback) = 0;
	virtual void SetVSync(bool enabled) = 0;
	virtual bool IsVSync() const = 0;
	virtual void* GetNativeWindow() const = 0;
	virtual void Maximize() = 0;
	// The graphics device is gone for good; the frame loop then skips rendering.
	virtual bool IsDeviceLost() const { return false; }

	// The platform window, or null (with an error logged) when it cannot be made.
	static std::unique_ptr<Window> Create(const WindowProps& props);

	// Tests replace the platform window; an empty factory restores it.
	static void SetFactory(Factory factory);
};

}
