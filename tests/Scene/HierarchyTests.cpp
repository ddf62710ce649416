/*
 * Checks parent links between entities and the math that turns transforms into matrices and back.
 * The link tests mostly start from a Family, join its entities with SetParent or SetParentRaw, and
 * then compare links, local fields or world matrices. Computed poses are compared within a
 * tolerance, while handles, counts and fields that must stay untouched are compared exactly.
 */
#include "SceneTestSupport.h"

#include "Scene/Entity.h"
#include "Scene/Hierarchy.h"
#include "Scene/Scene.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <random>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {
	// A quarter turn carries one axis onto another, which keeps the expected vectors in whole
	// numbers.
	constexpr float HalfPi = glm::half_pi<float>();

	void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
	{
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
	}
	// glm indexes the column first, so m[3][0] is the x translation.
	void ExpectNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-4f)
	{
		for (int c = 0; c < 4; ++c)
			for (int r = 0; r < 4; ++r)
				EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "m[" << c << "][" << r << "]";
	}
	// The fourth column of the world matrix is the translation, which is where the entity's own
	// origin lands.
	glm::vec3 Origin(const Entity& entity) { return glm::vec3(entity.GetComponent<TransformComponent>().GetWorldTransform()[3]); }

	// Owner must stay the first member: members are initialised in declaration order and both
	// entities are created from it. The two start out unlinked.
	struct Family
	{
		Ref<Scene> Owner = Ref<Scene>::Create();
		Entity Parent = Owner->CreateEntity("Parent");
		Entity Child = Owner->CreateEntity("Child");
	};
}

TEST(Hierarchy, ChildFollowsItsRotatedParent)
{
	Family f;
	f.Parent.GetComponent<TransformComponent>().Translation = { 10, 0, 0 };
	f.Parent.GetComponent<TransformComponent>().Rotation = { 0, 0, HalfPi };
	f.Child.GetComponent<TransformComponent>().Translation = { 1, 0, 0 };
	// The local (1, 0, 0) is kept. The parent's quarter turn about Z makes it (0, 1, 0), and
	// adding the parent's (10, 0, 0) gives (10, 1, 0).
	f.Child.SetParentRaw(f.Parent);
	ExpectNear(Origin(f.Child), { 10, 1, 0 });
	// The link is stored at both ends, so the child's parent and the parent's child list are each
	// checked.
	EXPECT_EQ(f.Child.Parent().GetHandle(), f.Parent.GetHandle());
	EXPECT_EQ(f.Parent.GetChildCount(), 1u);
	EXPECT_EQ(f.Parent.GetChild(0).GetHandle(), f.Child.GetHandle());
}

TEST(Hierarchy, RotationOrderIsZYX)
{
	TransformComponent t;
	t.Rotation = { HalfPi, 0, 0 };
	// A w of 0 makes this a direction, which translation cannot move. A quarter turn about X takes
	// Y to Z.
	ExpectNear(glm::vec3(t.GetLocalTransform() * glm::vec4(0, 1, 0, 0)), { 0, 0, 1 });
	t.Rotation = { 0, 0, HalfPi };
	ExpectNear(glm::vec3(t.GetLocalTransform() * glm::vec4(1, 0, 0, 0)), { 0, 1, 0 });
	// X first, then Y, then Z, about fixed axes.
	t.Rotation = { 0.3f, 0.5f, 0.7f };
	// The rightmost matrix acts first. The single-axis turns above cannot tell one order from
	// another; three different angles can.
	const glm::mat4 expected = glm::rotate(glm::mat4(1.0f), 0.7f, { 0, 0, 1 }) * glm::rotate(glm::mat4(1.0f), 0.5f, { 0, 1, 0 }) * glm::rotate(glm::mat4(1.0f), 0.3f, { 1, 0, 0 });
	ExpectNear(t.GetLocalTransform(), expected);
}

