/*
 * Checks the CPU side of particle drawing: sampling colour and size keys, building the quad for
 * one particle, and building the quads along its trail. The quad tests fill a particle and an
 * asset by hand, and the billboard ones also build a ParticleView from two camera axes, a
 * world-space flag and an emitter matrix. In a quad's matrix, columns 0 and 1 are the scaled
 * in-plane axes and column 3 is the centre. The compute functions return false when there is
 * nothing to draw, so the tests read the quad only after a true result.
 */
#include "Content/ParticleAsset.h"
#include "Content/ParticleComponents.h"
#include "SceneDrawing/ParticleDrawing.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace Zelvane;

namespace {
	// With the default lifetime of 1 the age is also the fraction of life used, so
	// LiveParticle(0.5f) samples gradients and curves at 0.5. Size 2 makes a quad axis 2 long,
	// which tells a scaled axis from a bare unit one.
	Particle LiveParticle(float age = 0.0f, float lifetime = 1.0f)
	{
		Particle p;
		p.Alive = true;
		p.Age = age;
		p.Lifetime = lifetime;
		p.Size = 2.0f;
		p.Color = glm::vec4(0.2f, 0.4f, 0.6f, 1.0f);
		return p;
	}

	// An effect whose particles keep their own colour.
	struct PlainAsset : ParticleAsset
	{
		// The flag has to be cleared: with it left at its default the gradient replaces the
		// particle's colour, as the fading asset below shows.
		PlainAsset() { ColorOverLifetime = false; }
	};

	void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, const char* what)
	{
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " [" << i << "]";
	}
}

TEST(ParticleKeys, GradientAndCurveClampToTheirEndsAndInterpolateBetween)
{
	// The keys start at 0.2 and end at 0.6, so 0 and 1 fall outside them and must take the end
	// colours. 0.4 lies (0.4 - 0.2) / (0.6 - 0.2) = 0.5 of the way, which halves red, blue and
	// alpha.
	const std::vector<ParticleColorKey> gradient = { { 0.2f, glm::vec4(1, 0, 0, 1) }, { 0.6f, glm::vec4(0, 0, 1, 0) } };
	const std::vector<ParticleColorKey> three = { { 0.0f, glm::vec4(1, 0, 0, 1) }, { 0.5f, glm::vec4(0, 1, 0, 1) }, { 1.0f, glm::vec4(0, 0, 1, 1) } };
	const struct { const char* Name; const std::vector<ParticleColorKey>* Keys; float T; glm::vec4 Expected; } colors[] = {
		{ "before the first key", &gradient, 0.0f, glm::vec4(1, 0, 0, 1) },
		{ "after the last key", &gradient, 1.0f, glm::vec4(0, 0, 1, 0) },
		{ "half way", &gradient, 0.4f, glm::vec4(0.5f, 0, 0.5f, 0.5f) },
		{ "exactly at an inner key", &three, 0.5f, glm::vec4(0, 1, 0, 1) },
		{ "between the inner and the last key", &three, 0.75f, glm::vec4(0, 0.5f, 0.5f, 1) },
	};
	for (const auto& c : colors)
	{
		const glm::vec4 value = EvaluateColorGradient(*c.Keys, c.T);
		for (int i = 0; i < 4; ++i)
			EXPECT_NEAR(value[i], c.Expected[i], 1e-5f) << c.Name;
	}
	// Without keys the results are neutral: opaque white here, and a size factor of 1 below.
	EXPECT_EQ(EvaluateColorGradient({}, 0.3f), glm::vec4(1.0f));

	EXPECT_EQ(EvaluateSizeCurve({}, 0.5f), 1.0f);
	EXPECT_EQ(EvaluateSizeCurve({ { 0.5f, 3.0f } }, 0.9f), 3.0f) << "a single key holds everywhere";
	EXPECT_NEAR(EvaluateSizeCurve({ { 0.0f, 1.0f }, { 1.0f, 0.0f } }, 0.25f), 0.75f, 1e-6f);
}

