// The builders on scenes made in code: what no model file gives, or gives only by chance.
#include "support/LogCapture.h"

#include "Content/Animation.h"
#include "Content/ModelImport/AnimationImporter.h"
#include "Content/ModelImport/MeshImporter.h"
#include "Content/SkeletonPose.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Zelvane::Testing {

namespace {
	// The returned node is a raw pointer that nothing here frees. Children given to it belong to
	// it, and the scene that takes the root deletes the whole tree. A node must therefore sit in
	// one tree only.
	aiNode* Node(const char* name, std::vector<aiNode*> children = {}, const aiMatrix4x4& transform = aiMatrix4x4())
	{
		aiNode* node = new aiNode(name);
		node->mTransformation = transform;
		if (!children.empty())
			node->addChildren(unsigned(children.size()), children.data());
		return node;
	}

	// A triangle of three vertices; faces as given (indices may name missing vertices).
	aiMesh* Triangle(std::vector<std::vector<unsigned>> faces = { { 0, 1, 2 } })
	{
		aiMesh* mesh = new aiMesh();
		mesh->mName = "Tri";
		mesh->mNumVertices = 3;
		mesh->mVertices = new aiVector3D[3]{ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
		// The count follows the faces given, not the vertices, so a mesh can carry lines, quads or
		// bad indices while its three vertices stay the same.
		mesh->mNumFaces = unsigned(faces.size());
		mesh->mFaces = new aiFace[faces.size()];
		for (size_t f = 0; f < faces.size(); f++)
		{
			mesh->mFaces[f].mNumIndices = unsigned(faces[f].size());
			// Each face gets an array of its own, because aiFace releases its indices with
			// delete[] when the mesh goes.
			mesh->mFaces[f].mIndices = new unsigned[faces[f].size()];
			std::copy(faces[f].begin(), faces[f].end(), mesh->mFaces[f].mIndices);
		}
		return mesh;
	}

	// The offset matrix stays at Assimp's identity, so a bone made here takes mesh space for its
	// own space. Vertex numbers in the weights are copied unchecked, which lets a test name a
	// vertex that the mesh lacks.
	aiBone* BoneOf(const char* name, std::vector<aiVertexWeight> weights)
	{
		aiBone* bone = new aiBone();
		bone->mName = name;
		bone->mNumWeights = unsigned(weights.size());
		bone->mWeights = new aiVertexWeight[weights.size()];
		std::copy(weights.begin(), weights.end(), bone->mWeights);
		return bone;
	}

	// The mesh deletes its bones with itself, so a bone may be handed to one mesh only.
	void SetBones(aiMesh& mesh, std::vector<aiBone*> bones)
	{
		mesh.mNumBones = unsigned(bones.size());
		mesh.mBones = new aiBone*[bones.size()];
		std::copy(bones.begin(), bones.end(), mesh.mBones);
	}

	// The scene takes over the root, the meshes and the animations and deletes them at its end. It
	// starts without materials and without metadata; a test that needs either adds it afterwards.
	std::unique_ptr<aiScene> SceneOf(aiNode* root, std::vector<aiMesh*> meshes = {}, std::vector<aiAnimation*> animations = {})
	{
		auto scene = std::make_unique<aiScene>();
		scene->mRootNode = root;
		scene->mNumMeshes = unsigned(meshes.size());
		scene->mMeshes = new aiMesh*[meshes.size()];
		std::copy(meshes.begin(), meshes.end(), scene->mMeshes);
		scene->mNumAnimations = unsigned(animations.size());
		scene->mAnimations = new aiAnimation*[animations.size()];
		std::copy(animations.begin(), animations.end(), scene->mAnimations);
		return scene;
	}

	// The rate is stored as given, zero and negative values too, since the tests check what the
	// conversion makes of them.
	aiAnimation* Clip(const char* name, double ticksPerSecond, double duration, std::vector<aiNodeAnim*> channels = {})
	{
		aiAnimation* clip = new aiAnimation();
		clip->mName = name;
		clip->mTicksPerSecond = ticksPerSecond;
		clip->mDuration = duration;
		clip->mNumChannels = unsigned(channels.size());
		// The clip frees its list only when it counts channels.
		if (!channels.empty())
		{
			clip->mChannels = new aiNodeAnim*[channels.size()];
			std::copy(channels.begin(), channels.end(), clip->mChannels);
		}
		return clip;
	}

	// The materials are empty; what counts is their number, which has to cover the highest
	// mMaterialIndex among the scene's meshes.
	void SetMaterials(aiScene& scene, unsigned count)
	{
		scene.mNumMaterials = count;
		scene.mMaterials = new aiMaterial*[count];
		for (unsigned m = 0; m < count; m++)
			scene.mMaterials[m] = new aiMaterial();
	}

	// Gives back the node it was handed, so it can wrap a Node call inside a nested tree. Mesh
	// numbers are not checked against the scene, and some tests name missing ones on purpose.
	aiNode* Drawing(aiNode* node, std::vector<unsigned> meshes)
	{
		node->mNumMeshes = unsigned(meshes.size());
		node->mMeshes = new unsigned[meshes.size()];
		std::copy(meshes.begin(), meshes.end(), node->mMeshes);
		return node;
	}

	aiMatrix4x4 Moved(float x, float y, float z)
	{
		aiMatrix4x4 moved;
		// Assimp's Translation fills its second argument and returns a reference to it; returning
		// by value copies the matrix before the local one ends.
		return aiMatrix4x4::Translation(aiVector3D(x, y, z), moved);
	}

	// A w of 0 leaves out any translation, so the checks see just where a direction goes.
	glm::vec3 Turned(const glm::mat4& conversion, const glm::vec3& v) { return glm::vec3(conversion * glm::vec4(v, 0.0f)); }
}

TEST(ModelSceneBuilders, AxisConversionFollowsTheMetadata)
{
	struct Case
	{
		const char* Name;
		std::vector<std::pair<const char*, int32_t>> Entries;
		glm::vec3 X, Y, Z; // where the three axes go
	};
	// UpAxis names the source axis that becomes Y and FrontAxis the one that becomes Z. With up 2
	// and front 1, source Z goes to Y and source Y to Z. For signs, -5 turns an axis round just as
	// -1 does, and 0 counts as positive. Repeated axes, an axis past 2 or a missing UpAxis give
	// the identity, even when other entries are present.
	const Case cases[] = {
		{ "no metadata entry", {}, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } },
		{ "z up", { { "UpAxis", 2 }, { "FrontAxis", 1 }, { "CoordAxis", 0 } }, { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 } },
		{ "signs", { { "UpAxis", 2 }, { "UpAxisSign", -1 }, { "FrontAxis", 1 }, { "FrontAxisSign", -5 }, { "CoordAxis", 0 }, { "CoordAxisSign", 0 } },
			{ 1, 0, 0 }, { 0, 0, -1 }, { 0, -1, 0 } },
		{ "y up with the defaults", { { "UpAxis", 1 } }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } },
		{ "repeated axes", { { "UpAxis", 2 }, { "FrontAxis", 2 } }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } },
		{ "an axis out of range", { { "UpAxis", 3 }, { "FrontAxis", 1 } }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } },
		{ "no UpAxis", { { "FrontAxis", 1 }, { "CoordAxis", 2 } }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		std::unique_ptr<aiScene> scene = SceneOf(Node("Root"));
		// Without entries mMetaData stays null, so the first case also covers a scene that has no
		// metadata object at all.
		if (!c.Entries.empty())
		{
			scene->mMetaData = aiMetadata::Alloc(unsigned(c.Entries.size()));
			for (size_t i = 0; i < c.Entries.size(); i++)
				scene->mMetaData->Set(unsigned(i), c.Entries[i].first, c.Entries[i].second);
		}
		const glm::mat4 conversion = ComputeAxisConversion(*scene);
		EXPECT_EQ(Turned(conversion, { 1, 0, 0 }), c.X);
		EXPECT_EQ(Turned(conversion, { 0, 1, 0 }), c.Y);
		EXPECT_EQ(Turned(conversion, { 0, 0, 1 }), c.Z);
	}

	// The value 2 would mean z up as an integer. Stored as a float it is passed over, and the
	// whole conversion falls back to the identity.
	std::unique_ptr<aiScene> scene = SceneOf(Node("Root"));
	scene->mMetaData = aiMetadata::Alloc(1);
	scene->mMetaData->Set(0, "UpAxis", 2.0f); // not a 32-bit integer
	EXPECT_EQ(ComputeAxisConversion(*scene), glm::mat4(1.0f));
}

