/*
 * Runs an animator graph for one frame and leaves a local pose, one matrix per bone.
 * EvaluateAnimator ticks the base layer first, then ticks each weighted extra layer into a pooled
 * pose and applies it over the result so far. A tick advances time, may start a transition,
 * samples the current state and, during a fade, blends in the next one. Clips, bone tables and
 * layer progress persist on the AnimatorComponent between frames, while blend trees share one
 * static scratch, so evaluations must not overlap.
 */
#include "Scene/Animation/AnimatorEvaluation.h"

#include "Asset/AssetManager.h"
#include "Content/Animation.h"
#include "Content/Mesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Zelvane {

namespace {

	// An unknown name reads as 0 and isn't added to the map. An If condition on it fails and an
	// IfNot passes.
	float ParameterValue(const AnimatorParameters& parameters, const std::string& name)
	{
		auto found = parameters.find(name);
		return found != parameters.end() ? found->second : 0.0f;
	}

	// Equals and NotEqual compare floats exactly. A mode number outside the enum fails the
	// condition, which blocks its transition.
	bool ConditionPasses(const AnimatorCondition& condition, float v)
	{
		switch (AnimatorConditionMode(condition.Mode))
		{
		case AnimatorConditionMode::Greater: return v > condition.Threshold;
		case AnimatorConditionMode::Less: return v < condition.Threshold;
		case AnimatorConditionMode::Equals: return v == condition.Threshold;
		case AnimatorConditionMode::NotEqual: return v != condition.Threshold;
		case AnimatorConditionMode::If: return v != 0.0f;
		case AnimatorConditionMode::IfNot: return v == 0.0f;
		}
		return false;
	}

	// The list must not be empty, since slot 0 is the fallback. ResolveAnimatorClip checks that
	// before both calls.
	const Animation* ClipAt(const MeshSource& source, int32_t index)
	{
		const size_t slot = index >= 0 && size_t(index) < source.Animations.size() ? size_t(index) : 0;
		return source.Animations[slot].Raw();
	}

	bool InRange(int32_t index, size_t count) { return index >= 0 && size_t(index) < count; }

	// Gives index 0 even when there are no states; TickAnimatorLayer returns before using it in
	// that case.
	AnimatorLayerState StartedLayer(int32_t defaultState, size_t stateCount)
	{
		AnimatorLayerState layer;
		layer.CurrentState = InRange(defaultState, stateCount) ? defaultState : 0;
		return layer;
	}

	// Lists the blend trees lend to each evaluation in turn; animators run on the main thread only.
	struct BlendScratch
	{
		std::vector<float> Weights;
		std::vector<size_t> Order;
		std::vector<Pose> Contributions;
		std::vector<std::pair<const Pose*, float>> Weighted;
	};

	BlendScratch& Scratch()
	{
		static BlendScratch scratch;
		return scratch;
	}

	// Clip length in seconds of a state that plays one clip; 0 for a blend tree or no clip.
	float StateClipLength(const AnimatorState& state, const AnimatorContext& context)
	{
		if (state.IsBlendTree)
			return 0.0f;
		const Skeleton* source = nullptr;
		const Animation* clip = ResolveAnimatorClip(context, state.ClipSource, state.ClipIndex, source);
		return clip ? clip->GetLengthSeconds() : 0.0f;
	}

	// The animator's table for the clip on this skeleton, built on first use.
	const AnimationBinding& GraphBindingFor(AnimatorComponent& animator, const Animation& clip, const Skeleton* source, const Skeleton& skeleton)
	{
		auto& bindings = animator.GraphBindings;
		// A table fits only this clip, source and target skeleton, compared by address. The
		// channel count must also still equal the bone count, or a table made before a bone was
		// added would be reused.
		for (const AnimatorClipBinding& binding : bindings)
			if (binding.Clip.Raw() == &clip && binding.SourceSkeleton == source && binding.Skeleton == &skeleton
				&& binding.Binding.Channels.size() == skeleton.Bones.size())
				return binding.Binding;
		// Tables for another skeleton belong to a mesh the entity no longer has.
		if (!bindings.empty() && bindings.front().Skeleton != &skeleton)
			bindings.clear();
		// Whatever is left belongs to this skeleton, because a change of skeleton empties the
		// list. That is why testing the first entry is enough. The returned reference lasts only
		// until the next table is added.
		AnimatorClipBinding& added = bindings.emplace_back();
		// Holding the clip keeps its address from passing to another clip, which the search above
		// would mistake for it.
		added.Clip = Ref<Animation>(const_cast<Animation*>(&clip));
		added.Skeleton = &skeleton;
		added.SourceSkeleton = source;
		clip.Bind(skeleton, source, added.Binding);
		return added.Binding;
	}

