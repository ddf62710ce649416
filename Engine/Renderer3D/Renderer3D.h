#pragma once

#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

class Framebuffer;
class Material;
class MeshSource;
class Pipeline;
class Shader;
class Texture2D;
struct ColorGradingSettings;
struct InstanceData;
struct LightData;
struct MaterialSlot;
struct Renderer3DData;

// The physically based forward 3D renderer. Per view: BeginScene, SetLights, then the submit calls
// inside the render pass that the caller has begun.
class Renderer3D
{
public:
	static void Init();
	// Releases every GPU object; a second call changes nothing.
	static void Shutdown();

	// The built-in lit pipelines (opaque, or transparent) and the shadow targets that their draws
	// sample, made at the first call after Init; the submit calls ask for them. Nothing before Init.
	static void PrepareMeshDrawing();
	static void PrepareTransparentDrawing();
	// The shadow targets alone, for a light that casts.
	static void PrepareShadowTargets();
	// The environment's capture, convolution and sky pipelines with the BRDF table, for the first
	// environment or lit draw (which samples the table); the two calls above ask for them.
	static void PrepareEnvironment();
	// The tone map that composites the transparency layers and blurs, for the first frame that needs it.
	static void PrepareTransparentTonemap();
	// The opaque tone map with the curve (mode 0 to 3; any other is 0) and the vignette fixed, made
	// at the first frame that chooses it; the general opaque one where it cannot be made.
	static const Ref<Pipeline>& OpaqueTonemapPipeline(int mode, bool vignette);

	// A material's own shader as a pipeline: variant 0 static, 1 skinned, 2 transparent,
	// 3 transparent skinned. Null for a missing or uncompiled shader, or before Init.
	static Ref<Pipeline> GetCustomPipeline(const Ref<Shader>& shader, uint32_t variant, bool twoSided);
	static uint64_t CustomPipelineKey(const Shader* shader, uint32_t variant, bool twoSided);
	// The splat shader of terrain materials, made at the first call after Init; null before Init.
	static Ref<Shader> GetTerrainShader();

	static bool IsFrustumCullingEnabled();
	static bool IsDrawSortingEnabled();
	static bool IsLodEnabled();
	static void AddCulledObject();
	static void AddLodChange();

	// Frame set-up and bindings.
	static void BeginScene(const glm::mat4& viewProjection, const glm::vec3& cameraPosition);
	static void BindSceneTextures();
	static void BindMaterial(const Ref<Material>& material);
	// Negative or too large a submesh index draws every index of the mesh.
	static void DrawMeshIndexed(const Ref<MeshSource>& mesh, int32_t submeshIndex);
	static glm::vec3 GetCameraPosition();
	static glm::mat4 GetViewProjection(); // as BeginScene was given it
	static void EndMeshSubmission();

	// Baked lighting: nothing bakes here, so these report false and the slot stays empty.
	static bool HasLightmaps();
	static bool IsBakingLightmaps();
	static void SetLightmapScaleOffset(const glm::vec4& scaleOffset);

	// Opaque meshes. A submesh index below 0 means the whole mesh.
	static void SubmitMesh(const Ref<MeshSource>& mesh, const glm::mat4& transform, const MaterialSlot& material, int entityID,
		int submeshIndex, uint32_t layer);
	// entityIDs[k] belongs to transforms[k]; drawn in indirect batches of up to 256.
	static void SubmitMeshInstanced(const Ref<MeshSource>& mesh, int submeshIndex, const MaterialSlot& material,
		const std::vector<glm::mat4>& transforms, const std::vector<int>& entityIDs, uint32_t layer);
	// Room for count instance records, for a caller that writes them in place rather than handing
	// over lists to copy; valid until the next reservation. SubmitReservedInstances then draws the
	// first count of them (at most as many as reserved) as SubmitMeshInstanced draws its lists.
	static InstanceData* ReserveInstances(uint32_t count);
	static void SubmitReservedInstances(const Ref<MeshSource>& mesh, int submeshIndex, const MaterialSlot& material, uint32_t count,
		uint32_t layer);
	// A mesh without bones or skinned vertices goes to SubmitMesh.
	static void SubmitSkinnedMesh(const Ref<MeshSource>& mesh, const glm::mat4& transform, const MaterialSlot& material,
		int entityID, const std::vector<glm::mat4>& boneMatrices, int submeshIndex, uint32_t layer);

