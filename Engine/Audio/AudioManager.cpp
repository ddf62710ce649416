#include "Audio/AudioManager.h"
#include "Core/Allocator.h"

namespace Zelvane {

AudioManager& AudioManager::Get()
{
	static AudioManager* instance = [] {
		MemoryCategoryScope scope(MemoryCategoryAudio);
		return new AudioManager();
	}();
	return *instance;
}

void AudioManager::Update() {}

void AudioManager::RemoveSource(uint64_t entityID) {}

void AudioManager::SetOutputMode(int32_t mode)
{
	m_OutputMode = mode;
}

}
