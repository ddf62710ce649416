// The animation update: clip or graph pose, timed events, inverse kinematics, skinning matrices.
#include "Scene/Animation/SceneAnimation.h"

#include "Content/Animation.h"
#include "Content/InverseKinematics.h"
#include "Content/Mesh.h"
#include "Scene/Animation/AnimatorEvaluation.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneSystem.h"

#include <cmath>
#include <limits>
#include <string>

namespace Zelvane {

namespace {

	// Passed to the chain solver alone; the two-bone and look-at solves take no iteration count.
	constexpr int ChainIterations = 10;

	// Lists the update lends to each entity in turn; the scene update runs on the main thread only.
	struct AnimationScratch
	{
		// Bone transforms relative to the parent, written by the graph, the clip or the bind pose;
		// Model is computed from them.
		Pose Local;
		Pose Model;
		PosePool Pool;
		std::string Method;
	};

	// Built at the first call and kept for the life of the process, so the lists keep their
	// capacity from entity to entity and frame to frame.
	AnimationScratch& Scratch()
	{
		static AnimationScratch scratch;
		return scratch;
	}

	// Borrowed pointers. A null Clip means nothing to play; a null Source means the clip comes
	// from the entity's own mesh, so there is no second skeleton to map from.
	struct ChosenClip
	{
		const Animation* Clip = nullptr;
		const Skeleton* Source = nullptr;
	};