	void SampleClipOrBind(AssetHandle clipSource, int32_t clipIndex, const AnimatorContext& context, float time, bool loop, Pose& out)
	{
		const Skeleton* source = nullptr;
		const Animation* clip = ResolveAnimatorClip(context, clipSource, clipIndex, source);
		if (clip)
			clip->SampleLocalTransforms(context.Skeleton, GraphBindingFor(context.Animator, *clip, source, context.Skeleton), time, loop, out);
		else
			FillBindPose(context.Skeleton, out);
	}

	// Fills one weight per child, in child order. The 1D kind blends the two neighbours of x, the
	// others weigh children by inverse squared distance. The tree needs at least one child, as the
	// 1D path reads the front of the order.
	void BlendTreeWeights(const AnimatorBlendTree& tree, float x, float y, std::vector<float>& weights, std::vector<size_t>& order)
	{
		const auto& children = tree.Children;
		weights.assign(children.size(), 0.0f);
		if (BlendTreeType(tree.Type) == BlendTreeType::Blend1D)
		{
			// Sorts indices rather than children, so the weights still line up with the child
			// list.
			order.resize(children.size());
			for (size_t i = 0; i < order.size(); i++)
				order[i] = i;
			// A stable insertion sort: std::stable_sort takes a buffer on every call, and trees are small.
			for (size_t i = 1; i < order.size(); i++)
				for (size_t k = i; k > 0 && children[order[k]].PositionX < children[order[k - 1]].PositionX; k--)
					std::swap(order[k], order[k - 1]);
			if (x <= children[order.front()].PositionX)
				weights[order.front()] = 1.0f;
			else if (x >= children[order.back()].PositionX)
				weights[order.back()] = 1.0f;
			else
				for (size_t k = 0; k + 1 < order.size(); k++)
				{
					const float a = children[order[k]].PositionX, b = children[order[k + 1]].PositionX;
					if (a <= x && x <= b)
					{
						// With children at 0 and 2, x = 0.5 gives t = 0.25 and weights 0.75 and
						// 0.25. Two children at the same position would divide by zero, so t is 0
						// there.
						const float t = b != a ? (x - a) / (b - a) : 0.0f;
						weights[order[k]] = 1.0f - t;
						weights[order[k + 1]] = t;
						break;
					}
				}
			return;
		}
		float sum = 0.0f;
		for (size_t i = 0; i < children.size(); i++)
		{
			const float dx = x - children[i].PositionX, dy = y - children[i].PositionY;
			const float d2 = dy * dy + dx * dx;
			// Practically on top of a child, where 1 / d2 would blow up. That child takes
			// everything, and the weights already written for earlier children are wiped.
			if (d2 < 1e-6f)
			{
				weights.assign(children.size(), 0.0f);
				weights[i] = 1.0f;
				return;
			}
			// Children at distances 1 and 2 get 1 and 0.25, which the division by the sum 1.25
			// turns into 0.8 and 0.2.
			weights[i] = 1.0f / d2;
			sum += weights[i];
		}
		for (float& weight : weights)
			weight /= sum;
	}

}

void FillBindPose(const Skeleton& skeleton, Pose& out)
{
	out.resize(skeleton.Bones.size());
	for (size_t i = 0; i < skeleton.Bones.size(); i++)
		out[i] = skeleton.Bones[i].LocalBindTransform;
}

