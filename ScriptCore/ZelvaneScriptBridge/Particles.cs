namespace ZelvaneEngine;

// Playback of the entity's particle system; the scene's particle update acts at its next step.
public sealed unsafe class ParticleSystemComponent : Component
{
	public void Play() => InternalCalls.ParticleSystemComponent_Play_Native(Entity.ID);
	// Ends emission; live particles finish their lives.
	public void Stop() => InternalCalls.ParticleSystemComponent_Stop_Native(Entity.ID);
	// Freezes everything, requested emissions included, until Play.
	public void Pause() => InternalCalls.ParticleSystemComponent_Pause_Native(Entity.ID);
	// Kills every live particle; playback and pending emissions stay as they were.
	public void Clear() => InternalCalls.ParticleSystemComponent_Clear_Native(Entity.ID);
	// Spawns count particles at the next update, playing or not; counts below 1 are ignored.
	public void Emit(int count) => InternalCalls.ParticleSystemComponent_Emit_Native(Entity.ID, count);

	public bool IsPlaying => InternalCalls.ParticleSystemComponent_IsPlaying_Native(Entity.ID) != 0;
	public bool IsPaused => InternalCalls.ParticleSystemComponent_IsPaused_Native(Entity.ID) != 0;
	// Live particles of the system itself, not of its sub-emitters.
	public int ParticleCount => InternalCalls.ParticleSystemComponent_GetParticleCount_Native(Entity.ID);
}