	// A clip asset goes before the index, but one that gives no mesh or no animations falls
	// through to the index. With three animations of its own, index 2 plays the last, while -1 or
	// 3 gives an empty choice.
	ChosenClip ChooseClip(AnimatorComponent& animator, const MeshSource& own)
	{
		if (animator.Clip != 0)
		{
			const Mesh* mesh = HeldAsset<Mesh>(animator.ClipMesh, animator.Clip);
			// Only the first animation of an asset's mesh is played; its skeleton goes along so
			// that Bind can match the channels to this entity's bones.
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
		// Clip and skeletons are compared by address. The size test also catches a skeleton that
		// stayed at its address but changed its bone count. The chosen clip must not be null here.
		if (animator.BoundClip.Raw() != chosen.Clip || animator.BoundSkeleton != &skeleton || animator.BoundSourceSkeleton != chosen.Source
			|| animator.ClipBinding.Channels.size() != skeleton.Bones.size())
		{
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
		// With a length of 2, time 5 gives 2 and time -0.5 gives -1, since floor rounds down and
		// not towards zero.
		const double cycles = std::floor(double(t) / double(length));
		// Must come before the clamp, which lets NaN through to an integer cast with no defined
		// result.
		if (std::isnan(cycles))
			return 0;
		// Limits of 32-bit size leave the difference of two results well inside 64 bits.
		constexpr double limit = double(std::numeric_limits<int32_t>::max());
		return int64_t(std::clamp(cycles, -limit, limit));
	}

	// False when the scripts removed the animator.
	bool FireClipEvents(bool loop, const Entity& entity, float from, float to, float length)
	{
		// With nobody to call, the animator is untouched, so the answer is true.
		SceneScriptSystem* scripts = SceneSystems::Get().Scripts;
		if (!scripts || scripts->CountScriptInstances(*entity.GetScene(), entity.GetHandle()) == 0)
			return true;
		if (!loop)
			return FireAnimationEvent(*scripts, entity, from, to);
		// Length 2, from 1.8 to 2.3: one wrap, a = 1.8 and b = 0.3, so the events in (1.8, 2] fire
		// and then those in (0, 0.3].
		const int64_t wraps = Wraps(to, length) - Wraps(from, length);
		const float a = std::fmod(from, length), b = std::fmod(to, length);
		if (wraps == 0)
			return FireAnimationEvent(*scripts, entity, a, b);
		// The && drops the second half when a script in the first half removed the animator.
		if (wraps == 1)
			return FireAnimationEvent(*scripts, entity, a, length) && FireAnimationEvent(*scripts, entity, 0.0f, b);
		// A step over several loop ends makes one full pass, so an event fires once and not once
		// per cycle.
		return FireAnimationEvent(*scripts, entity, 0.0f, length);
	}

	// What one entity's update reads, fetched again after scripts ran.
	struct AnimatedEntity
	{
		// These pointers lead into component pools and the mesh, so they hold only until a script
		// runs; then Gather must fill the struct again.
		AnimatorComponent* Animator = nullptr;
		const MeshSource* Source = nullptr;
		ChosenClip Chosen;
		const IKComponent* IK = nullptr;
		bool WantsIK = false;
	};

	// False when the entity has nothing to animate.
	bool Gather(const Scene& scene, EntityId id, AnimatorComponent& animator, const MeshComponent& meshComponent, AnimatedEntity& out)
	{
		if (!animator.Enabled || !scene.IsActiveInHierarchy(id))
			return false;
		const Mesh* mesh = meshComponent.MeshRef.Raw();
		out.Animator = &animator;
		out.Source = mesh ? mesh->Source.Raw() : nullptr;
		if (!out.Source || out.Source->Skeleton.Bones.empty())
			return false;
		out.Chosen = ChooseClip(animator, *out.Source);
		out.IK = scene.Registry.TryGet<IKComponent>(id);
		out.WantsIK = WantsIK(out.IK);
		// True does not promise a clip: inverse kinematics or a graph is enough, so callers must
		// test Chosen.Clip themselves.
		return out.Chosen.Clip || out.WantsIK || animator.Graph != 0;
	}

}

bool FireAnimationEvent(SceneScriptSystem& scripts, const Entity& entity, float from, float to)
{
	// Scripts may add components (moving the pool) or remove this one: fetch it again after each call.
	Scene& scene = *entity.GetScene();
	const EntityId id = entity.GetHandle();
	const AnimatorComponent* animator = scene.Registry.TryGet<AnimatorComponent>(id);
	// An index outlives a list that a script changed, and the size is read again each round, so a
	// shortened list just ends the loop.
	for (size_t i = 0; animator && i < animator->Events.size(); i++)
	{
		const AnimatorEvent& event = animator->Events[i];
		// The open start and closed end join one update to the next: an event at 1.0 fires for
		// (0.9, 1.0] and not again for (1.0, 1.1].
		if (event.FunctionName.empty() || !(from < event.Time && event.Time <= to))
			continue;
		// A negative ClipIndex fits every clip. The filter counts only while the clip is picked by
		// index, not by asset.
		if (event.ClipIndex >= 0 && animator->Clip == 0 && event.ClipIndex != animator->AnimationIndex)
			continue;
		ScriptMethodArgument value;
		value.Type = ScriptMethodArgument::Kind::Float;
		value.Float = event.FloatParam;
		// The call may free the event; its name is held here (capacity kept between calls).
		std::string& method = Scratch().Method;
		method = event.FunctionName;
		scripts.InvokeScriptMethod(scene, id, method, value);
		animator = scene.Registry.Valid(id) ? scene.Registry.TryGet<AnimatorComponent>(id) : nullptr;
	}
	return animator != nullptr;
}

// The fallback is returned as it is, so it must already be in model space; only an entity's
// position goes through inverseWorld.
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
	// Column 3 of the world matrix is the position, and w = 1 lets the inverse's translation act
	// on it.
	return glm::vec3(inverseWorld * glm::vec4(glm::vec3(transform->GetWorldTransform()[3]), 1.0f));
}

bool WantsIK(const IKComponent* ik)
{
	if (!ik || !ik->Enabled)
		return false;
	for (const IKConstraint& constraint : ik->Constraints)
		if (constraint.Enabled && constraint.Weight > 0.0f)
			return true;
	return false;
}

// Model must match local on entry, since the solvers get both. Each constraint starts from the
// pose that the ones before it left.
void SolveIK(const Scene& scene, EntityId entity, const Skeleton& skeleton, Pose& local, Pose& model, const IKComponent& ik)
{
	const auto* transform = scene.Registry.TryGet<TransformComponent>(entity);
	const glm::mat4 inverseWorld = transform ? glm::inverse(transform->GetWorldTransform()) : glm::mat4(1.0f);
	for (const IKConstraint& constraint : ik.Constraints)
	{
		// Written as a negated comparison so that a NaN weight is skipped too, as in WantsIK.
		if (!constraint.Enabled || !(constraint.Weight > 0.0f))
			continue;
		auto bone = skeleton.BoneIndexByName.find(constraint.EndEffectorBone);
		if (bone == skeleton.BoneIndexByName.end())
			continue;
		const glm::vec3 target = ResolveIKTarget(scene, constraint.TargetEntity, constraint.TargetPosition, inverseWorld);
		const glm::vec3 pole = ResolveIKTarget(scene, constraint.PoleEntity, constraint.PolePosition, inverseWorld);
		// A pole position of exactly zero means no pole, unless a pole entity is named.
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

// For each entity, fills the local pose, derives the model pose, lets inverse kinematics adjust
// both and writes the skinning matrices. A graph goes before a clip, and then ClipTime is not
// advanced here.
void Scene::UpdateAnimations(Timestep ts)
{
	const float dt = ts.DeltaTime;
	AnimationScratch& scratch = Scratch();
	Registry.ViewOf<AnimatorComponent, MeshComponent>().Each([&](EntityId id, AnimatorComponent& animatorInPool, MeshComponent& meshInPool) {
		AnimatedEntity e;
		if (!Gather(*this, id, animatorInPool, meshInPool, e))
			return;

		if (e.Animator->Graph != 0)
		{
			const bool evaluated = EvaluateAnimator(*e.Animator, e.Source, e.Source->Skeleton, dt, scratch.Local, scratch.Pool);
			if (!evaluated && !e.WantsIK)
				return;
			// Gives the constraints a defined pose to start from, in place of what the previous
			// entity left in the shared list.
			if (!evaluated)
				FillBindPose(e.Source->Skeleton, scratch.Local);
		}
		else
		{
			// A paused animator keeps its time but is still sampled below.
			if (e.Chosen.Clip && e.Animator->Playing)
			{
				AnimatorComponent& animator = *e.Animator;
				const float old = animator.ClipTime;
				// The time is not wrapped here: FireClipEvents counts loop ends from the raw
				// values, and sampling gets the Loop flag.
				animator.ClipTime = old + animator.PlaybackSpeed * dt;
				const float length = e.Chosen.Clip->GetLengthSeconds();
				if (length > 0.0f && !animator.Events.empty() && animator.PlaybackSpeed > 0.0f && animator.ClipTime > old)
				{
					// The scripts may have moved or removed this entity's components, or changed them.
					if (!FireClipEvents(animator.Loop, Entity(id, Ref<Scene>(this)), old, animator.ClipTime, length))
						return;
					// A script may have set a graph, which lets Gather succeed with neither clip
					// nor constraints. The last test stops that case, because the code below would
					// use a null clip.
					AnimatorComponent* moved = Registry.TryGet<AnimatorComponent>(id);
					MeshComponent* mesh = Registry.TryGet<MeshComponent>(id);
					if (!moved || !mesh || !Gather(*this, id, *moved, *mesh, e) || (!e.Chosen.Clip && !e.WantsIK))
						return;
				}
			}
			const Skeleton& skeleton = e.Source->Skeleton;
			// Without constraints the clip must be set, and one call writes BoneMatrices directly.
			if (!e.WantsIK)
			{
				const AnimationBinding& binding = BindingFor(*e.Animator, e.Chosen, skeleton);
				e.Chosen.Clip->SampleModelTransforms(skeleton, binding, e.Animator->ClipTime, e.Animator->Loop, scratch.Local, e.Animator->BoneMatrices);
				return;
			}
			if (e.Chosen.Clip)
				e.Chosen.Clip->SampleLocalTransforms(skeleton, BindingFor(*e.Animator, e.Chosen, skeleton), e.Animator->ClipTime, e.Animator->Loop, scratch.Local);
			else
				FillBindPose(skeleton, scratch.Local);
		}

		const Skeleton& skeleton = e.Source->Skeleton;
		ComputeModelTransforms(skeleton, scratch.Local, scratch.Model);
		if (e.WantsIK)
			SolveIK(*this, id, skeleton, scratch.Local, scratch.Model, *e.IK);
		// Comes after the solve so that the matrices hold the adjusted model pose.
		skeleton.ComputeSkinningMatrices(scratch.Model, e.Animator->BoneMatrices);
	});
}

}
