#pragma once

#include "Core/Log.h"
#include "Physics/Physics2D.h"
#include "Physics/PhysicsWorld.h"

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Zelvane::Testing {

// Collects what a logger writes while it is alive.
class LogCapture
{
public:
	explicit LogCapture(std::shared_ptr<spdlog::logger> logger) : m_Logger(std::move(logger))
	{
		m_Sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(m_Stream);
		m_Sink->set_pattern("%v");
		m_Logger->sinks().push_back(m_Sink);
	}
	~LogCapture() { std::erase(m_Logger->sinks(), m_Sink); }

	std::string Text() const { return m_Stream.str(); }
	size_t Count(const std::string& needle) const
	{
		const std::string text = Text();
		size_t count = 0;
		for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
			++count;
		return count;
	}

private:
	std::shared_ptr<spdlog::logger> m_Logger;
	std::ostringstream m_Stream;
	std::shared_ptr<spdlog::sinks::ostream_sink_mt> m_Sink;
};

// Records what the scene asks of the 2D worlds; the bodies listed in Valid exist.
class RecordingPhysics2D : public Physics2DBackend
{
public:
	RecordingPhysics2D() { Physics2D::SetBackend(this); }
	~RecordingPhysics2D() override { Physics2D::SetBackend(nullptr); }

	bool IsBodyValid(uint64_t body) const override { return std::find(Valid.begin(), Valid.end(), body) != Valid.end(); }
	void DestroyBody(uint64_t body) override { DestroyedBodies.push_back(body); }
	void DestroyWorld(uint32_t world) override { DestroyedWorlds.push_back(world); }

	std::vector<uint64_t> Valid;
	std::vector<uint64_t> DestroyedBodies;
	std::vector<uint32_t> DestroyedWorlds;
};

struct PhysicsWorldCalls
{
	std::vector<int32_t> DestroyedBodies;
	std::vector<int32_t> DisabledCharacters;
	int Shutdowns = 0;
};

class RecordingPhysicsWorld : public PhysicsWorld
{
public:
	explicit RecordingPhysicsWorld(PhysicsWorldCalls& calls) : m_Calls(calls) {}
	void Shutdown() override { ++m_Calls.Shutdowns; }
	void DestroyBody(int32_t body) override { m_Calls.DestroyedBodies.push_back(body); }
	void SetCharacterEnabled(int32_t character, bool enabled) override
	{
		if (!enabled)
			m_Calls.DisabledCharacters.push_back(character);
	}

private:
	PhysicsWorldCalls& m_Calls;
};

}
