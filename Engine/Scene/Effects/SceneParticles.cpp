/*
 * Steps the scene's particle systems by one frame. An effect marked for the GPU only gets its
 * emission count and time step written to the component. For the others the pools are sized, then
 * pending, rate and burst emission fill them, then the particles move and their deaths feed the
 * sub-emitters, whose own pools are stepped last and in world space. The component keeps what must
 * outlast the frame: the clock, the fraction of a particle still owed and the free-slot marks.
 */
#include "Scene/Scene.h"

#include "Asset/AssetManager.h"
#include "Core/Log.h"
#include "Scene/Components.h"
#include "Scene/Effects/ParticleSimulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zelvane {

namespace {
	constexpr int32_t MaxCount = std::numeric_limits<int32_t>::max();

	// Death positions of one system's step, reused from frame to frame; main thread only.
	std::vector<glm::vec3> s_Deaths;

	// The frame of the emitting entity, as every particle of one system this frame sees it.
	struct EmitterFrame
	{
		glm::mat4 World;
		glm::vec3 Position;
		// The upper 3 x 3 of World, so it carries the emitter's scale as well.
		glm::mat3 Rotation;
		bool WorldSpace;
	};

	bool IsEmitting(const ParticleSystemComponent& system, const ParticleAsset& asset)
	{
		// Asked after Time has moved on: a one-shot effect of 2 seconds emits while its new Time
		// is below 2.
		return system.Playing && (asset.Looping || system.Time < asset.Duration);
	}

	// Whole particles of a rate emission; the fraction stays in remainder. A count too large for
	// an int (or not a number) is clamped before it is converted.
	int32_t TakeRateEmission(float rate, float deltaTime, float& remainder)
	{
		const float due = rate * deltaTime + remainder;
		// The negation also catches a value that is not a number, which is then dropped so that it
		// cannot spoil the remainder of later frames.
		if (!(due >= 1.0f))
		{
			remainder = std::isnan(due) ? 0.0f : due;
			return 0;
		}
		// As a float, MaxCount rounds up to 2147483648, which an int32_t cannot hold, so equality
		// must be clamped too.
		if (due >= float(MaxCount))
		{
			remainder = 0.0f;
			return MaxCount;
		}
		// At a rate of 50, a step of 0.05 and a remainder of 0.25, 2.75 are due: 2 are emitted and
		// 0.75 is carried over.
		const int32_t count = int32_t(due);
		remainder = due - float(count);
		return count;
	}

	// Calls emit(count) for every burst the cycle passed from PreviousTime to Time.
	template<typename F>
	void ForEachCrossedBurst(const ParticleSystemComponent& system, const ParticleAsset& asset, F&& emit)
	{
		if (!(asset.Duration > 0.0f) || asset.Bursts.empty())
			return;
		float previous = system.PreviousTime;
		float current = system.Time;
		bool wrapped = false;
		if (asset.Looping)
		{
			// Time itself is never wrapped, only these copies. With a Duration of 2, a step from
			// 1.9 to 2.1 becomes 1.9 to 0.1 and counts as wrapped, so bursts at 1.95 and 0.05 both
			// fire.
			previous = std::fmod(previous, asset.Duration);
			current = std::fmod(current, asset.Duration);
			wrapped = previous > current;
		}
		for (const ParticleBurst& burst : asset.Bursts)
		{
			// The start of the span is left out and its end included, so a burst exactly on a
			// frame boundary fires in one frame, not two.
			const bool crossed = (previous < burst.Time && burst.Time <= current) || (wrapped && (burst.Time > previous || burst.Time <= current));
			if (crossed && !emit(burst.Count))
				return;
		}
	}

