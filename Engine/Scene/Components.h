#pragma once

// Every component type of a scene, by group.
#include "Audio/AudioComponents.h"
#include "Content/AnimationComponents.h"
#include "Content/ParticleComponents.h"
#include "Content/TerrainComponents.h"
#include "Scene/Components/CoreComponents.h"
#include "Scene/Components/LightComponents.h"
#include "Scene/Components/NavigationComponents.h"
#include "Scene/Components/PrefabInstanceComponent.h"
#include "Scene/Components/RenderComponents.h"
#include "Scene/Components/UIComponents.h"
#include "Scene/Components/VisualScriptComponent.h"
#include "Physics/PhysicsComponents2D.h"
#include "Physics/PhysicsComponents3D.h"