TEST(Hierarchy, SetParentKeepsTheWorldAndSetParentRawTheLocal)
{
	Family f;
	auto& parent = f.Parent.GetComponent<TransformComponent>();
	parent.Translation = { 5, 2, 0 };
	parent.Rotation = { 0, 0.4f, 0 };
	// An even scale keeps shear out of the parent's inverse, so translation, rotation and scale
	// are enough to give the child the same world matrix.
	parent.Scale = { 2, 2, 2 };
	f.Child.GetComponent<TransformComponent>().Translation = { 1, 1, 1 };

	// Copied before the link is made, as the reference for both SetParent calls below.
	const glm::mat4 world = f.Child.GetComponent<TransformComponent>().GetWorldTransform();
	f.Child.SetParent(f.Parent);
	ExpectNear(f.Child.GetComponent<TransformComponent>().GetWorldTransform(), world);
	// The world can only stay put if the local fields change to undo the parent's transform.
	EXPECT_NE(f.Child.GetComponent<TransformComponent>().Translation, glm::vec3(1, 1, 1));

	// Back to the root keeps the world too.
	f.Child.SetParent(Entity());
	EXPECT_EQ(f.Child.GetComponent<TransformComponent>().Parent, NullEntity);
	EXPECT_TRUE(parent.Children.empty());
	ExpectNear(f.Child.GetComponent<TransformComponent>().GetWorldTransform(), world);

	// SetParent has rewritten the local translation, so it is set again before the raw link is
	// tried.
	f.Child.GetComponent<TransformComponent>().Translation = { 1, 1, 1 };
	f.Child.SetParentRaw(f.Parent);
	EXPECT_EQ(f.Child.GetComponent<TransformComponent>().Translation, glm::vec3(1, 1, 1));
}

TEST(Hierarchy, CollapsedParentLinksButKeepsTheLocalFields)
{
	Family f;
	// A zero scale leaves the parent's matrix without an inverse, so no local pose can keep the
	// child's world pose. The link is still made and the local (3, 4, 5) stays as it was.
	f.Parent.GetComponent<TransformComponent>().Scale = { 1, 0, 1 };
	f.Child.GetComponent<TransformComponent>().Translation = { 3, 4, 5 };
	f.Child.SetParent(f.Parent);
	EXPECT_EQ(f.Child.GetComponent<TransformComponent>().Parent, f.Parent.GetHandle());
	EXPECT_EQ(f.Child.GetComponent<TransformComponent>().Translation, glm::vec3(3, 4, 5));
}

TEST(Hierarchy, SameParentAgainChangesNothing)
{
	Family f;
	Entity second = f.Owner->CreateEntity("Second");
	f.Child.SetParentRaw(f.Parent);
	second.SetParentRaw(f.Parent);
	// Relinking would move the child behind the second entity, so the unchanged order proves that
	// both calls did nothing.
	f.Child.SetParent(f.Parent);
	f.Child.SetParentRaw(f.Parent);
	EXPECT_EQ(f.Parent.GetComponent<TransformComponent>().Children, (std::vector<EntityId>{ f.Child.GetHandle(), second.GetHandle() }));
	// Forced, the entity is relinked but listed once.
	f.Child.SetParentRaw(f.Parent, true);
	// The forced relink takes the child out and appends it, so it now comes last.
	EXPECT_EQ(f.Parent.GetComponent<TransformComponent>().Children, (std::vector<EntityId>{ second.GetHandle(), f.Child.GetHandle() }));
}

TEST(Hierarchy, CyclesAreRefused)
{
	Family f;
	Entity grandchild = f.Owner->CreateEntity("Grandchild");
	f.Child.SetParentRaw(f.Parent);
	grandchild.SetParentRaw(f.Child);

	LogCapture log(Log::GetCoreLogger());
	// Three loops are tried: through a grandchild, through a direct child and with the entity
	// itself. Both ways of linking must refuse and log.
	f.Parent.SetParent(grandchild);
	f.Parent.SetParentRaw(f.Child);
	f.Parent.SetParentRaw(f.Parent);
	EXPECT_EQ(log.CountStartingWith("[Scene] 'Parent' cannot become a child of"), 3u);
	// A refusal leaves both ends alone: the parent stays a root and its child list stays intact.
	EXPECT_EQ(f.Parent.GetComponent<TransformComponent>().Parent, NullEntity);
	EXPECT_TRUE(f.Parent.GetComponent<TransformComponent>().Children == std::vector<EntityId>{ f.Child.GetHandle() });
	ExpectNear(Origin(grandchild), { 0, 0, 0 }); // the parent walk still ends
}

