// The CPU particle update against a plain loop doing the same arithmetic over the same records:
// 10 systems of 10,000 live particles with gravity, damping and trails should cost at most 1.5x
// the loop, and allocate nothing once warm.
#include "MedianRatio.h"

#include "Content/ParticleComponents.h"
#include "Core/Allocator.h"
#include "ECS/Components.h"
#include "ECS/Entity.h"
#include "ECS/Scene.h"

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

	uint64_t s_WarmAllocations = 0;

	void BM_UpdateParticles(benchmark::State& state)
	{
		ParticleScene& scene = Shared();
		const uint64_t before = Allocator::GetStats().AllocationCount;
		for (auto _ : state)
			scene.Owner->UpdateParticles(Step);
		s_WarmAllocations += Allocator::GetStats().AllocationCount - before;
		state.SetItemsProcessed(state.iterations() * SystemCount * ParticlesPerSystem);
	}
	BENCHMARK(BM_UpdateParticles)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

	void BM_PlainParticleLoop(benchmark::State& state)
	{
		ParticleScene& scene = Shared();
		std::vector<std::vector<Particle>> pools = scene.CopyPools();
		for (auto _ : state)
		{
			PlainStep(pools, *scene.Effect, Step);
			benchmark::DoNotOptimize(pools.data());
			benchmark::ClobberMemory();
		}
		state.SetItemsProcessed(state.iterations() * SystemCount * ParticlesPerSystem);
	}
	BENCHMARK(BM_PlainParticleLoop)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Bench::MedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	bool ok = true;
	if (const std::optional<double> ratio = reporter.RatioOf("BM_UpdateParticles", "BM_PlainParticleLoop"))
	{
		std::printf("allocations particle-update-once-warm: %llu (limit 0) %s\n", (unsigned long long)s_WarmAllocations, s_WarmAllocations == 0 ? "ok" : "over");
		std::printf("ratio particle-update-over-plain-loop: %.2fx (limit %gx) %s\n", *ratio, Limit, Bench::Verdict(*ratio, Limit));
		ok = *ratio <= Limit && s_WarmAllocations == 0;
	}
	return ok ? 0 : 1;
}
