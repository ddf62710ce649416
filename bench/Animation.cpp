// Animation figures:
// - the clip path of Scene::UpdateAnimations over 1,000 entities with a 64-bone skeleton, against
//   sampling the same clips with plain code into lists kept between frames, the bone-to-channel
//   tables built beforehand (limit 1.5x);
// - reported without a limit: the graph path (a blend tree in the middle of a cross-fade) and a
//   chain solve.
// The run ends with the figure's line, "ratio AnimationClipPath: VALUEx (limit 1.5x) ok" (or
// "over"), and exits 1 when it is over.

#include "MedianRatio.h"

#include "Asset/AssetManager.h"
#include "Content/AnimatorGraph.h"
#include "Content/InverseKinematics.h"
#include "Content/Mesh.h"
#include "Core/Log.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "support/HeadlessProject.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <chrono>
#include <cstdio>

using namespace Zelvane;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double ClipLimit = 1.5;
constexpr int EntityCount = 1000;
constexpr int BoneCount = 64;
constexpr int KeyCount = 12;
constexpr float FrameTime = 1.0f / 60.0f;

// A binary tree: bone i hangs from (i - 1) / 2, so bone 5 has parent 2 and bone 63 lies six levels
// below the root. A parent's index is lower than its child's, and SamplePlain needs that order to
// build the hierarchy in one pass.
Skeleton MakeSkeleton()
{
	Skeleton skeleton;
	for (int i = 0; i < BoneCount; i++)
	{
		Bone bone;
		bone.Name = "Bone" + std::to_string(i);
		bone.ParentIndex = i == 0 ? -1 : (i - 1) / 2;
		bone.LocalBindTransform = glm::translate(glm::mat4(1.0f), { 0.0f, 0.3f, 0.01f * float(i) });
		bone.InverseBindMatrix = glm::translate(glm::mat4(1.0f), { 0.0f, -0.3f * float(i), 0.0f });
		skeleton.Bones.push_back(bone);
	}
	return skeleton;
}

// Gives each bone a channel of 12 keys at ticks 0, 10, ... 110, so the last key falls on the
// duration passed below. The phase makes the clips differ in their values but not in their key
// times.
Ref<Animation> MakeClip(float phase)
{
	std::vector<AnimationChannel> channels(BoneCount);
	for (int b = 0; b < BoneCount; b++)
	{
		AnimationChannel& channel = channels[size_t(b)];
		channel.NodeName = "Bone" + std::to_string(b);
		for (int k = 0; k < KeyCount; k++)
		{
			const float t = float(k) * 10.0f, a = 0.1f * float(k) + phase + 0.01f * float(b);
			channel.PositionKeys.push_back({ t, { 0.0f, 0.3f + 0.01f * std::sin(a), 0.0f } });
			const glm::quat q = glm::angleAxis(std::sin(a), glm::normalize(glm::vec3(1.0f, float(b % 3), 0.5f)));
			QuatKey key;
			key.Time = t;
			// Stored w first, the order in which SamplePlain hands the four floats back to the
			// glm::quat constructor.
			key.Value[0] = q.w;
			key.Value[1] = q.x;
			key.Value[2] = q.y;
			key.Value[3] = q.z;
			channel.RotationKeys.push_back(key);
			channel.ScaleKeys.push_back({ t, glm::vec3(1.0f) });
		}
	}
	return Ref<Animation>::Create("Loop", float(KeyCount - 1) * 10.0f, 30.0f, std::move(channels));
}

// The plain reference: one clip sampled per entity into kept lists, channel per bone known.
struct PlainAnimated
{
	const Animation* Clip = nullptr;
	float Time = 0.0f;
	// Index into Clip->Channels by bone index, filled once by ClipWorld so that sampling does no
	// name look-ups.
	std::vector<int32_t> ChannelOfBone;
	// After a sample, Local holds each bone's transform with its parents' already applied, and Out
	// the matrix that also includes the inverse bind.
	std::vector<glm::mat4> Local, Out;
};

// Finds the pair of keys around t by walking from the front, and sets f to the position between
// them. With keys 10 ticks apart, t = 25 returns 2 with f = 0.5. Needs at least two keys with
// different times, since keys[i + 1] is read and the gap is a divisor.
template<typename Key>
size_t Segment(const std::vector<Key>& keys, float t, float& f)
{
	size_t i = 0;
	// Stops at the last but one key, so i + 1 stays a valid index even when t is past the end; the
	// clamp then holds the last key.
	while (i + 2 < keys.size() && t >= keys[i + 1].Time)
		i++;
	f = std::clamp((t - keys[i].Time) / (keys[i + 1].Time - keys[i].Time), 0.0f, 1.0f);
	return i;
}

