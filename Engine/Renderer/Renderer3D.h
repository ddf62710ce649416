#pragma once

namespace Zelvane {

// The physically based forward 3D renderer.
class Renderer3D
{
public:
	static void Init();
	static void Shutdown();
};

}
