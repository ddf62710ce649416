// The animation update: clip or graph pose, timed events, inverse kinematics, skinning matrices.
#include "ECS/Animation/SceneAnimation.h"

#include "Asset/AssetManager.h"
#include "Content/Animation.h"
#include "Content/InverseKinematics.h"
#include "Content/Mesh.h"
#include "ECS/Animation/AnimatorEvaluation.h"
#include "ECS/Components.h"
#include "ECS/Entity.h"
#include "ECS/Scene.h"
#include "ECS/SceneSystem.h"

#include <cmath>
#include <limits>

namespace Zelvane {

namespace {

	constexpr int ChainIterations = 10;

	// Lists the update lends to each entity in turn; the scene update runs on the main thread only.
	struct AnimationScratch
	{
		// The bones' transforms relative to their parents, as sampled from a clip, graph or bind
		// pose and then adjusted by IK.
		Pose Local;
		Pose Model;
		PosePool Pool;
	};

	// One set of buffers serves all entities, so each entity must fill a pose before reading it;
	// what it finds there belongs to the entity before.
	AnimationScratch& Scratch()
	{
		static AnimationScratch scratch;
		return scratch;
	}

	struct ChosenClip
	{
		const Animation* Clip = nullptr;
		const Skeleton* Source = nullptr;
	};

	// A clip asset wins over the index into the mesh's own animations. Source is set only for an
	// asset clip, because its channels were made for that asset's skeleton and the binding needs
	// both skeletons. An asset that is missing or has no animations falls through to the index,
	// and a negative or too large index gives a null clip.
	ChosenClip ChooseClip(const AnimatorComponent& animator, const MeshSource& own)
	{
		if (animator.Clip != 0)
		{
			// The asset manager keeps the mesh alive past this reference.
			const Ref<Mesh> mesh = AssetManager::GetAsset<Mesh>(animator.Clip);
			if (mesh && mesh->Source && !mesh->Source->Animations.empty())
				return { mesh->Source->Animations.front().Raw(), &mesh->Source->Skeleton };
		}
		if (animator.AnimationIndex >= 0 && size_t(animator.AnimationIndex) < own.Animations.size())
			return { own.Animations[size_t(animator.AnimationIndex)].Raw(), nullptr };
		return {};
	}

	// Rebuilds the component's bone-to-channel table only when the clip or a skeleton changed.
	const AnimationBinding& BindingFor(AnimatorComponent& animator, const ChosenClip& chosen, const Skeleton& skeleton)
	{
		// Clip and skeletons are compared by address; the channel count also catches a table that
		// no longer fits the skeleton's bones.
		if (animator.BoundClip.Raw() != chosen.Clip || animator.BoundSkeleton != &skeleton || animator.BoundSourceSkeleton != chosen.Source
			|| animator.ClipBinding.Channels.size() != skeleton.Bones.size())
		{
			// Holding a reference keeps the bound clip alive, so a new clip cannot turn up at the
			// same address and pass for the old one.
			animator.BoundClip = Ref<Animation>(const_cast<Animation*>(chosen.Clip));
			animator.BoundSkeleton = &skeleton;
			animator.BoundSourceSkeleton = chosen.Source;
			chosen.Clip->Bind(skeleton, chosen.Source, animator.ClipBinding);
		}
		return animator.ClipBinding;
	}

	// floor(t / length) as an integer, saturated: a huge or NaN time has no integer value.
	int64_t Wraps(float t, float length)
	{
		const double cycles = std::floor(double(t) / double(length));
		// NaN passes through std::clamp unchanged, and casting it to an integer is undefined, so
		// it is caught first.
		if (std::isnan(cycles))
			return 0;
		// Limits of 32-bit size leave the difference of two results well inside int64_t.
		constexpr double limit = double(std::numeric_limits<int32_t>::max());
		return int64_t(std::clamp(cycles, -limit, limit));
	}

