#include "ECS/Scene.h"

// Stand-ins for scene steps whose subsystems are still to come; each goes when its real body lands.
// Until the 3D scene renderer lands, a scene draw is its 2D passes alone.
namespace Zelvane {

void Scene::OnPhysicsStart() {}
void Scene::Do3DPhysics(float) {}
void Scene::DestroyNavigationCrowd() {}
void Scene::UpdateLocalizedText() {}
void Scene::UpdateParticles(float) {}
void Scene::UpdateSpriteAnimations(float) {}
void Scene::UpdateUI() {}
void Scene::UpdateNavAgents(Timestep) {}
void Scene::UpdateAnimations(Timestep) {}
void Scene::UpdateSequenceDirectors(float) {}
void Scene::UpdateVisualScripts(float) {}
void Scene::RenderSceneContent(const glm::mat4& viewProjection, const glm::vec3& cameraPosition, const glm::mat4& view, const glm::mat4&, bool, uint32_t layerMask, const void*, uint32_t, uint32_t) { RenderLayerMask = layerMask; RenderScene2D(viewProjection, view, cameraPosition); }
void Scene::RenderShadowMaps(const glm::mat4&) {}
void Scene::RenderToRenderTextures(const Ref<CommandBuffer>&, uint32_t, uint32_t) {}
void Scene::RenderTransparent() {}
void Scene::RenderUI(uint32_t, uint32_t, const glm::mat4&, const glm::mat4&, bool, uint32_t) {}
void Scene::CarryPersistentEntities(Scene&, Scene&) {}
void Scene::RenderGpuParticles(const glm::vec3&, const glm::vec3&, const glm::mat4&) {}

}