TEST(ModelSceneBuilders, FacesThatAreNoTrianglesOfTheMeshAreSkipped)
{
	// Two of the six faces survive: { 0, 1, 2 } and { 2, 1, 0 }. The face naming vertex 7 goes
	// because the mesh has three vertices, and the others because they do not have exactly three
	// indices.
	std::unique_ptr<aiScene> scene = SceneOf(Node("Root"), { Triangle({ { 0, 1 }, { 0, 1, 2 }, { 0, 1, 7 }, { 2 }, { 0, 1, 2, 0 }, { 2, 1, 0 } }) });
	const Ref<MeshSource> source = BuildStaticMesh(*scene);
	ASSERT_TRUE(source);
	// Two kept triangles of three indices each. A skipped face must leave no gap or partial entry
	// behind, or the count would differ from 6.
	EXPECT_EQ(source->Submeshes[0].IndexCount, 6u);
	for (uint32_t index : source->Indices)
		EXPECT_LT(index, source->Vertices.size());

	// When no triangle is left the builders return null rather than an empty source, so callers
	// have to test the result.
	std::unique_ptr<aiScene> lines = SceneOf(Node("Root"), { Triangle({ { 0, 1 } }) });
	EXPECT_FALSE(BuildStaticMesh(*lines));
	EXPECT_FALSE(BuildSkinnedMesh(*lines));
	EXPECT_FALSE(BuildHierarchyMesh(*lines));
}