	// GPU-simulated effects only count what the GPU would emit this frame.
	void CountGpuEmission(ParticleSystemComponent& system, const ParticleAsset& asset, float deltaTime)
	{
		system.Particles.clear();
		system.FreeFrom = 0;
		// Summed in 64 bits so that large bursts cannot overflow before the clamp below.
		int64_t count = system.PendingEmit;
		system.PendingEmit = 0;
		system.PreviousTime = system.Time;
		system.Time += deltaTime;
		if (IsEmitting(system, asset))
		{
			if (asset.RateOverTime > 0.0f)
				count += TakeRateEmission(asset.RateOverTime, deltaTime, system.EmissionRemainder);
			ForEachCrossedBurst(system, asset, [&](int32_t burst) {
				count += burst;
				return true;
			});
		}
		system.GpuEmitCount = int32_t(std::clamp<int64_t>(count, std::numeric_limits<int32_t>::min(), MaxCount));
		system.GpuDeltaTime = deltaTime;
	}

	// Sizes the main and sub-emitter pools, caching the sub-emitter effects. False when memory for
	// them cannot be had: the system is then left empty.
	bool PreparePools(ParticleSystemComponent& system, ParticleAsset& asset)
	{
		// Runs every frame, but costs little while the sizes match; a changed MaxParticles takes
		// effect on the next step.
		bool sized = ResizeParticlePool(system.Particles, asset.MaxParticles);
		system.SubEmitterParticles.resize(asset.SubEmitters.size());
		// Pools and free marks share the index of asset.SubEmitters, which the emission code
		// relies on.
		system.SubEmitterFreeFrom.resize(asset.SubEmitters.size(), 0);
		for (size_t i = 0; sized && i < asset.SubEmitters.size(); ++i)
		{
			ParticleSubEmitter& sub = asset.SubEmitters[i];
			// The effect is cached in the asset, so systems sharing the asset share it. Until it
			// can be fetched the try is repeated each frame, with a pool of size 0.
			if (!sub.CachedEffect && sub.Effect != 0)
				sub.CachedEffect = AssetManager::GetAsset<ParticleAsset>(sub.Effect);
			sized = ResizeParticlePool(system.SubEmitterParticles[i], sub.CachedEffect ? sub.CachedEffect->MaxParticles : 0);
		}
		if (sized)
			return true;
		system.Particles.clear();
		system.SubEmitterParticles.clear();
		system.FreeFrom = 0;
		system.SubEmitterFreeFrom.clear();
		return false;
	}

	// One particle into the first free slot, with its birth sub-emitters; false when the pool is full.
	bool EmitOneParticle(ParticleSystemComponent& system, const ParticleAsset& asset, const EmitterFrame& frame)
	{
		Particle* slot = FindFreeParticle(system.Particles, system.FreeFrom);
		if (!slot)
			return false;
		SpawnParticle(*slot, asset, frame.Position, frame.Rotation, frame.WorldSpace);
		for (size_t i = 0; i < asset.SubEmitters.size(); ++i)
		{
			const ParticleSubEmitter& sub = asset.SubEmitters[i];
			if (sub.On != int32_t(SubEmitterTrigger::Birth) || !sub.CachedEffect)
				continue;
			const glm::vec3 at = frame.WorldSpace ? slot->Position : glm::vec3(frame.World * glm::vec4(slot->Position, 1.0f));
			// A full sub-emitter pool just drops the rest of the births. InitParticles does not
			// look at the sub-effect's own sub-emitters, so they go one level deep.
			InitParticles(system.SubEmitterParticles[i], system.SubEmitterFreeFrom[i], *sub.CachedEffect, at, glm::mat3(1.0f), true, sub.Count);
		}
		return true;
	}

	// full is carried from call to call, so once the pool has filled up the rest of the frame's
	// emission is skipped.
	void EmitMany(ParticleSystemComponent& system, const ParticleAsset& asset, const EmitterFrame& frame, int32_t count, bool& full)
	{
		for (int32_t i = 0; i < count && !full; ++i)
			full = !EmitOneParticle(system, asset, frame);
	}

