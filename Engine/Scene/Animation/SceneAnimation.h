#pragma once

#include "Content/SkeletonPose.h"
#include "Core/UUID.h"
#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>

namespace Zelvane {

struct IKComponent;
class Entity;
class Scene;
class SceneScriptSystem;

// Calls the entity's animator events whose time lies in (from, to] on its scripts; false when the
// scripts removed the animator (or the entity).
bool FireAnimationEvent(SceneScriptSystem& scripts, const Entity& entity, float from, float to);
// The entity's world position in the animated entity's model space, or the fallback when the id
// names no entity.
glm::vec3 ResolveIKTarget(const Scene& scene, UUID id, const glm::vec3& fallback, const glm::mat4& inverseWorld);
// Runs the component's enabled constraints in list order on both poses.
void SolveIK(const Scene& scene, EntityId entity, const Skeleton& skeleton, Pose& local, Pose& model, const IKComponent& ik);
// Whether the component asks for any solve (a disabled component asks for none).
bool WantsIK(const IKComponent* ik);

}
