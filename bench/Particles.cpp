// The CPU particle update against a plain loop doing the same arithmetic over the same records:
// 10 systems of 10,000 live particles with gravity, damping and trails should cost at most 1.5x
// the loop, the two timed in alternation, and allocate nothing once warm; neither should a
// system whose particles die every frame into a death sub-emitter.
// Emission into pools of 1,000, 20,000 and 200,000 slots ("--sizes=A,B,..."), whose front is
// taken by live particles and whose free slots are where the last update left them, against
// spawning the same 500 particles into slots known in advance: the free-slot search must cost the
// same per particle at every pool size.
// The run ends with the figures' lines, and exits 1 when one is over or not measured:
// "ratio particle-update-over-plain-loop: VALUEx (limit 1.5x) ok" (or "over"),
// "ratio emission-over-known-slots-SIZE: VALUEx (limit 1.5x) ok" for each size, and
// "ratio emission-growth-over-known-slots-growth: VALUEx (limit 1.5x) ok".
#include "MedianRatio.h"

#include "Content/ParticleComponents.h"
#include "Core/Allocator.h"
#include "Scene/Components.h"
#include "Scene/Effects/ParticleSimulation.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace Zelvane;

namespace {
	constexpr int SystemCount = 10;
	constexpr int32_t ParticlesPerSystem = 10'000;
	constexpr float Step = 1.0f / 60.0f;
	constexpr double Limit = 1.5;

	Ref<ParticleAsset> MakeEffect()
	{
		Ref<ParticleAsset> effect = CreateParticleAsset();
		effect->MaxParticles = ParticlesPerSystem;
		effect->RateOverTime = 0.0f;
		effect->StartLifetime = glm::vec2(1e9f);
		effect->GravityModifier = 0.5f;
		effect->VelocityOverLifetime = true;
		effect->Damping = 0.1f;
		effect->Trails = true;
		effect->TrailPoints = 6;
		return effect;
	}

	struct ParticleScene
	{
		Ref<Scene> Owner = Ref<Scene>::Create();
		Ref<ParticleAsset> Effect = MakeEffect();

		ParticleScene()
		{
			for (int i = 0; i < SystemCount; ++i)
			{
				auto& system = Owner->CreateEntity().AddComponent<ParticleSystemComponent>();
				system.LoadedAsset = Effect;
				system.Playing = true;
				system.PendingEmit = ParticlesPerSystem;
			}
			// Fills the pools and the trails.
			for (int i = 0; i < 10; ++i)
				Owner->UpdateParticles(Step);
		}
		std::vector<std::vector<Particle>> CopyPools() const
		{
			std::vector<std::vector<Particle>> pools;
			Owner->Registry.ViewOf<ParticleSystemComponent>().Each([&](ParticleSystemComponent& system) { pools.push_back(system.Particles); });
			return pools;
		}
	};

	ParticleScene& Shared()
	{
		static ParticleScene scene;
		return scene;
	}

	// The same steps written out plainly over copies of the pools.
	void PlainStep(std::vector<std::vector<Particle>>& pools, const ParticleAsset& effect, float dt)
	{
		const glm::vec3 gravity(0.0f, -9.81f * effect.GravityModifier, 0.0f);
		const float keep = std::max(1.0f - effect.Damping * dt, 0.0f);
		const int32_t length = effect.TrailPoints;
		for (std::vector<Particle>& pool : pools)
			for (Particle& p : pool)
			{
				if (!p.Alive)
					continue;
				p.Age += dt;
				if (p.Lifetime <= p.Age)
				{
					p.Alive = false;
					continue;
				}
				p.Velocity += (effect.VelocityAccel + gravity) * dt;
				p.Velocity *= keep;
				p.Position += p.Velocity * dt;
				if (p.TrailCount < length)
					p.Trail[p.TrailCount++] = p.Position;
				else
				{
					for (int32_t k = 1; k < length; ++k)
						p.Trail[k - 1] = p.Trail[k];
					p.Trail[length - 1] = p.Position;
				}
			}
	}

	void BM_UpdateOverPlainLoop(benchmark::State& state)
	{
		ParticleScene& scene = Shared();
		std::vector<std::vector<Particle>> pools = scene.CopyPools();
		uint64_t allocations = 0;
		Bench::TimeAlternatelyAs(
			state, "UpdateOverPlain",
			[&] {
				const uint64_t before = Allocator::GetStats().AllocationCount;
				scene.Owner->UpdateParticles(Step);
				allocations += Allocator::GetStats().AllocationCount - before;
			},
			[&] {
				PlainStep(pools, *scene.Effect, Step);
				benchmark::DoNotOptimize(pools.data());
				benchmark::ClobberMemory();
			});
		state.counters["UpdateAllocations"] = double(allocations);
	}
	BENCHMARK(BM_UpdateOverPlainLoop)->Unit(benchmark::kMillisecond)->Repetitions(9);

	// Particles that live three frames, each dying into two of a sub-emitter's.
	struct DyingScene
	{
		Ref<Scene> Owner = Ref<Scene>::Create();

		DyingScene()
		{
			Ref<ParticleAsset> sparks = CreateParticleAsset();
			sparks->MaxParticles = 3'000;
			sparks->StartLifetime = glm::vec2(0.05f);
			Ref<ParticleAsset> effect = CreateParticleAsset();
			effect->MaxParticles = 1'000;
			effect->RateOverTime = 60'000.0f;
			effect->StartLifetime = glm::vec2(0.05f);
			ParticleSubEmitter& death = effect->SubEmitters.emplace_back();
			death.On = int32_t(SubEmitterTrigger::Death);
			death.Count = 2;
			death.CachedEffect = sparks;
			auto& system = Owner->CreateEntity().AddComponent<ParticleSystemComponent>();
			system.LoadedAsset = effect;
			system.Playing = true;
			for (int i = 0; i < 30; ++i)
				Owner->UpdateParticles(Step);
		}
	};