	// Turns the unwrapped span from one update into windows inside the clip. With a length of 2, a
	// looping step from 1.5 to 2.5 wraps once and fires (1.5, 2] and then (0, 0.5]. A step that
	// wraps twice or more fires one window over the whole clip, so an event is called once however
	// many loops were skipped. The caller guarantees a positive length and forward time.
	void FireClipEvents(const AnimatorComponent& animator, const Entity& entity, float from, float to, float length)
	{
		SceneScriptSystem* scripts = SceneSystems::Get().Scripts;
		if (!scripts || scripts->CountScriptInstances(*entity.GetScene(), entity.GetHandle()) == 0)
			return;
		// Without looping the time simply runs on past the end, so the raw span passes each event
		// once.
		if (!animator.Loop)
		{
			FireAnimationEvent(animator, *scripts, entity, from, to);
			return;
		}
		const int64_t wraps = Wraps(to, length) - Wraps(from, length);
		const float a = std::fmod(from, length), b = std::fmod(to, length);
		if (wraps == 0)
			FireAnimationEvent(animator, *scripts, entity, a, b);
		else if (wraps == 1)
		{
			FireAnimationEvent(animator, *scripts, entity, a, length);
			FireAnimationEvent(animator, *scripts, entity, 0.0f, b);
		}
		else
			FireAnimationEvent(animator, *scripts, entity, 0.0f, length);
	}

}

// The window leaves out its start and includes its end, so back-to-back updates never share an
// event: one at 0.5 fires for 0.4 to 0.5 and not for 0.5 to 0.6.
void FireAnimationEvent(const AnimatorComponent& animator, SceneScriptSystem& scripts, const Entity& entity, float from, float to)
{
	for (const AnimatorEvent& event : animator.Events)
	{
		if (event.FunctionName.empty() || !(from < event.Time && event.Time <= to))
			continue;
		// A ClipIndex of zero or more ties the event to one of the mesh's own animations. It is
		// ignored while a clip asset plays, since AnimationIndex does not name the playing clip
		// then.
		if (event.ClipIndex >= 0 && animator.Clip == 0 && event.ClipIndex != animator.AnimationIndex)
			continue;
		ScriptMethodArgument value;
		value.Type = ScriptMethodArgument::Kind::Float;
		value.Float = event.FloatParam;
		scripts.InvokeScriptMethod(*entity.GetScene(), entity.GetHandle(), event.FunctionName, value);
	}
}

// Returns a point in the space of the entity being solved. The target entity's world position is
// brought there by inverseWorld, while the fallback is returned untouched and so must already be
// in that space.
glm::vec3 ResolveIKTarget(const Scene& scene, UUID id, const glm::vec3& fallback, const glm::mat4& inverseWorld)
{
	if (id == 0)
		return fallback;
	auto found = scene.EntityMap.find(id);
	if (found == scene.EntityMap.end())
		return fallback;
	const auto* transform = scene.Registry.TryGet<TransformComponent>(found->second);
	if (!transform)
		return fallback;
	return glm::vec3(inverseWorld * glm::vec4(glm::vec3(transform->GetWorldTransform()[3]), 1.0f));
}

// Lets the update skip the separate model pose when no constraint would have an effect. The
// comparison is also false for a NaN weight, and SolveIK applies the same test.
bool WantsIK(const IKComponent* ik)
{
	if (!ik || !ik->Enabled)
		return false;
	for (const IKConstraint& constraint : ik->Constraints)
		if (constraint.Enabled && constraint.Weight > 0.0f)
			return true;
	return false;
}

// Runs the constraints in list order on the same two poses, so the order of the list matters where
// their bones overlap. An end effector name the skeleton lacks skips that constraint only.
void SolveIK(const Scene& scene, EntityId entity, const Skeleton& skeleton, Pose& local, Pose& model, const IKComponent& ik)
{
	const auto* transform = scene.Registry.TryGet<TransformComponent>(entity);
	// Without a transform the identity is used, which treats world positions as if they were in
	// the entity's own space.
	const glm::mat4 inverseWorld = transform ? glm::inverse(transform->GetWorldTransform()) : glm::mat4(1.0f);
	for (const IKConstraint& constraint : ik.Constraints)
	{
		if (!constraint.Enabled || !(constraint.Weight > 0.0f))
			continue;
		auto bone = skeleton.BoneIndexByName.find(constraint.EndEffectorBone);
		if (bone == skeleton.BoneIndexByName.end())
			continue;
		const glm::vec3 target = ResolveIKTarget(scene, constraint.TargetEntity, constraint.TargetPosition, inverseWorld);
		const glm::vec3 pole = ResolveIKTarget(scene, constraint.PoleEntity, constraint.PolePosition, inverseWorld);
		// A zero PolePosition with no pole entity means that no pole was set.
		const bool usePole = constraint.PoleEntity != 0 || glm::length(constraint.PolePosition) > 0.0f;
		switch (constraint.SolveType)
		{
		case 0: SolveTwoBoneIK(skeleton, local, model, bone->second, target, pole, usePole, constraint.Weight); break;
		case 1: SolveChainIK(skeleton, local, model, bone->second, constraint.ChainLength, target, constraint.Weight, ChainIterations); break;
		case 2: SolveLookAtIK(skeleton, local, model, bone->second, target, constraint.AimAxis, constraint.Weight); break;
		default: break;
		}
	}
}

// Each entity takes one of three routes: the graph, a clip sampled straight to skinning matrices,
// or a local pose that IK then changes. A graph takes precedence over a clip, and ClipTime does
// not advance here while one is set.
void Scene::UpdateAnimations(Timestep ts)
{
	const float dt = ts.DeltaTime;
	AnimationScratch& scratch = Scratch();
	Registry.ViewOf<AnimatorComponent, MeshComponent>().Each([&](EntityId id, AnimatorComponent& animator, MeshComponent& meshComponent) {
		if (!animator.Enabled || !IsActiveInHierarchy(id))
			return;
		const Mesh* mesh = meshComponent.MeshRef.Raw();
		const MeshSource* source = mesh ? mesh->Source.Raw() : nullptr;
		if (!source || source->Skeleton.Bones.empty())
			return;
		const Skeleton& skeleton = source->Skeleton;
		const ChosenClip chosen = ChooseClip(animator, *source);
		const IKComponent* ik = Registry.TryGet<IKComponent>(id);
		const bool wantsIK = WantsIK(ik);
		// With nothing to pose, BoneMatrices keep their previous contents.
		if (!chosen.Clip && !wantsIK && animator.Graph == 0)
			return;

		if (animator.Graph != 0)
		{
			// A graph that yields no pose still lets IK run, starting from the bind pose.
			const bool evaluated = EvaluateAnimator(animator, source, skeleton, dt, scratch.Local, scratch.Pool);
			if (!evaluated && !wantsIK)
				return;
			if (!evaluated)
				FillBindPose(skeleton, scratch.Local);
		}
		else
		{
			if (chosen.Clip && animator.Playing)
			{
				const float old = animator.ClipTime;
				// The time is stored unwrapped; FireClipEvents needs the raw span to count loops,
				// and the samplers receive the Loop flag along with it.
				animator.ClipTime = old + animator.PlaybackSpeed * dt;
				const float length = chosen.Clip->GetLengthSeconds();
				// Events fire in forward play only. The last test also drops a step too small to
				// change a large float time, which would leave an empty window.
				if (length > 0.0f && !animator.Events.empty() && animator.PlaybackSpeed > 0.0f && animator.ClipTime > old)
					FireClipEvents(animator, Entity(id, Ref<Scene>(this)), old, animator.ClipTime, length);
			}
			if (!wantsIK)
			{
				// The clip cannot be null here: with no graph and no IK, the check above has
				// already returned.
				const AnimationBinding& binding = BindingFor(animator, chosen, skeleton);
				chosen.Clip->SampleModelTransforms(skeleton, binding, animator.ClipTime, animator.Loop, scratch.Local, animator.BoneMatrices);
				return;
			}
			if (chosen.Clip)
				chosen.Clip->SampleLocalTransforms(skeleton, BindingFor(animator, chosen, skeleton), animator.ClipTime, animator.Loop, scratch.Local);
			else
				FillBindPose(skeleton, scratch.Local);
		}

		// IK needs both poses, so the model pose is built from the local one first, and the
		// skinning matrices come last to include what IK changed.
		ComputeModelTransforms(skeleton, scratch.Local, scratch.Model);
		if (wantsIK)
			SolveIK(*this, id, skeleton, scratch.Local, scratch.Model, *ik);
		skeleton.ComputeSkinningMatrices(scratch.Model, animator.BoneMatrices);
	});
}

}
