// The particle system calls: they change only the playback flags and counters; the scene's
// particle update acts on them at its next step.
#include "Content/ParticleComponents.h"
#include "Scripting/Calls/ScriptCallSupport.h"

#include <algorithm>
#include <limits>

namespace Zelvane::ScriptCalls {

void ParticleSystemComponent_Play(uint64_t entityID)
{
	if (ParticleSystemComponent* system = GetScriptComponent<ParticleSystemComponent>(entityID))
	{
		system->Playing = true;
		system->Paused = false;
	}
}

void ParticleSystemComponent_Stop(uint64_t entityID)
{
	if (ParticleSystemComponent* system = GetScriptComponent<ParticleSystemComponent>(entityID))
	{
		system->Playing = false;
		system->Paused = false;
	}
}

void ParticleSystemComponent_Pause(uint64_t entityID) { WriteScriptField(entityID, &ParticleSystemComponent::Paused, true); }

void ParticleSystemComponent_Clear(uint64_t entityID)
{
	ParticleSystemComponent* system = GetScriptComponent<ParticleSystemComponent>(entityID);
	if (!system)
		return;
	KillAllParticles(*system);
	system->EmissionRemainder = 0.0f;
}

// Requests add up to at most INT32_MAX; the update spawns only as many as there are free slots.
void ParticleSystemComponent_Emit(uint64_t entityID, int32_t count)
{
	ParticleSystemComponent* system = GetScriptComponent<ParticleSystemComponent>(entityID);
	if (!system || count <= 0)
		return;
	const int32_t room = std::numeric_limits<int32_t>::max() - std::max(system->PendingEmit, 0);
	system->PendingEmit = std::max(system->PendingEmit, 0) + std::min(count, room);
}

bool ParticleSystemComponent_IsPlaying(uint64_t entityID)
{
	const ParticleSystemComponent* system = GetScriptComponent<ParticleSystemComponent>(entityID);
	return system && system->Playing && !system->Paused;
}

bool ParticleSystemComponent_IsPaused(uint64_t entityID) { return ReadScriptField(entityID, &ParticleSystemComponent::Paused); }

int32_t ParticleSystemComponent_GetParticleCount(uint64_t entityID)
{
	const ParticleSystemComponent* system = GetScriptComponent<ParticleSystemComponent>(entityID);
	if (!system)
		return 0;
	return int32_t(std::count_if(system->Particles.begin(), system->Particles.end(), [](const Particle& particle) { return particle.Alive; }));
}

}