TEST(ModelSceneBuilders, AVertexKeepsItsFirstFourWeightsNormalisedAndIgnoresMissingVertices)
{
	aiMesh* mesh = Triangle();
	std::vector<aiBone*> bones;
	const char* names[] = { "B0", "B1", "B2", "B3", "B4" };
	// Five bones pull at vertex 0 with 0.1 each, one more than a vertex has slots. Each bone also
	// names vertex 9, which does not exist, and gives vertex 1 a weight of zero.
	for (const char* name : names)
		bones.push_back(BoneOf(name, { { 0, 0.1f }, { 9, 1.0f }, { 1, 0.0f } }));
	SetBones(*mesh, bones);
	std::vector<aiNode*> children;
	// Each bone needs a node of the same name, since the skeleton is built from the node tree and
	// looked up by name.
	for (const char* name : names)
		children.push_back(Node(name));
	std::unique_ptr<aiScene> scene = SceneOf(Node("Root", children), { mesh });

	const Ref<MeshSource> source = BuildSkinnedMesh(*scene);
	ASSERT_TRUE(source);
	ASSERT_EQ(source->BoneInfluences.size(), 3u);
	const BoneInfluence& first = source->BoneInfluences[0];
	// Slots fill in the order of the mesh's bones, so B4 is left out. The four kept weights sum to
	// 0.4 and are scaled to 1: 0.1 / 0.4 = 0.25. Dividing by the sum of all five would give 0.2.
	for (int slot = 0; slot < 4; slot++)
	{
		EXPECT_EQ(first.BoneIDs[slot], source->Skeleton.BoneIndexByName.at(names[slot]));
		EXPECT_FLOAT_EQ(first.Weights[slot], 0.25f);
	}
	EXPECT_EQ(source->BoneInfluences[1].BoneIDs[0], -1) << "a zero weight takes no slot";
	EXPECT_EQ(source->BoneInfluences[1].Weights[0], 0.0f);
	EXPECT_EQ(source->Skeleton.Bones.size(), 6u) << "the bones and their root";
}

TEST(ModelSceneBuilders, SkeletonsOverTheShaderLimitAreWarnedAboutAndKept)
{
	aiMesh* mesh = Triangle();
	std::vector<aiBone*> bones;
	std::vector<aiNode*> children;
	std::vector<std::string> names;
	// 129 skinned bones are already over the limit; the Spine node between them brings the
	// skeleton to 130.
	for (int i = 0; i < 129; i++)
		names.push_back("Bone" + std::to_string(i));
	for (const std::string& name : names)
	{
		bones.push_back(BoneOf(name.c_str(), { { 0, 1.0f } }));
		children.push_back(Node(name.c_str()));
	}
	SetBones(*mesh, bones);
	// Bone0 is the root itself, Spine hangs below it without any weights, and the other 128 bones
	// hang below Spine. Spine has to enter the skeleton, or those bones would lose a link of their
	// parent chain.
	std::unique_ptr<aiScene> scene = SceneOf(Node(names[0].c_str(), { Node("Spine", std::vector<aiNode*>(children.begin() + 1, children.end())) }), { mesh });
	// The root was made anew under the same name, so this first node never joined the tree and the
	// scene will not free it.
	delete children[0];

	// The capture has to exist before the build, because the warning is logged during it.
	LogCapture log;
	const Ref<MeshSource> source = BuildSkinnedMesh(*scene);
	ASSERT_TRUE(source);
	EXPECT_EQ(source->Skeleton.Bones.size(), 130u);
	EXPECT_EQ(source->Skeleton.Bones[1].Name, "Spine") << "an ancestor of bones is a bone";
	// Parents come before their children: Bone0 is 0, Spine is 1, and Bone1 follows at 2 with
	// Spine as its parent.
	EXPECT_EQ(source->Skeleton.Bones[2].ParentIndex, 1);
	EXPECT_TRUE(log.Contains(spdlog::level::warn,
		"MeshImporter: skeleton has 130 bones which exceeds the 128-bone shader limit; skinning for the extra bones will be clipped."));
}