const Animation* ResolveAnimatorClip(const AnimatorContext& context, AssetHandle clipSource, int32_t clipIndex, const Skeleton*& sourceSkeleton)
{
	// Stays null when the entity's own clips are used, so a caller never pairs such a clip with
	// another mesh's skeleton.
	sourceSkeleton = nullptr;
	if (clipSource != 0)
	{
		auto& held = context.Animator.ClipSources;
		auto slot = std::find_if(held.begin(), held.end(), [&](const AnimatorHeldAsset& h) { return h.Handle == clipSource; });
		if (slot == held.end())
			slot = held.emplace(held.end());
		const Mesh* mesh = HeldAsset<Mesh>(*slot, clipSource);
		if (mesh && mesh->Source && !mesh->Source->Animations.empty())
		{
			// The pointer stays usable because the animator's ClipSources entry holds the mesh.
			sourceSkeleton = &mesh->Source->Skeleton;
			return ClipAt(*mesh->Source, clipIndex);
		}
	}
	// Also reached when a named source gave no mesh or has no clips; the same index then picks
	// from the entity's list.
	const MeshSource* entitySource = context.EntitySource;
	if (entitySource && !entitySource->Animations.empty())
		return ClipAt(*entitySource, clipIndex);
	return nullptr;
}

// Points must be in ascending Time. Outside their range the end values hold, and an empty curve
// gives 0.
float EvaluateBlendCurve(const std::vector<BlendCurvePoint>& curve, float g)
{
	if (curve.empty())
		return 0.0f;
	if (curve.size() == 1 || g <= curve.front().Time)
		return curve.front().Value;
	if (g >= curve.back().Time)
		return curve.back().Value;
	size_t k = 1;
	// The negated test lets a NaN g run off the end, where the last value is returned instead of a
	// read past the list.
	while (k < curve.size() && !(g <= curve[k].Time))
		k++;
	if (k == curve.size())
		return curve.back().Value;
	const BlendCurvePoint& p = curve[k - 1];
	const BlendCurvePoint& n = curve[k];
	const float span = n.Time - p.Time;
	// Two points at one time form a step; this avoids dividing by a zero span.
	if (span <= 1e-8f)
		return n.Value;
	const float u = (g - p.Time) / span, u2 = u * u, u3 = u2 * u;
	// Tangents are slopes per unit of Time, hence the factor span. From value 0 to 1 over a span
	// of 1 with flat tangents, g = 0.25 gives 0.15625.
	return (2 * u3 - 3 * u2 + 1) * p.Value + (u3 - 2 * u2 + u) * span * p.OutTangent + (3 * u2 - 2 * u3) * n.Value + (u3 - u2) * span * n.InTangent;
}

// Every condition must hold, and a transition without conditions passes. Nothing is written before
// all tests have passed, so a refusal leaves layer and parameters as they were.
bool TryStartTransition(const TransitionContext& context, const AnimatorTransition& transition)
{
	if (!InRange(transition.ToState, context.States.size()))
		return false;
	for (const AnimatorCondition& condition : transition.Conditions)
		if (!ConditionPasses(condition, ParameterValue(context.Parameters, condition.Parameter)))
			return false;
	if (transition.HasExitTime && transition.ExitTime > context.NormalizedTime)
		return false;

	AnimatorLayerState& layer = context.Layer;
	layer.NextState = transition.ToState;
	layer.TransitionElapsed = 0.0f;
	// A NaN from a file would make the fade endless.
	layer.TransitionDuration = transition.Duration > 0.0001f ? transition.Duration : 0.0001f;
	layer.NextStateTime = 0.0f;
	layer.BlendCurve = transition.BlendCurve;

	// Uses up the triggers that fired, or they would start further transitions on later ticks. The
	// type comes from the graph, because the runtime map stores plain floats.
	for (const AnimatorCondition& condition : transition.Conditions)
	{
		auto parameter = std::find_if(context.Graph.Parameters.begin(), context.Graph.Parameters.end(),
			[&](const AnimatorParameter& p) { return p.Name == condition.Parameter; });
		if (parameter != context.Graph.Parameters.end() && AnimatorParameterType(parameter->Type) == AnimatorParameterType::Trigger)
			context.Parameters[condition.Parameter] = 0.0f;
	}
	return true;
}

