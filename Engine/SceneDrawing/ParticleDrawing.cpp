/*
 * Turns particles simulated on the CPU into quads for the 2D renderer. RenderParticleSystems picks
 * the visible systems and passes each particle pool to DrawParticles, which sets the blend mode,
 * builds one ParticleView for the pool and asks ComputeParticleQuad for a transform and colour per
 * particle. That colour also feeds the trail, so a fade over lifetime reaches both. The Compute
 * functions only do arithmetic and report through their result whether there is something to
 * submit. Particles are drawn in pool order, without a depth sort.
 */
#include "SceneDrawing/ParticleDrawing.h"

#include "Asset/AssetManager.h"
#include "Content/ParticleAsset.h"
#include "Content/ParticleComponents.h"
#include "Content/RenderTextureAsset.h"
#include "Scene/Components.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer/Texture.h"

#include <cmath>

namespace Zelvane {

namespace {
	// The threshold keeps a near-zero vector from being divided by its length, which would give
	// NaN or a random direction.
	glm::vec3 NormalizedOr(const glm::vec3& v, const glm::vec3& fallback)
	{
		const float length = glm::length(v);
		return length > 0.0001f ? v / length : fallback;
	}

	void SubmitQuad(const ParticleQuad& quad, const Ref<Texture2D>& texture, int32_t entityId)
	{
		if (texture)
			Renderer2D::DrawQuad(quad.Transform, texture, 1.0f, quad.Color, entityId);
		else
			Renderer2D::DrawQuad(quad.Transform, quad.Color, entityId);
	}
}

// The two axes must not be parallel, or their cross product is zero and the normal becomes NaN.
ParticleView MakeParticleView(const glm::vec3& cameraRight, const glm::vec3& cameraUp, bool worldSpace, const glm::mat4& emitter)
{
	return { cameraRight, cameraUp, glm::normalize(glm::cross(cameraRight, cameraUp)), worldSpace, emitter };
}

bool ComputeParticleQuad(const Particle& particle, const ParticleAsset& asset, const ParticleView& view, ParticleQuad& quad)
{
	if (!particle.Alive)
		return false;
	// A lifetime of 0 or less counts as the end of life, which also avoids the division. An age of
	// 1 in a lifetime of 4 gives t = 0.25.
	const float t = particle.Lifetime > 0.0f ? particle.Age / particle.Lifetime : 1.0f;
	// The gradient replaces the particle's own colour, whereas the size curve below multiplies its
	// size.
	const glm::vec4 color = asset.ColorOverLifetime ? EvaluateColorGradient(asset.ColorGradient, t) : particle.Color;
	const float s = particle.Size * (asset.SizeOverLifetime ? EvaluateSizeCurve(asset.SizeCurve, t) : 1.0f);
	if (s <= 0.0f || color.a <= 0.0f)
		return false;

	// Local particles are moved by the emitter's current matrix, so they follow it; world
	// particles stay where they are.
	const glm::vec3 position = view.WorldSpace ? particle.Position : glm::vec3(view.Emitter * glm::vec4(particle.Position, 1.0f));
	glm::vec3 x, y;
	switch (ParticleRenderAlign(asset.RenderAlign))
	{
	case ParticleRenderAlign::StretchedBillboard:
	{
		// The 3x3 part leaves out the translation: a velocity is turned and scaled with the
		// emitter but not moved.
		const glm::vec3 v = view.WorldSpace ? particle.Velocity : glm::mat3(view.Emitter) * particle.Velocity;
		const float speed = glm::length(v);
		// A particle almost at rest has no direction of its own and stands along the camera's up
		// axis.
		const glm::vec3 dir = speed > 0.0001f ? v / speed : view.CameraUp;
		// The width lies across both the motion and the view normal. The fallback serves a
		// particle flying straight along the normal, where the cross product vanishes.
		x = NormalizedOr(glm::cross(dir, view.Normal), view.CameraRight) * s;
		// Only the length grows with speed: size 0.5, speed 4 and StretchScale 0.25 give 0.5 * (1
		// + 1) = 1, while the width stays 0.5.
		y = dir * s * (1.0f + speed * asset.StretchScale);
		break;
	}
	case ParticleRenderAlign::Horizontal:
		x = glm::vec3(s, 0.0f, 0.0f);
		y = glm::vec3(0.0f, 0.0f, s);
		break;
	case ParticleRenderAlign::Vertical:
		// Dropping y keeps the quad upright while it turns with the camera. When the camera's
		// right axis is itself vertical nothing is left, and world x is used.
		x = NormalizedOr(glm::vec3(view.CameraRight.x, 0.0f, view.CameraRight.z), glm::vec3(1.0f, 0.0f, 0.0f)) * s;
		y = glm::vec3(0.0f, s, 0.0f);
		break;
	default:
	{
		// The default faces the camera and turns in its plane by Rotation, in radians. At 0 the
		// axes are the camera's right and up; a quarter turn makes them up and minus right.
		const float c = std::cos(particle.Rotation), sn = std::sin(particle.Rotation);
		x = (view.CameraRight * c + view.CameraUp * sn) * s;
		y = (view.CameraUp * c - view.CameraRight * sn) * s;
		break;
	}
	}
	// The columns are the quad's axes and centre; the size is already in x and y, so nothing
	// scales them again.
	quad.Transform = glm::mat4(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(view.Normal * s, 0.0f), glm::vec4(position, 1.0f));
	quad.Color = color;
	return true;
}

// The caller must keep k + 1 inside Trail, as there is no bounds check here.
bool ComputeTrailSegmentQuad(const Particle& particle, const ParticleAsset& asset, const glm::vec4& color,
	const glm::vec3& forward, int32_t k, ParticleQuad& quad)
{
	const glm::vec3& p0 = particle.Trail[size_t(k)];
	const glm::vec3& p1 = particle.Trail[size_t(k) + 1];
	const glm::vec3 d = p1 - p0;
	const float length = glm::length(d);
	if (length < 0.00001f)
		return false;
	// Across the segment and the view, so that the ribbon shows its width; a segment seen end-on
	// takes world x.
	const glm::vec3 side = NormalizedOr(glm::cross(d / length, forward), glm::vec3(1.0f, 0.0f, 0.0f));
	// The y column is the whole segment and the origin its midpoint, so the quad's length equals
	// the distance between the two points.
	quad.Transform = glm::mat4(glm::vec4(side * asset.TrailWidth, 0.0f), glm::vec4(d, 0.0f), glm::vec4(forward, 0.0f),
		glm::vec4((p0 + p1) * 0.5f, 1.0f));
	// With a TrailCount of 5, segments 0 to 3 get 0.2, 0.4, 0.6 and 0.8 of the alpha.
	const float fade = float(k + 1) / float(particle.TrailCount);
	quad.Color = glm::vec4(glm::vec3(color) * glm::vec3(asset.TrailColor), color.a * asset.TrailColor.a * fade);
	return true;
}

void DrawTrail(const Particle& particle, const ParticleAsset& asset, const glm::vec4& color, const glm::vec3& forward,
	int32_t entityId, const Ref<Texture2D>& texture)
{
	// The smaller count keeps k + 1 within the stored points even if TrailCount is larger than the
	// vector.
	const int32_t count = std::min<int32_t>(particle.TrailCount, int32_t(particle.Trail.size()));
	ParticleQuad quad;
	for (int32_t k = 0; k + 1 < count; ++k)
		if (ComputeTrailSegmentQuad(particle, asset, color, forward, k, quad))
			SubmitQuad(quad, texture, entityId);
}

void DrawParticles(const std::vector<Particle>& particles, ParticleAsset& asset, const glm::vec3& cameraRight,
	const glm::vec3& cameraUp, int32_t entityId, bool worldSpace, const glm::mat4& emitter)
{
	// Texture id 0 means untextured. If resolving gives null, the quads are plain and the next
	// call tries again.
	if (!asset.CachedTexture && asset.Texture != 0)
		asset.CachedTexture = RenderTextureAsset::ResolveTexture(asset.Texture);
	const Ref<Texture2D>& texture = asset.CachedTexture;
	const ParticleView view = MakeParticleView(cameraRight, cameraUp, worldSpace, emitter);

	Renderer2D::SetQuadBlendMode(uint32_t(asset.Blend));
	ParticleQuad quad;
	for (const Particle& particle : particles)
	{
		// A particle without a quad to draw loses its trail too, since the trail takes its colour
		// from that quad.
		if (!ComputeParticleQuad(particle, asset, view, quad))
			continue;
		if (asset.Trails && particle.TrailCount >= 2)
			DrawTrail(particle, asset, quad.Color, view.Normal, entityId, texture);
		SubmitQuad(quad, texture, entityId);
	}
	// The blend mode outlives this call, so it is put back for whatever is drawn next.
	Renderer2D::SetQuadBlendMode(uint32_t(ParticleBlendMode::Normal));
}

void SceneRenderer::RenderParticleSystems(Scene& scene, const glm::vec3& cameraRight, const glm::vec3& cameraUp)
{
	EntityRegistry& registry = scene.Registry;
	for (EntityId entity : registry.ViewOf<ParticleSystemComponent, TransformComponent>())
	{
		ParticleSystemComponent& system = registry.Get<ParticleSystemComponent>(entity);
		// Systems simulated on the GPU are left to RenderGpuParticles.
		if (!system.Enabled || !system.LoadedAsset || system.LoadedAsset->GpuSimulate || !scene.IsEntityVisible(entity))
			continue;
		ParticleAsset& asset = *system.LoadedAsset;
		const glm::mat4 world = registry.Get<TransformComponent>(entity).GetWorldTransform();
		const bool worldSpace = asset.Space == int32_t(ParticleSimulationSpace::World);
		DrawParticles(system.Particles, asset, cameraRight, cameraUp, int32_t(entity), worldSpace, world);

		// Pools pair with sub-emitters by index; the smaller count covers an asset and a component
		// whose lists differ in length.
		const size_t pools = std::min(asset.SubEmitters.size(), system.SubEmitterParticles.size());
		// Sub-emitter particles are drawn in world space with an identity matrix, whatever the
		// parent's space. They carry the parent's entity id.
		for (size_t i = 0; i < pools; ++i)
			if (const Ref<ParticleAsset>& effect = asset.SubEmitters[i].CachedEffect)
				DrawParticles(system.SubEmitterParticles[i], *effect, cameraRight, cameraUp, int32_t(entity), true, glm::mat4(1.0f));
	}
}

}