void SamplePlain(const Skeleton& skeleton, PlainAnimated& animated)
{
	const Animation& clip = *animated.Clip;
	// Loops the clip: at 30 ticks per second, 4 s is tick 120, which wraps to tick 10 of 110. Time
	// itself keeps growing.
	const float t = std::fmod(animated.Time * clip.TicksPerSecond, clip.Duration);
	for (size_t b = 0; b < skeleton.Bones.size(); b++)
	{
		const AnimationChannel& channel = clip.Channels[size_t(animated.ChannelOfBone[b])];
		float f = 0.0f;
		// The segment found for positions also serves the scales, which works because MakeClip
		// gives both the same key times.
		size_t i = Segment(channel.PositionKeys, t, f);
		const glm::vec3 position = glm::mix(channel.PositionKeys[i].Value, channel.PositionKeys[i + 1].Value, f);
		const glm::vec3 scale = glm::mix(channel.ScaleKeys[i].Value, channel.ScaleKeys[i + 1].Value, f);
		i = Segment(channel.RotationKeys, t, f);
		const float* a = channel.RotationKeys[i].Value;
		const float* c = channel.RotationKeys[i + 1].Value;
		const glm::quat rotation = glm::normalize(glm::slerp(glm::quat(a[0], a[1], a[2], a[3]), glm::quat(c[0], c[1], c[2], c[3]), f));
		glm::mat4 m = glm::mat4_cast(rotation);
		// Scaling the rotation's columns and then setting the last one gives translation *
		// rotation * scale without further matrix products.
		m[0] *= scale.x;
		m[1] *= scale.y;
		m[2] *= scale.z;
		m[3] = glm::vec4(position, 1.0f);
		const int32_t parent = skeleton.Bones[b].ParentIndex;
		// The parent's entry was finished earlier in this same loop, so one product per bone
		// carries the whole chain above it.
		animated.Local[b] = parent < 0 ? m : animated.Local[size_t(parent)] * m;
		animated.Out[b] = skeleton.GlobalInverseTransform * animated.Local[b] * skeleton.Bones[b].InverseBindMatrix;
	}
}

// Sets up the same work twice: a scene of animated entities, and a plain list with the same clip
// and start time for each of them.
struct ClipWorld
{
	Ref<Scene> World = Ref<Scene>::Create();
	Ref<MeshSource> Source;
	std::vector<PlainAnimated> Plain;

	explicit ClipWorld(int count = EntityCount)
	{
		Source = Ref<MeshSource>::Create(std::vector<MeshVertex>(3), std::vector<uint32_t>{ 0, 1, 2 }, std::vector<Submesh>{});
		Source->SetSkeleton(MakeSkeleton(), {});
		std::vector<Ref<Animation>> clips;
		for (int c = 0; c < 4; c++)
			clips.push_back(MakeClip(float(c)));
		Source->SetAnimations(clips);
		const Ref<Mesh> mesh = CreateMesh(Source);
		for (int e = 0; e < count; e++)
		{
			Entity entity = World->CreateEntity();
			entity.AddComponent<MeshComponent>().MeshRef = mesh;
			auto& animator = entity.AddComponent<AnimatorComponent>();
			animator.AnimationIndex = e % 4;
			// Staggers the start times, so that entities sharing a clip sample different places in
			// it.
			animator.ClipTime = 0.01f * float(e);

			PlainAnimated plain;
			// A bare pointer, so the clip must outlive this entry.
			plain.Clip = clips[size_t(e % 4)].Raw();
			plain.Time = animator.ClipTime;
			for (const Bone& bone : Source->Skeleton.Bones)
				plain.ChannelOfBone.push_back(plain.Clip->ChannelIndexByName.at(bone.Name));
			// SamplePlain writes by index and doesn't grow the lists, so they need their full size
			// here.
			plain.Local.resize(BoneCount);
			plain.Out.resize(BoneCount);
			Plain.push_back(std::move(plain));
		}
	}

	void PlainFrame()
	{
		for (PlainAnimated& animated : Plain)
		{
			animated.Time += FrameTime;
			SamplePlain(Source->Skeleton, animated);
		}
	}
};