TEST(ParticleQuads, ColourSizeAndSkipping)
{
	const ParticleView view = MakeParticleView(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), true, glm::mat4(1.0f));
	ParticleQuad quad;

	ParticleAsset fading;
	// White fading to alpha 0: at age 1 the quad is invisible and therefore skipped, at age 0.5
	// its alpha is 0.5.
	fading.ColorGradient = { { 0.0f, glm::vec4(1.0f) }, { 1.0f, glm::vec4(1, 1, 1, 0) } };
	EXPECT_FALSE(ComputeParticleQuad(LiveParticle(1.0f), fading, view, quad)) << "end of life with a gradient ending in alpha 0";
	ASSERT_TRUE(ComputeParticleQuad(LiveParticle(0.5f), fading, view, quad));
	EXPECT_NEAR(quad.Color.a, 0.5f, 1e-6f) << "the gradient replaces the particle's colour";
	EXPECT_EQ(glm::vec3(quad.Color), glm::vec3(1.0f));

	PlainAsset plain;
	Particle dead = LiveParticle();
	dead.Alive = false;
	EXPECT_FALSE(ComputeParticleQuad(dead, plain, view, quad));
	plain.SizeOverLifetime = true;
	// The curve scales the particle's size of 2. At age 0.5 the factor is 0.5, so the axis is 1
	// long; at age 1 it is 0 and no quad is made.
	plain.SizeCurve = { { 0.0f, 1.0f }, { 1.0f, 0.0f } };
	EXPECT_FALSE(ComputeParticleQuad(LiveParticle(1.0f), plain, view, quad)) << "size shrunk to 0";
	ASSERT_TRUE(ComputeParticleQuad(LiveParticle(0.5f), plain, view, quad));
	EXPECT_EQ(quad.Color, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
	ExpectVec(glm::vec3(quad.Transform[0]), glm::vec3(1, 0, 0), "half of size 2");
}

TEST(ParticleQuads, AxesPerAlignmentAndEmitterSpace)
{
	// The rotation applies before the translation, so a local (1, 0, 0) turns to (0, 1, 0) and
	// then moves to (10, 1, 0).
	const glm::mat4 emitter = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)) * glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1));
	// The camera is turned 45 degrees about y, so its right axis cannot be mistaken for a world
	// axis.
	const glm::vec3 right = glm::normalize(glm::vec3(1, 0, -1)), up(0, 1, 0);
	PlainAsset asset;
	ParticleQuad quad;

	Particle p = LiveParticle();
	p.Position = glm::vec3(1, 0, 0);
	// A quarter turn in the billboard plane carries X onto up and Y onto -right, which makes a
	// wrong rotation sense visible.
	p.Rotation = glm::radians(90.0f);
	const ParticleView world = MakeParticleView(right, up, true, emitter);
	ASSERT_TRUE(ComputeParticleQuad(p, asset, world, quad));
	ExpectVec(glm::vec3(quad.Transform[0]), up * 2.0f, "billboard X turned by the rotation");
	ExpectVec(glm::vec3(quad.Transform[1]), -right * 2.0f, "billboard Y turned by the rotation");
	ExpectVec(glm::vec3(quad.Transform[2]), world.Normal * 2.0f, "third column faces the camera");
	ExpectVec(glm::vec3(quad.Transform[3]), glm::vec3(1, 0, 0), "world-space position as stored");

	// Same camera and emitter with the world-space flag off: only now does the emitter matrix move
	// the particle.
	const ParticleView local = MakeParticleView(right, up, false, emitter);
	ASSERT_TRUE(ComputeParticleQuad(p, asset, local, quad));
	ExpectVec(glm::vec3(quad.Transform[3]), glm::vec3(10, 1, 0), "local position through the emitter");

	asset.RenderAlign = int32_t(ParticleRenderAlign::StretchedBillboard);
	// The stretched cases start with no rotation and no velocity. With no direction of travel to
	// follow, the long axis has to fall back to the camera's up.
	p.Rotation = 0.0f;
	ASSERT_TRUE(ComputeParticleQuad(p, asset, world, quad));
	EXPECT_NEAR(glm::length(glm::vec3(quad.Transform[0])), 2.0f, 1e-5f) << "at rest: a plain square";
	ExpectVec(glm::vec3(quad.Transform[1]), up * 2.0f, "at rest the long axis is the camera's up");

	// The emitter turns the velocity to (0, 5, 0). The stretch factor is 1 + speed 5 x scale 0.1 =
	// 1.5, so the long axis measures 2 x 1.5 = 3.
	p.Velocity = glm::vec3(5, 0, 0);
	asset.StretchScale = 0.1f;
	ASSERT_TRUE(ComputeParticleQuad(p, asset, local, quad));
	ExpectVec(glm::vec3(quad.Transform[1]), glm::vec3(0, 1, 0) * 2.0f * 1.5f, "velocity turned by the emitter, stretched by speed");

	// Velocity and StretchScale are still set, yet the axis is just the size of 2: stretching
	// belongs to the stretched alignment.
	asset.RenderAlign = int32_t(ParticleRenderAlign::Horizontal);
	ASSERT_TRUE(ComputeParticleQuad(p, asset, world, quad));
	ExpectVec(glm::vec3(quad.Transform[1]), glm::vec3(0, 0, 2), "horizontal lies in XZ");

	asset.RenderAlign = int32_t(ParticleRenderAlign::Vertical);
	// The camera's right is (0, 1, 0) here. Its horizontal part is zero and has no direction to
	// normalize, hence the fallback to X.
	const ParticleView lookingDown = MakeParticleView(glm::vec3(0, 1, 0), glm::vec3(0, 0, -1), true, glm::mat4(1.0f));
	ASSERT_TRUE(ComputeParticleQuad(p, asset, lookingDown, quad));
	ExpectVec(glm::vec3(quad.Transform[0]), glm::vec3(2, 0, 0), "vertical with no horizontal camera right falls back to X");
}

