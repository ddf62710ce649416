#pragma once

#include "Window/Window.h"

#include <functional>
#include <string>
#include <vector>

// A window without a platform behind it: counts frames, lets the test post events from the
// poll step, and records its destruction.
class FakeWindow : public Zelvane::Window
{
public:
	using PollScript = std::function<void(FakeWindow&)>;

	FakeWindow(std::vector<std::string>* journal, PollScript poll) : m_Journal(journal), m_Poll(std::move(poll)) {}
	~FakeWindow() override
	{
		if (m_Journal)
			m_Journal->push_back("window destroyed");
	}

	// Frames whose poll step has finished.
	int PolledFrames = 0;
	int BeganFrames = 0;
	bool DeviceLost = false;

	void Post(Zelvane::Event& event) { m_Callback(event); }

	void OnUpdate() override
	{
		if (m_Poll)
			m_Poll(*this);
		PolledFrames++;
	}
	void BeginFrame() override { BeganFrames++; }
	uint32_t GetWidth() const override { return 1600; }
	uint32_t GetHeight() const override { return 900; }
	std::pair<uint32_t, uint32_t> GetSize() const override { return {1600, 900}; }
	std::pair<float, float> GetPosition() const override { return {0.0f, 0.0f}; }
	void SetEventCallback(const EventCallbackFn& callback) override { m_Callback = callback; }
	void SetVSync(bool) override {}
	bool IsVSync() const override { return false; }
	void* GetNativeWindow() const override { return nullptr; }
	void Maximize() override {}
	bool IsDeviceLost() const override { return DeviceLost; }

private:
	std::vector<std::string>* m_Journal;
	PollScript m_Poll;
	EventCallbackFn m_Callback;
};