	// Transparent meshes, into the order-independent transparency pass that the caller has begun;
	// the opaque depth of the viewport target is bound for the shaders' own depth test.
	static void SubmitTransparentMesh(const Ref<MeshSource>& mesh, const glm::mat4& transform, const MaterialSlot& material, int entityID,
		const std::vector<glm::mat4>& boneMatrices, int submeshIndex, uint32_t layer);

	// Shadow passes, before the views of a frame: each Begin opens its pass, EndShadowPass closes it.
	static void ResetShadowAllocation();
	static void BeginShadowCascade(int32_t index, const glm::mat4& lightViewProjection);
	static void BeginSpotShadow(int32_t index, const glm::mat4& lightViewProjection);
	static void BeginPointShadowFace(int32_t index, const glm::mat4& lightViewProjection);
	// A submesh index of -1 draws the whole mesh.
	static void SubmitShadowCaster(const Ref<MeshSource>& mesh, const glm::mat4& transform, int32_t submeshIndex);
	static void EndShadowPass();
	// Each stores its matrices and uploads the whole scene block.
	static void SetCascadeMatrices(const glm::mat4 matrices[4], bool enabled);
	static void SetSpotShadowMatrices(const glm::mat4 matrices[4]);
	static void SetPointShadowMatrices(const glm::mat4 matrices[6], const glm::vec3& position, float range);

	// The environment image for the sky and image-based lighting; a new object is captured by the
	// next UpdateEnvironmentMaps. Reaches the GPU with the scene block's next upload.
	static void SetEnvironment(const Ref<Texture2D>& environment, float intensity, float rotation);
	static void UpdateEnvironmentMaps();
	// The environment cube behind what the view has drawn; nothing without one.
	static void DrawSkybox(const glm::mat4& view, const glm::mat4& projection);
	// The six capture views' projection x view, faces +X, -X, +Y, -Y, +Z, -Z.
	static void GetCaptureFaceMatrices(glm::mat4 out[6]);

	// At most 64 lights reach the shaders; the first of the list survive.
	static void SetLights(const std::vector<LightData>& lights);
	// Reaches the GPU with the scene block's next upload.
	static void SetAmbientColor(const glm::vec3& color);

	// Post-processing values; each setter uploads the whole block.
	static void SetBloomParams(float threshold, float knee, float intensity, float exposure, int tonemapMode);
	static void SetColorGrading(const ColorGradingSettings& settings);
	static void SetDepthOfField(float focusDistance, float focusRange, float maxBlur, float nearPlane, float farPlane);
	static void SetMotionBlur(const glm::mat4& inverseViewProjection, const glm::mat4& previousViewProjection, float strength, float samples);
	// Kept for an ambient-occlusion pass that this renderer does not have.
	static void SetSSAOEnabled(bool enabled);
	static void SetSSAOParams(float radius, float bias, float intensity, float power);

	static void SetViewportTarget(const Ref<Framebuffer>& target);
	// The bloom chain of half-size levels from the scene colour; rebuilt when the half size changes.
	static void RenderBloom(const Ref<Framebuffer>& sceneTarget);
	// One full-screen draw into the render pass that the caller has begun. The transparency layers
	// are composited only when a transparent mesh was submitted since the last tone map: otherwise
	// they hold their clear values, under which the scene colour shows unchanged.
	static void DrawTonemap(const Ref<Framebuffer>& sceneTarget, const Ref<Framebuffer>& oitTarget, bool auxiliaryInput, bool bloom);

	static Renderer3DData& GetData();
};

}
