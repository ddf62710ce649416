#pragma once

#include <cstdint>

namespace Zelvane {

// The uniform and storage binding numbers that the engine's shaders declare and the renderers
// bind, named once. Blocks of different passes share a number where no pipeline holds both.
namespace ShaderBinding {
	inline constexpr uint32_t Camera = 0;           // the 3D and the 2D camera block
	inline constexpr uint32_t PostProcess = 0;      // tone-map and bloom prefilter
	inline constexpr uint32_t SHProjection = 0;     // the irradiance projection pass
	inline constexpr uint32_t ShadowMatrix = 0;     // the light matrix of a shadow pass
	inline constexpr uint32_t CaptureFace = 0;      // the face matrix of an environment capture
	inline constexpr uint32_t Skybox = 0;
	inline constexpr uint32_t ShadowObject = 1;     // a shadow caster's model matrix
	inline constexpr uint32_t Prefilter = 2;        // one mip level's prefilter parameters
	inline constexpr uint32_t Object = 1;
	inline constexpr uint32_t Lights = 2;           // 3D, 2D and the lightmap gather
	inline constexpr uint32_t LightmapBake = 3;
	inline constexpr uint32_t Scene = 12;
	inline constexpr uint32_t Bones = 26;
	inline constexpr uint32_t Instances = 27;
	inline constexpr uint32_t Probe = 36;
	inline constexpr uint32_t IrradianceVolume = 40;
	inline constexpr uint32_t IndirectArgs = 0;     // storage; read by the draw, not by a shader
}

// A material's own parameter block, laid out as its shader declares it.
inline constexpr uint32_t MaterialParamsBinding = 30;

}
