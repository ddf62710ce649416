// The CPU particle update against a plain loop doing the same arithmetic over the same records:
// 10 systems of 10,000 live particles with gravity, damping and trails should cost at most 1.5x
// the loop, the two timed in alternation, and allocate nothing once warm; neither should a
// system whose particles die every frame into a death sub-emitter.
// The run ends with the figure's line, and exits 1 when it is over or not measured:
// "ratio particle-update-over-plain-loop: VALUEx (limit 1.5x) ok" (or "over").
#include "MedianRatio.h"

#include "Content/ParticleComponents.h"
#include "Core/Allocator.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"

#include <algorithm>
#include <cstdio>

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

int main(int argc, char** argv)
{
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
	return warm == 0.0 ? figures.ExitCode() : 1;
}