TEST(ModelSceneBuilders, ClipsKeepTheirKeysAsGiven)
{
	aiNodeAnim* channel = new aiNodeAnim();
	channel->mNodeName = "Arm";
	channel->mNumPositionKeys = 2;
	channel->mPositionKeys = new aiVectorKey[2]{ { 0.0, { 1, 2, 3 } }, { 10.0, { 4, 5, 6 } } };
	channel->mNumRotationKeys = 1;
	channel->mRotationKeys = new aiQuatKey[1]{ { 5.0, aiQuaternion(0.5f, 0.5f, 0.5f, 0.5f) } };
	// The three rates cover the cases: zero, a usable 30 and a negative one. The last two clips
	// have no channels and must still be kept, in file order.
	std::unique_ptr<aiScene> scene = SceneOf(Node("Root", { Node("Arm") }), {},
		{ Clip("First", 0.0, 12.0, { channel }), Clip("Second", 30.0, 4.0), Clip("Third", -2.0, 1.0) });

	const Ref<Animation> first = ConvertAnimationClip(*scene->mAnimations[0]);
	EXPECT_EQ(first->Name, "First");
	// A rate of zero becomes 25 ticks per second, which keeps later divisions by the rate defined.
	// Duration and key times stay in ticks: 12 ticks here last 12 / 25 = 0.48 seconds.
	EXPECT_EQ(first->TicksPerSecond, 25.0f);
	EXPECT_EQ(first->Duration, 12.0f);
	const AnimationChannel& arm = first->Channels.at(0);
	ASSERT_EQ(arm.PositionKeys.size(), 2u);
	EXPECT_EQ(arm.PositionKeys[1].Time, 10.0f);
	EXPECT_EQ(arm.PositionKeys[1].Value, glm::vec3(4, 5, 6));
	ASSERT_EQ(arm.RotationKeys.size(), 1u);
	EXPECT_EQ(arm.RotationKeys[0].Time, 5.0f);
	// A track without keys stays empty; no default scale key is made up for it.
	EXPECT_TRUE(arm.ScaleKeys.empty());
	EXPECT_EQ(ConvertAnimationClip(*scene->mAnimations[2])->TicksPerSecond, 25.0f) << "the clip's own rule for negative rates";

	// The scene has no mesh at all, yet the build gives a source that carries the clips and a
	// skeleton of the two nodes, Root and Arm.
	const Ref<MeshSource> source = BuildSkinnedMesh(*scene);
	ASSERT_TRUE(source);
	ASSERT_EQ(source->Animations.size(), 3u);
	EXPECT_EQ(source->Animations[1]->Name, "Second");
	EXPECT_EQ(source->Animations[1]->TicksPerSecond, 30.0f);
	EXPECT_EQ(source->Skeleton.Bones.size(), 2u);
}

TEST(ModelSceneBuilders, AHierarchyDrawsAMeshOncePerNodeAndSkipsMissingMeshes)
{
	aiMatrix4x4 up;
	aiMatrix4x4::Translation(aiVector3D(0, 3, 0), up);
	aiNode* child = Node("Child", {}, up);
	child->mNumMeshes = 2;
	// Mesh 0 is the triangle that the root draws too; mesh 5 does not exist and must vanish
	// without shifting the submesh numbers.
	child->mMeshes = new unsigned[2]{ 0, 5 };
	aiNode* root = Node("Root", { child }, up);
	root->mNumMeshes = 1;
	root->mMeshes = new unsigned[1]{ 0 };
	std::unique_ptr<aiScene> scene = SceneOf(root, { Triangle() });

	const Ref<MeshSource> source = BuildHierarchyMesh(*scene);
	ASSERT_TRUE(source);
	ASSERT_EQ(source->Submeshes.size(), 2u);
	EXPECT_EQ(source->Submeshes[1].Name, "Child");
	// The transform is taken down the tree: 3 up from the root and 3 more from the child make 6.
	// In glm's column order, column 3 holds the translation.
	EXPECT_EQ(source->Submeshes[1].Transform[3], glm::vec4(0, 6, 0, 1));
	// The child lists its own copy, submesh 1, although both nodes name mesh 0 of the scene.
	EXPECT_EQ(source->Nodes[1].SubmeshIndices, std::vector<uint32_t>{ 1 });
}