TEST(Hierarchy, DeadParentIsSkippedButLinked)
{
	Family f;
	// The handle is copied while the entity is alive; afterwards an Entity is built by hand around
	// the dead handle.
	const EntityId dead = f.Parent.GetHandle();
	f.Owner->DestroyEntity(f.Parent);
	f.Child.SetParentRaw(Entity(dead, f.Owner));
	EXPECT_EQ(f.Child.GetComponent<TransformComponent>().Parent, dead);
	// The dead handle is stored as the parent but finds no transform, so the world transform is
	// just the child's local one.
	EXPECT_EQ(f.Child.TryGetTransformOf(dead), nullptr);
	ExpectNear(Origin(f.Child), { 0, 0, 0 });
}

TEST(Hierarchy, ParentWithoutTransformIsLinkedWithoutMatrixWork)
{
	Family f;
	// Created straight from the registry, the entity gets no TransformComponent, which
	// CreateEntity would have given it.
	Entity bare(f.Owner->Registry.Create(), f.Owner);
	f.Child.GetComponent<TransformComponent>().Translation = { 1, 2, 3 };
	f.Child.SetParent(bare);
	EXPECT_EQ(f.Child.GetComponent<TransformComponent>().Parent, bare.GetHandle());
	EXPECT_EQ(f.Child.GetComponent<TransformComponent>().Translation, glm::vec3(1, 2, 3));
	// An entity without a scene and a null handle both give a null pointer.
	EXPECT_EQ(Entity().TryGetTransformOf(f.Child.GetHandle()), nullptr);
	EXPECT_EQ(f.Child.TryGetTransformOf(NullEntity), nullptr);
}

TEST(Hierarchy, SetFromMatrixHandlesMirroring)
{
	TransformComponent t;
	// A mirror has a negative determinant, which no rotation can produce, so the sign has to end
	// up in the scale.
	t.SetFromMatrix(glm::scale(glm::mat4(1.0f), { -2, 1, 1 }));
	ExpectNear(t.Scale, { -2, 1, 1 });
	ExpectNear(t.Rotation, { 0, 0, 0 });

	// A collapsed axis becomes the unit axis.
	t.SetFromMatrix(glm::translate(glm::mat4(1.0f), { 1, 2, 3 }) * glm::scale(glm::mat4(1.0f), { 1, 0, 1 }));
	// Normalising the zero-length Y column would divide by zero and spread NaN into the rotation;
	// with the unit axis in its place the angles come out as zero.
	ExpectNear(t.Translation, { 1, 2, 3 });
	ExpectNear(t.Rotation, { 0, 0, 0 });
}

TEST(Hierarchy, DecompositionsRoundTripRandomTransforms)
{
	// The fixed seed gives the same 200 transforms on every run, so a failure can be repeated.
	std::mt19937 random(7);
	// Angles stop short of half pi (about 1.57), where Euler angles are no longer unique. Sizes
	// from 0.2 up leave out collapsed and mirrored axes.
	std::uniform_real_distribution<float> angle(-1.4f, 1.4f), offset(-50.0f, 50.0f), size(0.2f, 4.0f);
	for (int i = 0; i < 200; ++i)
	{
		TransformComponent source;
		source.Translation = { offset(random), offset(random), offset(random) };
		source.Rotation = { angle(random), angle(random), angle(random) };
		source.Scale = { size(random), size(random), size(random) };
		const glm::mat4 matrix = source.GetLocalTransform();

		TransformComponent fromMatrix;
		fromMatrix.SetFromMatrix(matrix);
		// Matrices are compared, not angles, because different angles can describe the same
		// rotation.
		ExpectNear(fromMatrix.GetLocalTransform(), matrix, 1e-3f);

		TransformComponent fromEuler;
		ASSERT_TRUE(DecomposeTransformEuler(matrix, fromEuler.Translation, fromEuler.Rotation, fromEuler.Scale));
		ExpectNear(fromEuler.GetLocalTransform(), matrix, 1e-3f);

		glm::vec3 position, scale;
		glm::quat rotation;
		// The source has no parent, so its world pose must equal its own fields.
		source.GetWorldPose(position, rotation, scale);
		ExpectNear(position, source.Translation, 1e-3f);
		ExpectNear(scale, source.Scale, 1e-3f);
		const glm::quat expected(source.Rotation);
		// q and -q are the same rotation, so the dot product may be 1 or -1.
		EXPECT_NEAR(std::abs(glm::dot(rotation, expected)), 1.0f, 1e-4f);
	}
}