void SampleAnimatorState(const AnimatorState& state, const AnimatorContext& context, float time, Pose& out)
{
	const auto& children = state.BlendTree.Children;
	// A blend tree without children plays the state's own clip fields.
	if (!state.IsBlendTree || children.empty())
	{
		SampleClipOrBind(state.ClipSource, state.ClipIndex, context, time, state.Loop, out);
		return;
	}

	// A blend tree's children are clips, so the scratch is never lent twice at once.
	BlendScratch& scratch = Scratch();
	std::vector<float>& weights = scratch.Weights;
	BlendTreeWeights(state.BlendTree, ParameterValue(context.Parameters, state.BlendTree.ParameterX),
		ParameterValue(context.Parameters, state.BlendTree.ParameterY), weights, scratch.Order);
	std::vector<Pose>& contributions = scratch.Contributions;
	std::vector<std::pair<const Pose*, float>>& weighted = scratch.Weighted;
	contributions.clear();
	weighted.clear();
	for (size_t i = 0; i < children.size(); i++)
	{
		// Skips negligible weights before a pose is sampled, and NaN too, thanks to the negation.
		// The loop below repeats the same test, so k stays in step with the contributions.
		if (!(weights[i] >= 1e-4f))
			continue;
		contributions.push_back(context.Pool.Take());
		// Children loop whatever the state's Loop says, each at its own speed.
		SampleClipOrBind(children[i].ClipSource, children[i].ClipIndex, context, time * children[i].Speed, true, contributions.back());
	}
	// Pointers are taken once the list has stopped growing.
	for (size_t i = 0, k = 0; i < children.size(); i++)
		if (weights[i] >= 1e-4f)
			weighted.emplace_back(&contributions[k++], weights[i]);
	// Reached when no weight passed, as with a NaN parameter. BlendWeightedPoses would return an
	// empty pose here.
	if (weighted.empty())
		FillBindPose(context.Skeleton, out);
	else
		BlendWeightedPoses(weighted, out);
	// Only after the blend, since the weighted list points into these poses.
	for (Pose& pose : contributions)
		context.Pool.Give(std::move(pose));
	contributions.clear();
}

// Ticks one layer into out. Current and next state are sampled separately and mixed, and the
// switch to the next state comes last, so the references taken here hold for the whole tick.
void TickAnimatorLayer(const std::vector<AnimatorState>& states, const std::vector<AnimatorTransition>& anyStateTransitions,
	int32_t defaultState, AnimatorLayerState& layer, const AnimatorContext& context, float dt, float speed, Pose& out)
{
	if (states.empty())
	{
		FillBindPose(context.Skeleton, out);
		return;
	}
	if (!InRange(layer.CurrentState, states.size()))
		layer.CurrentState = InRange(defaultState, states.size()) ? defaultState : 0;
	// A graph reloaded with fewer states can leave a fade toward a state that is gone.
	if (layer.NextState >= 0 && !InRange(layer.NextState, states.size()))
		layer.NextState = -1;

	const AnimatorState& state = states[size_t(layer.CurrentState)];
	const float length = StateClipLength(state, context);
	layer.StateTime += dt * state.Speed * speed;

	// Transitions are tested only while no fade runs, so a fade that has begun always plays out.
	if (layer.NextState < 0)
	{
		float normalized = 0.0f;
		// A looping clip of 2 seconds at StateTime 5 gives 0.5. Without looping the same time
		// stays at 1.
		if (length > 0.0f)
			normalized = state.Loop ? std::fmod(layer.StateTime, length) / length : std::clamp(layer.StateTime / length, 0.0f, 1.0f);
		const TransitionContext transitions{ states, context.Parameters, normalized, layer, context.Graph };
		bool started = false;
		// Any-state transitions go before the state's own, and the first that starts wins. Those
		// leading to the current state are skipped, or one whose conditions stay true would keep
		// restarting it.
		for (const AnimatorTransition& transition : anyStateTransitions)
			if (transition.ToState != layer.CurrentState && TryStartTransition(transitions, transition))
			{
				started = true;
				break;
			}
		if (!started)
			for (const AnimatorTransition& transition : state.Transitions)
				if (TryStartTransition(transitions, transition))
					break;
	}

	SampleAnimatorState(state, context, layer.StateTime, out);

	if (layer.NextState >= 0)
	{
		// The fade runs on plain dt, while state times also scale with speed, so playback speed
		// doesn't change its length.
		layer.TransitionElapsed += dt;
		const AnimatorState& next = states[size_t(layer.NextState)];
		layer.NextStateTime += dt * next.Speed * speed;
		Pose nextPose = context.Pool.Take();
		SampleAnimatorState(next, context, layer.NextStateTime, nextPose);
		const float g = std::clamp(layer.TransitionElapsed / layer.TransitionDuration, 0.0f, 1.0f);
		// Tangents can carry the curve outside 0..1, hence the clamp.
		const float w = std::clamp(EvaluateBlendCurve(layer.BlendCurve, g), 0.0f, 1.0f);
		Pose current = context.Pool.Take();
		// Hands the sampled pose over without copying matrices; out receives the pooled one to
		// write into.
		current.swap(out);
		BlendPoses(current, nextPose, w, out);
		context.Pool.Give(std::move(current));
		context.Pool.Give(std::move(nextPose));
		if (g >= 1.0f)
		{
			// The time reached during the fade carries over, so the new state's clip continues
			// without a jump.
			layer.CurrentState = layer.NextState;
			layer.StateTime = layer.NextStateTime;
			layer.NextState = -1;
		}
	}
}