	void BM_DeathSubEmitter(benchmark::State& state)
	{
		static DyingScene scene;
		const uint64_t before = Allocator::GetStats().AllocationCount;
		for (auto _ : state)
			scene.Owner->UpdateParticles(Step);
		state.counters["DeathAllocations"] = double(Allocator::GetStats().AllocationCount - before);
		size_t sparks = 0;
		scene.Owner->Registry.ViewOf<ParticleSystemComponent>().Each([&](ParticleSystemComponent& system) {
			sparks += std::count_if(system.SubEmitterParticles[0].begin(), system.SubEmitterParticles[0].end(), [](const Particle& p) { return p.Alive; });
		});
		state.counters["LiveSparks"] = double(sparks);
	}
	BENCHMARK(BM_DeathSubEmitter)->Unit(benchmark::kMillisecond)->Repetitions(3);
}

namespace {
	constexpr int32_t Emitted = 500;

	// A pool of the given size whose front is alive and whose last Emitted slots were freed by
	// the update, as a system that keeps its pool nearly full leaves it.
	struct EmissionPool
	{
		Ref<Scene> Owner = Ref<Scene>::Create();
		Ref<ParticleAsset> Effect = CreateParticleAsset();
		ParticleSystemComponent* System = nullptr;

		explicit EmissionPool(int32_t size)
		{
			Effect->MaxParticles = size;
			Effect->RateOverTime = 0.0f;
			Effect->StartLifetime = glm::vec2(1e9f);
			auto& system = Owner->CreateEntity().AddComponent<ParticleSystemComponent>();
			system.LoadedAsset = Effect;
			system.Playing = true;
			system.PendingEmit = size - Emitted;
			Owner->UpdateParticles(Step);
			Effect->StartLifetime = glm::vec2(0.001f);
			system.PendingEmit = Emitted;
			Owner->UpdateParticles(Step); // these die in the same update
			Effect->StartLifetime = glm::vec2(1e9f);
			System = &system;
		}
		// Frees the slots the last emission took, as their deaths would.
		void Free(uint32_t first)
		{
			for (size_t i = first; i < System->Particles.size(); ++i)
				System->Particles[i].Alive = false;
			System->FreeFrom = first;
		}
	};

	std::string SizeName(const char* what, long size) { return std::string(what) + "/" + std::to_string(size); }

	void EmissionOverKnownSlots(benchmark::State& state, long size)
	{
		EmissionPool pool{ int32_t(size) };
		std::vector<Particle>& particles = pool.System->Particles;
		const uint32_t first = pool.System->FreeFrom;
		if (first != uint32_t(size - Emitted))
		{
			state.SkipWithError("the update did not leave the pool's tail free");
			return;
		}
		const glm::vec3 at(0.0f);
		const glm::mat3 rotation(1.0f);
		Bench::TimeAlternatelyAs(
			state, SizeName("EmissionOverKnownSlots", size),
			[&] {
				InitParticles(particles, pool.System->FreeFrom, *pool.Effect, at, rotation, true, Emitted);
				pool.Free(first);
			},
			[&] {
				for (uint32_t i = first; i < first + uint32_t(Emitted); ++i)
					SpawnParticle(particles[i], *pool.Effect, at, rotation, true);
				benchmark::ClobberMemory();
				pool.Free(first);
			});
	}
}

int main(int argc, char** argv)
{
	const std::vector<long> sizes = Bench::TakeSizes(argc, argv, { 1'000, 20'000, 200'000 });
	for (long size : sizes)
		benchmark::RegisterBenchmark(SizeName("BM_EmissionOverKnownSlots", size).c_str(), EmissionOverKnownSlots, std::max<long>(size, 2 * Emitted))
			->Unit(benchmark::kMicrosecond)->Repetitions(9);
	benchmark::Initialize(&argc, argv);
	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	Bench::Figures figures;
	constexpr const char* Figure = "particle-update-over-plain-loop";
	if (!reporter.Counters.count("UpdateOverPlain") || !reporter.Counters.count("DeathAllocations"))
	{
		figures.Missing(Figure, Limit);
		return figures.ExitCode();
	}
	double warm = 0.0;
	for (const char* counter : { "UpdateAllocations", "DeathAllocations" })
		for (double count : reporter.Counters[counter])
			warm += count;
	std::printf("live death sub-emitter particles: %.0f\n", reporter.MedianOf("LiveSparks"));
	std::printf("allocations particle-update-and-death-sub-emitter-once-warm: %.0f (limit 0) %s\n", warm, warm == 0.0 ? "ok" : "over");
	figures.Add(Figure, reporter.MedianOf("UpdateOverPlain"), Limit);

	std::vector<long> measured;
	for (long size : sizes)
	{
		const long pool = std::max<long>(size, 2 * Emitted);
		const std::string name = "emission-over-known-slots-" + std::to_string(pool);
		figures.Add(name, reporter.MedianIfMeasured(SizeName("EmissionOverKnownSlots", pool)), Limit);
		if (reporter.Counters.count(SizeName("EmissionOverKnownSlots", pool)))
			measured.push_back(pool);
	}
	if (measured.size() > 1)
	{
		// Each ratio is emission over spawning into known slots at one size, so their change is
		// the search's growth over the plain spawn's.
		const double growth = reporter.MedianOf(SizeName("EmissionOverKnownSlots", measured.back())) /
			reporter.MedianOf(SizeName("EmissionOverKnownSlots", measured.front()));
		figures.Add("emission-growth-over-known-slots-growth", growth, Limit);
	}
	return warm == 0.0 ? figures.ExitCode() : 1;
}
