#include "ECS/Scene.h"

// Stand-ins for scene steps whose subsystems are still to come; each goes when its real body lands.
namespace Zelvane {

void Scene::OnPhysics2DStart() {}
void Scene::AddNewRigidBodies() {}
void Scene::DoPhysics(float) {}
void Scene::OnPhysicsStart() {}
void Scene::Do3DPhysics(float) {}
void Scene::OnAudioStart() {}
void Scene::OnUpdateAudio(Timestep) {}
void Scene::DestroyAudioSources() {}
void Scene::DestroyNavigationCrowd() {}
void Scene::UpdateLocalizedText() {}
void Scene::UpdateParticles(float) {}
void Scene::UpdateSpriteAnimations(float) {}
void Scene::UpdateUI() {}
void Scene::UpdateNavAgents(Timestep) {}
void Scene::UpdateAnimations(Timestep) {}
void Scene::UpdateSequenceDirectors(float) {}
void Scene::UpdateVisualScripts(float) {}

}