TEST(ModelSceneBuilders, BakingMergesEachMaterialsDrawnMeshesIntoModelSpaceAndSkipsMissingOnes)
{
	aiMesh* red = Triangle();
	aiMesh* blue = Triangle();
	blue->mName = "Blue";
	blue->mMaterialIndex = 1;
	aiNode* child = Drawing(Node("Child", {}, Moved(0, 3, 0)), { 0, 1 });
	// The root draws red and a missing mesh 7, the child draws red and blue, counted after the
	// swap below. Each node moves 3 up, so what the child draws ends 6 up.
	std::unique_ptr<aiScene> scene = SceneOf(Drawing(Node("Root", { child }, Moved(0, 3, 0)), { 0, 7 }), { blue, red });
	SetMaterials(*scene, 2);
	std::swap(scene->mMeshes[0], scene->mMeshes[1]); // red first, drawn twice

	// Baking rewrites the scene in place, so the meshes are looked up again from the scene
	// afterwards instead of through the pointers made above.
	BakeNodeTransforms(*scene);
	ASSERT_EQ(scene->mNumMeshes, 2u);
	const aiMesh& first = *scene->mMeshes[0];
	EXPECT_EQ(first.mMaterialIndex, 0u);
	ASSERT_EQ(first.mNumVertices, 6u) << "one copy per node that draws it";
	EXPECT_EQ(first.mVertices[0], aiVector3D(0, 3, 0));
	EXPECT_EQ(first.mVertices[3], aiVector3D(0, 6, 0));
	ASSERT_EQ(first.mNumFaces, 2u);
	// The child's copy of red comes after the root's three vertices, so its indices move up by 3:
	// { 0, 1, 2 } becomes { 3, 4, 5 }.
	EXPECT_EQ(first.mFaces[1].mIndices[0], 3u);
	EXPECT_EQ(scene->mMeshes[1]->mName, aiString("Blue"));
	EXPECT_EQ(scene->mMeshes[1]->mVertices[1], aiVector3D(1, 6, 0));
	// The tree shrinks to the root, which draws both merged meshes. A child left behind with its
	// transform would move the vertices a second time.
	ASSERT_EQ(scene->mRootNode->mNumMeshes, 2u);
	EXPECT_EQ(scene->mRootNode->mNumChildren, 0u);
	ASSERT_TRUE(BuildStaticMesh(*scene));
}

