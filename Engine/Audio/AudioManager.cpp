#include "Audio/AudioManager.h"

namespace Zelvane {

AudioManager& AudioManager::Get()
{
	static AudioManager* instance = new AudioManager();
	return *instance;
}

void AudioManager::Update() {}

void AudioManager::RemoveSource(uint64_t entityID) {}

void AudioManager::SetOutputMode(int32_t mode)
{
	m_OutputMode = mode;
}

}
