/*
 * Creates empty animator graphs and the default curve that eases a transition in and out.
 */
#include "Content/AnimatorGraph.h"

namespace Zelvane {

std::vector<BlendCurvePoint> MakeDefaultBlendCurve()
{
	return { BlendCurvePoint{ 0.0f, 0.0f, 0.0f, 0.0f }, BlendCurvePoint{ 1.0f, 1.0f, 0.0f, 0.0f } };
}

Ref<AnimatorGraph> CreateAnimatorGraph()
{
	return Ref<AnimatorGraph>::Create();
}

}