	void SimulateSystem(ParticleSystemComponent& system, const ParticleAsset& asset, const EmitterFrame& frame, float deltaTime,
		std::vector<glm::vec3>& deaths)
	{
		bool full = false;
		// Requested particles are emitted whether or not the system is playing.
		if (system.PendingEmit >= 1)
		{
			EmitMany(system, asset, frame, system.PendingEmit, full);
			system.PendingEmit = 0;
		}

		system.PreviousTime = system.Time;
		system.Time += deltaTime;
		if (IsEmitting(system, asset))
		{
			// The count is taken even when the pool is full, so the remainder moves on regardless.
			if (asset.RateOverTime > 0.0f)
				EmitMany(system, asset, frame, TakeRateEmission(asset.RateOverTime, deltaTime, system.EmissionRemainder), full);
			ForEachCrossedBurst(system, asset, [&](int32_t count) {
				if (count > 0)
					EmitMany(system, asset, frame, count, full);
				return !full;
			});
		}

		const bool collectDeaths = std::any_of(asset.SubEmitters.begin(), asset.SubEmitters.end(), [](const ParticleSubEmitter& sub) {
			return sub.On == int32_t(SubEmitterTrigger::Death) && sub.CachedEffect;
		});
		deaths.clear();
		// Particles emitted above are stepped too: one with a lifetime of 0.01 dies in its first
		// frame when the step is 0.016.
		IntegrateParticles(system.Particles, system.FreeFrom, asset, deltaTime, frame.WorldSpace, frame.Rotation, frame.World, collectDeaths ? &deaths : nullptr);
		for (const glm::vec3& at : deaths)
			for (size_t i = 0; i < asset.SubEmitters.size(); ++i)
			{
				const ParticleSubEmitter& sub = asset.SubEmitters[i];
				if (sub.On == int32_t(SubEmitterTrigger::Death) && sub.CachedEffect)
					InitParticles(system.SubEmitterParticles[i], system.SubEmitterFreeFrom[i], *sub.CachedEffect, at, glm::mat3(1.0f), true,
						sub.Count);
			}

		// Comes after the death emission, so those new particles also get their first step in this
		// frame.
		for (size_t i = 0; i < asset.SubEmitters.size(); ++i)
			if (const Ref<ParticleAsset>& effect = asset.SubEmitters[i].CachedEffect)
				IntegrateParticles(system.SubEmitterParticles[i], system.SubEmitterFreeFrom[i], *effect, deltaTime, true, glm::mat3(1.0f), glm::mat4(1.0f), nullptr);
	}
}

void Scene::UpdateParticles(float deltaTime)
{
	// The negation also turns away a step that is not a number.
	if (!(deltaTime > 0.0f))
		return;
	Registry.ViewOf<TransformComponent, ParticleSystemComponent>().Each([&](EntityId entity, TransformComponent& transform, ParticleSystemComponent& system) {
		if (!system.Enabled || system.PoolAllocationFailed || !IsActiveInHierarchy(entity))
			return;
		if (!system.LoadedAsset)
		{
			system.LoadedAsset = AssetManager::GetAsset<ParticleAsset>(system.ParticleAsset);
			if (!system.LoadedAsset)
				return;
		}
		if (system.Paused)
			return;
		ParticleAsset& asset = *system.LoadedAsset;
		if (asset.GpuSimulate)
		{
			CountGpuEmission(system, asset, deltaTime);
			return;
		}
		if (!PreparePools(system, asset))
		{
			// Keeps the system from trying again, and logging again, every frame.
			system.PoolAllocationFailed = true;
			ZV_CORE_ERROR("[Particles] Could not allocate {0} particles for the effect {1}", asset.MaxParticles, system.ParticleAsset);
			return;
		}
		const glm::mat4 world = transform.GetWorldTransform();
		const EmitterFrame frame{ world, glm::vec3(world[3]), glm::mat3(world), asset.Space == int32_t(ParticleSimulationSpace::World) };
		SimulateSystem(system, asset, frame, deltaTime, s_Deaths);
	});
}

}