// Alternates the two so that both see the same machine; the counter is update time / plain time.
void BM_ClipPathOverPlainSampling(benchmark::State& state)
{
	ClipWorld world;
	world.World->UpdateAnimations(Timestep{ FrameTime, 0.0f }); // warm: tables and lists
	// One untimed frame here too, so that neither side has run a frame more than the other.
	world.PlainFrame();
	Clock::duration update {}, plain {};
	for (auto _ : state)
	{
		const auto start = Clock::now();
		world.PlainFrame();
		// One clock reading ends the plain frame and starts the update, leaving no gap between the
		// two.
		const auto middle = Clock::now();
		world.World->UpdateAnimations(Timestep{ FrameTime, 0.0f });
		const auto end = Clock::now();
		plain += middle - start;
		update += end - middle;
	}
	// Both counts are in the same clock's ticks, so the unit cancels: 45 ms of updates over 30 ms
	// of plain sampling gives 1.5, just at the limit.
	state.counters["ClipOverPlain"] = double(update.count()) / double(plain.count());
	state.counters["ClipMs"] = std::chrono::duration<double, std::milli>(update).count() / double(state.iterations());
}
BENCHMARK(BM_ClipPathOverPlainSampling)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(9)->ReportAggregatesOnly(false);

// 100 entities, all on a graph whose base state is a 1D blend tree of three clips, held mid-fade.
void BM_GraphPathMidFade(benchmark::State& state)
{
	Testing::HeadlessProject project;
	ClipWorld world(100);
	Ref<AnimatorGraph> graph = project.Add(AssetHandle(90), CreateAnimatorGraph());
	graph->Parameters = { { "Speed", 0, 0.5f } };
	AnimatorState tree;
	tree.IsBlendTree = true;
	tree.BlendTree.ParameterX = "Speed";
	tree.BlendTree.Children = { { 0, 0, 0.0f, 0.0f, 1.0f }, { 0, 1, 1.0f, 0.0f, 1.0f }, { 0, 2, 2.0f, 0.0f, 1.0f } };
	AnimatorTransition fade;
	fade.ToState = 1;
	// The 21 updates made here cover about 0.35 s, a tiny part of this duration.
	fade.Duration = 1e9f; // never ends
	tree.Transitions = { fade };
	AnimatorState other;
	other.ClipIndex = 3;
	// ToState is an index into this list, so the order matters. The braces copy tree, which is why
	// its transitions are set before.
	graph->States = { tree, other };
	world.World->Registry.ViewOf<AnimatorComponent>().Each([&](EntityId, AnimatorComponent& animator) { animator.Graph = AssetHandle(90); });
	// Keeps the work of the first frame on the graph out of the timing.
	world.World->UpdateAnimations(Timestep{ FrameTime, 0.0f });
	for (auto _ : state)
		world.World->UpdateAnimations(Timestep{ FrameTime, 0.0f });
}
BENCHMARK(BM_GraphPathMidFade)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

// A 10-bone chain (each bone the child of the one before) solved toward a moving target from its bind pose.
void BM_ChainSolve(benchmark::State& state)
{
	constexpr int ChainBones = 10;
	Skeleton skeleton;
	for (int i = 0; i < ChainBones; i++)
	{
		Bone bone;
		bone.Name = "Link" + std::to_string(i);
		bone.ParentIndex = i - 1;
		// Nine gaps of 0.3 make the chain 2.7 long. The targets below lie sqrt(1 + 1.5 * 1.5),
		// about 1.8, from the root, so they stay within reach.
		bone.LocalBindTransform = glm::translate(glm::mat4(1.0f), { 0.0f, i == 0 ? 0.0f : 0.3f, 0.0f });
		skeleton.Bones.push_back(bone);
	}
	Pose bind, local, model;
	for (const Bone& bone : skeleton.Bones)
		bind.push_back(bone.LocalBindTransform);
	float phase = 0.0f;
	for (auto _ : state)
	{
		// Starting again from the bind pose keeps one solve from beginning at the last one's
		// result. The copy and the model transforms are part of the measured time.
		local = bind;
		ComputeModelTransforms(skeleton, local, model);
		phase += 0.01f;
		SolveChainIK(skeleton, local, model, ChainBones - 1, ChainBones, { std::sin(phase), 1.5f, std::cos(phase) }, 1.0f, 10);
		benchmark::DoNotOptimize(model.data());
	}
}
BENCHMARK(BM_ChainSolve)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}

int main(int argc, char** argv)
{
	// Must come before the logger is fetched on the next line.
	Log::Init();
	Log::GetCoreLogger()->set_level(spdlog::level::warn);
	benchmark::Initialize(&argc, argv);
	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	Bench::Figures figures;
	figures.Add("AnimationClipPath", reporter.MedianIfMeasured("ClipOverPlain"), ClipLimit);
	return figures.ExitCode();
}