TEST(ModelSceneBuilders, AMeshWithoutBonesFollowsTheBoneOfEachNodeThatDrawsIt)
{
	aiNodeAnim* channel = new aiNodeAnim();
	channel->mNodeName = "Arm";
	channel->mNumPositionKeys = 2;
	channel->mPositionKeys = new aiVectorKey[2]{ { 0.0, { 0, 1, 0 } }, { 10.0, { 5, 1, 0 } } };
	aiNode* hand = Drawing(Node("Hand", {}, Moved(0, 1, 0)), { 0 });
	aiNode* body = Drawing(Node("Body", {}, Moved(2, 0, 0)), { 0 });
	// No mesh has bones, so the nodes stand in for them. Vertices 0 to 2 are the copy that Hand
	// draws and 3 to 5 the one that Body draws; the Arm clip must move the first and leave the
	// second.
	std::unique_ptr<aiScene> scene = SceneOf(Node("Root", { Node("Arm", { hand }, Moved(0, 1, 0)), body }, Moved(0, 0, 4)), { Triangle() },
		{ Clip("Reach", 1.0, 10.0, { channel }) });

	const Ref<MeshSource> source = BuildSkinnedMesh(*scene);
	ASSERT_TRUE(source);
	ASSERT_EQ(source->Submeshes.size(), 2u);
	ASSERT_EQ(source->BoneInfluences.size(), 6u);
	const Skeleton& skeleton = source->Skeleton;
	EXPECT_EQ(skeleton.GlobalInverseTransform, glm::mat4(1.0f)) << "no offset matrix holds the root's transform";
	EXPECT_EQ(source->BoneInfluences[0].BoneIDs[0], skeleton.BoneIndexByName.at("Hand"));
	EXPECT_EQ(source->BoneInfluences[3].BoneIDs[0], skeleton.BoneIndexByName.at("Body"));
	EXPECT_EQ(source->BoneInfluences[0].Weights[0], 1.0f);

	// Reading slot 0 alone is enough, because a rigid vertex hangs on a single bone with weight 1.
	auto skinned = [&](const std::vector<glm::mat4>& matrices, size_t vertex) {
		return glm::vec3(matrices[size_t(source->BoneInfluences[vertex].BoneIDs[0])] * glm::vec4(source->Vertices[vertex].Position, 1.0f));
	};
	Pose local, model;
	// The bind transforms serve as the pose, which gives the model at rest without any clip.
	for (const Bone& bone : skeleton.Bones)
		local.push_back(bone.LocalBindTransform);
	ComputeModelTransforms(skeleton, local, model);
	std::vector<glm::mat4> bind, late;
	skeleton.ComputeSkinningMatrices(model, bind);
	// Vertex 1 starts at (1, 0, 0). Hand and Arm add 1 up each and the root 4 along z, giving (1,
	// 2, 4). Vertex 4 is the same corner on Body: 2 along x and the root's 4.
	EXPECT_EQ(skinned(bind, 1), glm::vec3(1, 2, 4)) << "where the flattened read puts it";
	EXPECT_EQ(skinned(bind, 4), glm::vec3(3, 0, 4));
	// At one tick per second, 10 seconds is the last key. It replaces Arm's own (0, 1, 0) with (5,
	// 1, 0), so the hand's corner goes from x = 1 to x = 6.
	source->Animations[0]->SampleModelTransforms(skeleton, nullptr, 10.0f, false, late);
	EXPECT_EQ(skinned(late, 1), glm::vec3(6, 2, 4)) << "the arm's clip moves the hand";
	EXPECT_EQ(skinned(late, 4), glm::vec3(3, 0, 4));

	// Beside a skin, a part under a node that is no bone follows the nearest bone above it, in the
	// skin's frame (without the root's transform, which the global inverse takes out).
	aiMesh* skin = Triangle();
	SetBones(*skin, { BoneOf("Hand", { { 0, 1.0f } }) });
	// Prop draws mesh 1, the triangle without bones, and sits below Hand, the one bone that the
	// skin names.
	aiNode* prop = Drawing(Node("Prop", {}, Moved(2, 0, 0)), { 1 });
	std::unique_ptr<aiScene> mixed = SceneOf(Node("Root", { Node("Arm", { Node("Hand", { prop }, Moved(0, 1, 0)) }, Moved(0, 1, 0)) }, Moved(0, 0, 4)),
		{ skin, Triangle() });
	const Ref<MeshSource> both = BuildSkinnedMesh(*mixed);
	ASSERT_TRUE(both);
	ASSERT_EQ(both->Skeleton.Bones.size(), 3u) << "Prop leads to no bone";
	ASSERT_EQ(both->BoneInfluences.size(), 6u);
	EXPECT_EQ(both->BoneInfluences[4].BoneIDs[0], both->Skeleton.BoneIndexByName.at("Hand"));
	// The pose is filled by appending, so the bones of the first skeleton have to go first, or the
	// indices would no longer match.
	local.clear();
	for (const Bone& bone : both->Skeleton.Bones)
		local.push_back(bone.LocalBindTransform);
	ComputeModelTransforms(both->Skeleton, local, model);
	both->Skeleton.ComputeSkinningMatrices(model, bind);
	const glm::vec3 placed = glm::vec3(bind[size_t(both->BoneInfluences[4].BoneIDs[0])] * glm::vec4(both->Vertices[4].Position, 1.0f));
	// Corner (1, 0, 0) gains 2 along x from Prop and 1 up each from Hand and Arm: (3, 2, 0),
	// without the root's 4 along z. The tolerance leaves room for rounding when the inverse is
	// multiplied in.
	EXPECT_LT(glm::length(placed - glm::vec3(3, 2, 0)), 1e-5f);
}

}
