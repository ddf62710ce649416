#include "ECS/Scene.h"

// Stand-ins for scene steps whose subsystems are still to come; each goes when its real body lands.
namespace Zelvane {

void Scene::UpdateLocalizedText() {}
void Scene::UpdateParticles(float) {}
void Scene::UpdateUI() {}
void Scene::UpdateSequenceDirectors(float) {}
void Scene::UpdateVisualScripts(float) {}
void Scene::RenderToRenderTextures(const Ref<CommandBuffer>&, uint32_t, uint32_t) {}
void Scene::RenderTransparent() {}
void Scene::RenderUI(uint32_t, uint32_t, const glm::mat4&, const glm::mat4&, bool, uint32_t) {}
void Scene::CarryPersistentEntities(Scene&, Scene&) {}
void Scene::RenderGpuParticles(const glm::vec3&, const glm::vec3&, const glm::mat4&) {}

}
