#pragma once

namespace Zelvane {

// Handle of one entity in a scene.
class Entity
{
};

}
