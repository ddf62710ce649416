// The particle system calls, called from C++ the way the managed side calls them.
#include "Content/ParticleComponents.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Zelvane;
using namespace Zelvane::ScriptCalls;

namespace {

	// Provides one entity whose particle system has four particles and one sub-emitter list of
	// two, all dead until a test marks them alive.
	class ParticleCalls : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ScriptEngine::Init({});
			ScriptEngine::SetSceneContext(scene);
			entity = scene->CreateEntity("Fire");
			id = entity.GetUUID();
			auto& system = entity.AddComponent<ParticleSystemComponent>();
			system.Particles.resize(4);
			system.SubEmitterParticles.resize(1, std::vector<Particle>(2));
		}
		void TearDown() override { ScriptEngine::SetSceneContext(nullptr); }
		// Reaches the component through the entity, not the script context, so it still works
		// after a test clears the context.
		ParticleSystemComponent& System() { return entity.GetComponent<ParticleSystemComponent>(); }

		Ref<Scene> scene = Ref<Scene>::Create();
		Entity entity;
		uint64_t id = 0;
	};

}

TEST_F(ParticleCalls, PlayPauseStopAndTheirQueries)
{
	// Playing and Paused are two separate flags. IsPaused reports the second alone, IsPlaying
	// needs the first without the second.
	ParticleSystemComponent_Pause(id);
	EXPECT_TRUE(ParticleSystemComponent_IsPaused(id)) << "pausing a stopped system";
	EXPECT_FALSE(ParticleSystemComponent_IsPlaying(id));
	ParticleSystemComponent_Play(id);
	EXPECT_TRUE(ParticleSystemComponent_IsPlaying(id));
	EXPECT_FALSE(ParticleSystemComponent_IsPaused(id)) << "play resumes";
	ParticleSystemComponent_Pause(id);
	EXPECT_FALSE(ParticleSystemComponent_IsPlaying(id)) << "playing counts only while not paused";
	EXPECT_TRUE(System().Playing);
	// Stop clears both flags, so a system stopped while paused isn't left paused.
	ParticleSystemComponent_Stop(id);
	EXPECT_FALSE(System().Playing);
	EXPECT_FALSE(System().Paused);
}

TEST_F(ParticleCalls, EmitAddsPositiveCountsAndSaturates)
{
	ParticleSystemComponent_Emit(id, 10);
	// Negative counts are ignored, not subtracted: the total stays 10 instead of dropping to 5.
	ParticleSystemComponent_Emit(id, -5);
	ParticleSystemComponent_Emit(id, 0);
	EXPECT_EQ(System().PendingEmit, 10);
	// 10 + 2147483647 doesn't fit in an int32, so the total is held at the maximum, and the
	// further 7 leaves it there.
	ParticleSystemComponent_Emit(id, std::numeric_limits<int32_t>::max());
	ParticleSystemComponent_Emit(id, 7);
	EXPECT_EQ(System().PendingEmit, std::numeric_limits<int32_t>::max());
}

TEST_F(ParticleCalls, CountAndClear)
{
	// The living particles are not next to each other, so the count has to look at each one's
	// Alive flag.
	System().Particles[1].Alive = true;
	System().Particles[3].Alive = true;
	System().SubEmitterParticles[0][0].Alive = true;
	System().Playing = true;
	System().PendingEmit = 3;
	System().EmissionRemainder = 0.5f;
	EXPECT_EQ(ParticleSystemComponent_GetParticleCount(id), 2) << "sub-emitter particles are not counted";
	// Clear also kills the sub-emitter particles, although the count ignores them, and drops the
	// 0.5 left over from emission.
	ParticleSystemComponent_Clear(id);
	EXPECT_EQ(ParticleSystemComponent_GetParticleCount(id), 0);
	EXPECT_FALSE(System().SubEmitterParticles[0][0].Alive);
	EXPECT_EQ(System().EmissionRemainder, 0.0f);
	EXPECT_TRUE(System().Playing) << "playback and pending emission stay";
	EXPECT_EQ(System().PendingEmit, 3);
}

TEST_F(ParticleCalls, MissingSceneEntityOrComponentFallBack)
{
	const Entity bare = scene->CreateEntity("Bare");
	// One entity without the component and one id with no entity behind it.
	for (uint64_t target : { uint64_t(bare.GetUUID()), uint64_t(123456789) })
	{
		ParticleSystemComponent_Play(target);
		ParticleSystemComponent_Emit(target, 3);
		ParticleSystemComponent_Clear(target);
		EXPECT_FALSE(ParticleSystemComponent_IsPlaying(target));
		EXPECT_FALSE(ParticleSystemComponent_IsPaused(target));
		EXPECT_EQ(ParticleSystemComponent_GetParticleCount(target), 0);
	}
	// The id is still valid here; only the scene to look it up in is gone, so Play must change
	// nothing.
	ScriptEngine::SetSceneContext(nullptr);
	ParticleSystemComponent_Play(id);
	EXPECT_FALSE(System().Playing);
	EXPECT_EQ(ParticleSystemComponent_GetParticleCount(id), 0);
}

namespace {
	using SparklerScene = ScriptTest::RunningScene;
}

// The C# class over the real runtime: the script's requests reach the next particle update.
TEST_F(SparklerScene, AScriptPlaysAndEmitsAndCountsParticles)
{
	Entity sparkler = Add(1, { { "Fixture.Sparkler", true } }, "Sparkler");
	auto effect = Ref<ParticleAsset>::Create();
	// With a rate of zero, any particle that appears was requested by the script.
	effect->RateOverTime = 0.0f;
	// Ten seconds is far longer than the 0.02 second step below, so no particle dies before it is
	// counted.
	effect->StartLifetime = glm::vec2(10.0f);
	auto& system = sparkler.AddComponent<ParticleSystemComponent>();
	system.LoadedAsset = effect;
	// Starts stopped, so the flag found set later is the script's doing.
	system.Playing = false;
	Start();
	// Discards whatever was recorded during Start, leaving only the calls of the first frame.
	ScriptTest::TakeCalls();
	Frame();
	// The count ends in 0 because Emit only queues particles; they come to life in the update that
	// follows.
	EXPECT_EQ(ScriptTest::TakeCalls(), "Asked:True:False:0");
	EXPECT_TRUE(sparkler.GetComponent<ParticleSystemComponent>().Playing);
	// Has to run between the two frames: it turns the queued request into the five particles the
	// script counts next.
	m_Scene->UpdateParticles(0.02f);
	Frame();
	EXPECT_EQ(ScriptTest::TakeCalls(), "Count:5");
}