TEST(Hierarchy, DecomposeTransformEulerRejectsAProjectiveCorner)
{
	glm::mat4 matrix(1.0f);
	// This corner is the homogeneous divisor of an affine matrix; with 0 there is nothing to
	// divide by.
	matrix[3][3] = 0.0f;
	glm::vec3 translation(7.0f), rotation(7.0f), scale(7.0f);
	EXPECT_FALSE(DecomposeTransformEuler(matrix, translation, rotation, scale));
	// The 7 is a marker: a refused matrix must leave the translation unwritten.
	EXPECT_EQ(translation, glm::vec3(7.0f));
}

TEST(Hierarchy, TwoDimensionalPose)
{
	Family f;
	auto& parent = f.Parent.GetComponent<TransformComponent>();
	parent.Translation = { 2, 3, 9 };
	// Turning about Z alone lets the pose's angle equal this value directly.
	parent.Rotation = { 0, 0, 0.5f };
	parent.Scale = { 2, 3, 1 };
	const Pose2D pose = GetWorldTransform2D(f.Parent);
	EXPECT_NEAR(pose.Position.x, 2.0f, 1e-5f);
	EXPECT_NEAR(pose.Position.y, 3.0f, 1e-5f);
	EXPECT_NEAR(pose.Angle, 0.5f, 1e-5f);
	EXPECT_NEAR(pose.Scale.x, 2.0f, 1e-5f);
	EXPECT_NEAR(pose.Scale.y, 3.0f, 1e-5f);
}

TEST(Hierarchy, TwoDimensionalPoseOfAMirror)
{
	// A mirror is a negative x scale, not a half turn, whichever axis the transform flips.
	struct Case { glm::vec3 rotation, scale; float angle; glm::vec2 poseScale; };
	// A half turn negates both x and y, so the scale (2, -3) equals (-2, 3) turned by pi, which
	// gives the second row its extra pi. With both axes negative there is no mirror, only a half
	// turn, and the scale comes out positive.
	const Case cases[] = {
		{ { 0, 0, 0.5f }, { -2, 3, 1 }, 0.5f, { -2, 3 } },
		{ { 0, 0, 0.5f }, { 2, -3, 1 }, 0.5f + glm::pi<float>(), { -2, 3 } },
		{ { 0, 0, 0.5f }, { -2, -3, 1 }, 0.5f - glm::pi<float>(), { 2, 3 } },
	};
	for (const Case& c : cases)
	{
		TransformComponent t;
		t.Rotation = c.rotation;
		t.Scale = c.scale;
		const Pose2D pose = DecomposeMatrix2D(t.GetLocalTransform());
		// remainder brings the difference into the range -pi to pi, so angles a full turn apart
		// count as equal.
		EXPECT_NEAR(std::remainder(pose.Angle - c.angle, 2.0f * glm::pi<float>()), 0.0f, 1e-5f);
		EXPECT_NEAR(pose.Scale.x, c.poseScale.x, 1e-5f);
		EXPECT_NEAR(pose.Scale.y, c.poseScale.y, 1e-5f);
	}
}
