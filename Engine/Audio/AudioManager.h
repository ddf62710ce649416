#pragma once

#include <cstdint>

namespace Zelvane {

// The process-wide audio manager, created on first use.
class AudioManager
{
public:
	static AudioManager& Get();

	void Update();                   // once per frame: drops finished one-shot sounds
	void SetOutputMode(int32_t mode); // the project's "AudioOutput"
	int32_t GetOutputMode() const { return m_OutputMode; }
	void RemoveSource(uint64_t entityID); // stops the entity's sound and forgets it

private:
	AudioManager() = default;
	int32_t m_OutputMode = 0;
};

}
