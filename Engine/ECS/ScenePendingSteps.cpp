#include "ECS/Scene.h"

// Stand-ins for scene steps whose subsystems are still to come; each goes when its real body lands.
namespace Zelvane {

void Scene::UpdateParticles(float) {}
void Scene::UpdateSpriteAnimations(float) {}
void Scene::UpdateAnimations(Timestep) {}
void Scene::UpdateSequenceDirectors(float) {}
void Scene::UpdateVisualScripts(float) {}
void Scene::RenderGpuParticles(const glm::vec3&, const glm::vec3&, const glm::mat4&) {}

}