void ApplyAnimatorLayer(Pose& base, const Pose& layerPose, const AnimatorLayer& layer, const Skeleton& skeleton)
{
	const float w = std::clamp(layer.Weight, 0.0f, 1.0f);
	// The negation also turns away a NaN weight, which clamp lets through.
	if (!(w > 0.0f))
		return;
	const size_t count = std::min({ base.size(), layerPose.size(), skeleton.Bones.size() });
	for (size_t i = 0; i < count; i++)
	{
		// The mask lists bone names, and an empty one covers the whole skeleton.
		if (!layer.Mask.empty() && std::find(layer.Mask.begin(), layer.Mask.end(), skeleton.Bones[i].Name) == layer.Mask.end())
			continue;
		// Additive adds the layer's difference from the bind pose; otherwise the bone moves toward
		// the layer's transform by w.
		base[i] = AnimatorLayerBlendMode(layer.BlendMode) == AnimatorLayerBlendMode::Additive
			? AddAdditiveTransform(base[i], layerPose[i], skeleton.Bones[i].LocalBindTransform, w)
			: BlendBoneTransform(base[i], layerPose[i], w);
	}
}

bool EvaluateAnimator(AnimatorComponent& animator, const MeshSource* entitySource, const Skeleton& skeleton, float dt, Pose& out,
	PosePool& pool)
{
	const AnimatorGraph* graph = HeldAsset<AnimatorGraph>(animator.GraphAsset, animator.Graph);
	if (!graph || (graph->States.empty() && graph->Layers.empty()))
		return false;

	// A different graph resets everything tied to the old one: held clips, bone tables, parameter
	// values and layer progress.
	if (animator.LoadedGraph != animator.Graph)
	{
		animator.LoadedGraph = animator.Graph;
		animator.ClipSources.clear();
		animator.GraphBindings.clear();
		animator.Parameters.clear();
		for (const AnimatorParameter& parameter : graph->Parameters)
			animator.Parameters.insert_or_assign(parameter.Name, parameter.DefaultValue);
		animator.BaseLayer = StartedLayer(graph->DefaultState, graph->States.size());
		animator.LayerStates.clear();
		for (const AnimatorLayer& layer : graph->Layers)
			animator.LayerStates.push_back(StartedLayer(layer.DefaultState, layer.States.size()));
	}
	// A graph reloaded under the same handle may have another number of layers, and the loop below
	// indexes LayerStates by layer.
	animator.LayerStates.resize(graph->Layers.size());

	const float speed = animator.Playing ? animator.PlaybackSpeed : 0.0f;
	const AnimatorContext context{ *graph, animator, animator.Parameters, entitySource, skeleton, pool };
	// Layers need a full pose to build on even when there is no base.
	if (graph->States.empty())
		FillBindPose(skeleton, out);
	else
		TickAnimatorLayer(graph->States, graph->AnyStateTransitions, graph->DefaultState, animator.BaseLayer, context, dt, speed, out);

	for (size_t i = 0; i < graph->Layers.size(); i++)
	{
		const AnimatorLayer& layer = graph->Layers[i];
		// A skipped layer isn't ticked either, so its time and transitions stand still until its
		// weight returns.
		if (layer.States.empty() || !(layer.Weight > 1e-4f))
			continue;
		Pose layerPose = pool.Take();
		TickAnimatorLayer(layer.States, layer.AnyStateTransitions, layer.DefaultState, animator.LayerStates[i], context, dt, speed, layerPose);
		ApplyAnimatorLayer(out, layerPose, layer, skeleton);
		pool.Give(std::move(layerPose));
	}
	return true;
}

}
