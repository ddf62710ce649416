// The frame's first render step: the scene's settings handed to the 3D renderer, then its shadow passes.
#include "ECS/Scene.h"

#include "Renderer3D/Renderer3D.h"

namespace Zelvane {

// The environment map and the shadow passes are still to come; the settings go first.
void Scene::RenderShadowMaps(const glm::mat4&)
{
	Renderer3D::SetSSAOEnabled(PostProcess.SSAO);
	if (PostProcess.SSAO)
		Renderer3D::SetSSAOParams(PostProcess.SSAORadius, PostProcess.SSAOBias, PostProcess.SSAOIntensity, PostProcess.SSAOPower);
	Renderer3D::SetBloomParams(PostProcess.BloomThreshold, PostProcess.BloomKnee, PostProcess.BloomIntensity, PostProcess.Exposure,
		PostProcess.TonemapMode);
	Renderer3D::SetColorGrading(ColorGradingOf(PostProcess));
}

}
