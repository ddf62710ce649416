#pragma once

namespace Zelvane {

struct Timestep
{
	float DeltaTime = 0.0f; // seconds since the previous frame
	float Time = 0.0f;      // seconds since the frame timer was reset

	float GetSeconds() const { return DeltaTime; }
	float GetMilliseconds() const { return DeltaTime * 1000.0f; }
};

}
