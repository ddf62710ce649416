#pragma once

// Every component type of a scene, by group.
#include "Audio/AudioComponents.h"
#include "Content/AnimationComponents.h"
#include "Content/ParticleComponents.h"
#include "Content/TerrainComponents.h"
#include "ECS/Components/CoreComponents.h"
#include "ECS/Components/LightComponents.h"
#include "ECS/Components/NavigationComponents.h"
#include "ECS/Components/PrefabInstanceComponent.h"
#include "ECS/Components/RenderComponents.h"
#include "ECS/Components/UIComponents.h"
#include "ECS/Components/VisualScriptComponent.h"
#include "Physics/PhysicsComponents2D.h"
#include "Physics/PhysicsComponents3D.h"