TEST(ParticleTrails, SegmentsFadeTowardTheOldestAndShortOnesAreSkipped)
{
	PlainAsset asset;
	asset.TrailWidth = 0.5f;
	asset.TrailColor = glm::vec4(1.0f, 0.5f, 1.0f, 0.5f);
	Particle p = LiveParticle();
	// Index 0 is the oldest point, and segment i joins points i and i + 1. Points 1 and 2
	// coincide, which gives segment 1 no length.
	p.Trail[0] = glm::vec3(0, 0, 0);
	p.Trail[1] = glm::vec3(0, 2, 0);
	p.Trail[2] = glm::vec3(0, 2, 0);
	p.Trail[3] = glm::vec3(0, 4, 0);
	p.TrailCount = 4;
	const glm::vec3 forward(0, 0, 1);
	// The segment colour is this times TrailColor, channel by channel: (1, 1, 0.5) x (1, 0.5, 1) =
	// (1, 0.5, 0.5).
	const glm::vec4 color(1.0f, 1.0f, 0.5f, 1.0f);

	ParticleQuad quad;
	ASSERT_TRUE(ComputeTrailSegmentQuad(p, asset, color, forward, 0, quad));
	ExpectVec(glm::vec3(quad.Transform[0]), glm::vec3(0.5f, 0, 0), "side times the width");
	ExpectVec(glm::vec3(quad.Transform[1]), glm::vec3(0, 2, 0), "along the segment");
	ExpectVec(glm::vec3(quad.Transform[3]), glm::vec3(0, 1, 0), "centred on the segment");
	// Alpha is scaled by (segment + 1) / TrailCount: 0.5 x 1/4 = 0.125 for segment 0 and 0.5 x 3/4
	// = 0.375 for segment 2.
	EXPECT_NEAR(quad.Color.a, 0.5f * 1.0f / 4.0f, 1e-6f) << "the oldest is the most transparent";
	EXPECT_EQ(glm::vec3(quad.Color), glm::vec3(1.0f, 0.5f, 0.5f));
	EXPECT_FALSE(ComputeTrailSegmentQuad(p, asset, color, forward, 1, quad)) << "zero-length segment";
	ASSERT_TRUE(ComputeTrailSegmentQuad(p, asset, color, forward, 2, quad));
	EXPECT_NEAR(quad.Color.a, 0.5f * 3.0f / 4.0f, 1e-6f) << "the newest is the most opaque";

	// A segment along the forward axis has no side: (1, 0, 0) is used.
	p.Trail[1] = glm::vec3(0, 0, 3);
	ASSERT_TRUE(ComputeTrailSegmentQuad(p, asset, color, forward, 0, quad));
	ExpectVec(glm::vec3(quad.Transform[0]), glm::vec3(0.5f, 0, 0), "fallback side");
}
