// The asset, mesh and prefab calls, called from C++ the way the managed side calls them.
#include "Asset/AssetManager.h"
#include "Content/BuiltInMeshes.h"
#include "Content/Mesh.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Prefab.h"
#include "Project/Project.h"
#include "Scripting/Calls/ScriptCallSupport.h"
#include "Scripting/Host/Array.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"
#include "support/HeadlessProject.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace Zelvane;
using namespace Zelvane::ScriptCalls;
using Zelvane::Testing::LogCapture;

namespace {

	// Wraps a vector as a pointer and an int32 length. An empty vector passes null explicitly,
	// because data() of an empty vector may be any pointer.
	template<typename T>
	Coral::Array ArrayOf(const std::vector<T>& items)
	{
		return { items.empty() ? nullptr : items.data(), int32_t(items.size()) };
	}

	// Three positions and no index list; the counts and error texts below rely on the 3.
	const std::vector<glm::vec3> Triangle = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };

	// Runs each test with a project and a current scene. Project is declared first, so it is built
	// before the scene and destroyed after it. Inside these tests the name Project means this
	// member, not the engine class.
	class AssetCalls : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ScriptEngine::Init({});
			ScriptEngine::SetSceneContext(TheScene);
		}
		void TearDown() override { ScriptEngine::SetSceneContext(nullptr); }

		// Shortens Mesh_Create for tests that don't care about the remaining attributes, which are
		// passed empty. The temporary vectors live until the end of the full expression, so their
		// pointers stay valid for the whole call.
		uint64_t Create(const std::vector<glm::vec3>& positions, const std::vector<glm::vec3>& normals = {},
			const std::vector<uint32_t>& indices = {}, bool lightmap = false)
		{
			return Mesh_Create(ArrayOf(positions), ArrayOf(normals), ArrayOf(std::vector<glm::vec2>()), ArrayOf(std::vector<glm::vec3>()),
				ArrayOf(indices), lightmap);
		}

		Testing::HeadlessProject Project;
		Ref<Scene> TheScene = Ref<Scene>::Create();
	};

}

TEST_F(AssetCalls, CreateBuildsAMemoryMesh)
{
	const uint64_t handle = Create(Triangle);
	ASSERT_NE(handle, 0u);
	const Ref<Mesh> mesh = AssetManager::GetAsset<Mesh>(handle);
	ASSERT_TRUE(mesh && mesh->Source);
	const MeshSource& source = *mesh->Source;
	ASSERT_EQ(source.Vertices.size(), 3u);
	// Normals that weren't given are left at zero instead of being computed from the triangle.
	for (const MeshVertex& vertex : source.Vertices)
		EXPECT_EQ(vertex.Normal, glm::vec3(0.0f));
	EXPECT_EQ(source.Vertices[1].Position, glm::vec3(1, 0, 0));
	// With no indices given, the vertices are used in order.
	EXPECT_EQ(source.Indices, (std::vector<uint32_t>{ 0, 1, 2 }));
	// One submesh covers the whole index list.
	ASSERT_EQ(source.Submeshes.size(), 1u);
	EXPECT_EQ(source.Submeshes[0].Name, "Mesh");
	EXPECT_EQ(source.Submeshes[0].IndexCount, 3u);

	// The count is taken before Load to show that a memory mesh loads successfully without being
	// counted: IsLoaded is false, Load returns true and the number stays the same.
	const int32_t loaded = AssetManager_LoadedCount();
	EXPECT_FALSE(AssetManager_IsLoaded(handle));
	EXPECT_TRUE(AssetManager_Load(handle));
	EXPECT_EQ(AssetManager_LoadedCount(), loaded);
	EXPECT_FALSE(AssetManager_UnloadAsset(handle)) << "memory assets are never unloaded";
	EXPECT_TRUE(AssetManager::GetAsset<Mesh>(handle));
}

TEST_F(AssetCalls, InvalidMeshDataIsReported)
{
	// One bad input with the exact text it must log; What only labels a failure.
	struct Case
	{
		const char* What;
		std::vector<glm::vec3> Positions;
		std::vector<glm::vec3> Normals;
		std::vector<uint32_t> Indices;
		std::string Message;
	};
	// Each row breaks a different rule. The first also has three normals and an index for no
	// positions, yet only the position error may be logged, so that check has to come first and
	// end the call. In the last, three vertices allow indices 0 to 2.
	const std::vector<Case> cases = {
		{ "no positions", {}, Triangle, { 0 }, "[Mesh] Create/Update needs at least one position." },
		{ "two normals", Triangle, { { 0, 0, 1 }, { 0, 0, 1 } }, {}, "[Mesh] Attribute arrays must be empty or match the position count (3)." },
		{ "index 3", Triangle, {}, { 0, 1, 3 }, "[Mesh] Index 3 is out of range for 3 vertices." },
	};
	for (const Case& c : cases)
	{
		// A fresh capture per case keeps the previous case's error out of the comparison.
		LogCapture log(Log::GetConsoleLogger());
		EXPECT_EQ(Create(c.Positions, c.Normals, c.Indices), 0u) << c.What;
		// The whole list is compared, so a second message would fail as well.
		EXPECT_EQ(log.Messages(), (std::vector<LogCapture::Message>{ { spdlog::level::err, c.Message } })) << c.What;
	}
}

TEST_F(AssetCalls, UpdateReplacesTheGeometryOrKeepsIt)
{
	const uint64_t handle = Create(Triangle);
	const std::vector<glm::vec3> quad = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
	// Two triangles sharing the diagonal from 0 to 2, hence six indices for four vertices.
	const std::vector<uint32_t> indices = { 0, 1, 2, 0, 2, 3 };
	const std::vector<glm::vec2> none2;
	const std::vector<glm::vec3> none3;
	// The handle stays the same; looking it up afterwards gives the new geometry.
	EXPECT_TRUE(Mesh_Update(handle, ArrayOf(quad), ArrayOf(none3), ArrayOf(none2), ArrayOf(none3), ArrayOf(indices), false));
	EXPECT_EQ(AssetManager::GetAsset<Mesh>(handle)->Source->Indices.size(), 6u);

	LogCapture log(Log::GetConsoleLogger());
	// Four vertices allow indices up to 3, so 9 makes the update fail while the handle keeps
	// resolving to a mesh.
	const std::vector<uint32_t> bad = { 9 };
	EXPECT_FALSE(Mesh_Update(handle, ArrayOf(quad), ArrayOf(none3), ArrayOf(none2), ArrayOf(none3), ArrayOf(bad), false));
	EXPECT_EQ(AssetManager::GetAsset<Mesh>(handle)->Source->Vertices.size(), 4u);
	EXPECT_FALSE(Mesh_Update(0, ArrayOf(quad), ArrayOf(none3), ArrayOf(none2), ArrayOf(none3), ArrayOf(indices), false));
	// Contains is used because the capture spans both refused updates.
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[Mesh] Update called with a handle that is not a mesh."));
}

TEST_F(AssetCalls, DestroyReleasesOnlyScriptMeshes)
{
	const uint64_t handle = Create(Triangle);
	EXPECT_TRUE(Mesh_Destroy(handle));
	EXPECT_FALSE(AssetManager::GetAsset<Mesh>(handle));
	EXPECT_FALSE(AssetManager::IsMemoryAsset(handle));

	RegisterBuiltInMeshes();
	const AssetHandle cube = BuiltInMeshHandle(BuiltInCubeName);
	// A handle already destroyed, an engine mesh and zero are refused alike, with the same
	// message.
	for (uint64_t refused : { uint64_t(handle), uint64_t(cube), uint64_t(0) })
	{
		LogCapture log(Log::GetConsoleLogger());
		EXPECT_FALSE(Mesh_Destroy(refused)) << refused;
		EXPECT_TRUE(log.Contains(spdlog::level::err, "[Mesh] Destroy only releases meshes created from script.")) << refused;
	}
	// The refused destroy must leave the built-in cube usable.
	EXPECT_TRUE(AssetManager::GetAsset<Mesh>(cube));
}

TEST_F(AssetCalls, MeshComponentShowsAScriptMesh)
{
	Entity entity = TheScene->CreateEntity("Shown");
	const uint64_t id = entity.GetUUID();
	// Without the component the getters answer -1 for the submesh and 0 for the mesh.
	EXPECT_EQ(MeshComponent_GetSubmeshIndex(id), -1);
	EXPECT_EQ(MeshComponent_GetMesh(id), 0u);
	MeshComponent_SetMesh(id, 5); // no component: nothing
	entity.AddComponent<MeshComponent>();

	const uint64_t mesh = Create(Triangle);
	MeshComponent_SetMesh(id, mesh);
	EXPECT_EQ(MeshComponent_GetMesh(id), mesh);
	// Setting the handle also resolves the reference at once, to the very object the asset manager
	// holds.
	EXPECT_EQ(entity.GetComponent<MeshComponent>().MeshRef, AssetManager::GetAsset<Mesh>(mesh));
	// The script mesh has a single submesh; an index beyond it is stored without clamping.
	MeshComponent_SetSubmeshIndex(id, 7);
	EXPECT_EQ(MeshComponent_GetSubmeshIndex(id), 7);

	// A handle of another kind is kept and resolves to nothing.
	Project.Add<Prefab>(31);
	MeshComponent_SetMesh(id, 31);
	EXPECT_EQ(MeshComponent_GetMesh(id), 31u);
	// The reference to the earlier mesh has to be cleared, otherwise the component would go on
	// showing it under the new handle.
	EXPECT_FALSE(entity.GetComponent<MeshComponent>().MeshRef);
}

TEST_F(AssetCalls, InstantiateMakesEntitiesOnlyFromTheirKind)
{
	const uint64_t mesh = Create(Triangle);
	Ref<Prefab> prefab = Project.Add<Prefab>(40);
	prefab->CreateEntityWithId(UUID(3), "Crate");
	// Root names the prefab's top entity by its id inside the prefab; Prefab_Instantiate returns
	// the id of its copy in the scene.
	prefab->Root = 3;

	const uint64_t root = Prefab_Instantiate(40);
	ASSERT_TRUE(TheScene->GetEntityByUUID(root));
	EXPECT_EQ(TheScene->GetEntityByUUID(root).GetName(), "Crate");

	// No asset at all and an asset of the wrong kind give the same error and 0.
	for (uint64_t handle : { uint64_t(0), mesh })
	{
		LogCapture log(Log::GetConsoleLogger());
		EXPECT_EQ(Prefab_Instantiate(handle), 0u);
		EXPECT_TRUE(log.Contains(spdlog::level::err, "A script asked to instantiate prefab " + std::to_string(handle) + ", which is not a loadable prefab."));
	}

	Coral::ScopedString name("Shape");
	const uint64_t shape = MeshAsset_Instantiate(mesh, name);
	ASSERT_TRUE(TheScene->GetEntityByUUID(shape));
	EXPECT_EQ(TheScene->GetEntityByUUID(shape).GetName(), "Shape");
	// The reverse mix-up: a prefab handle is refused by the mesh call.
	EXPECT_EQ(MeshAsset_Instantiate(40, name), 0u);

	// The fixture keeps the scene alive after the context is cleared, so counting its entities
	// shows that neither call added one.
	const size_t count = TheScene->Registry.AliveCount();
	ScriptEngine::SetSceneContext(nullptr);
	EXPECT_EQ(Prefab_Instantiate(40), 0u);
	EXPECT_EQ(MeshAsset_Instantiate(mesh, name), 0u);
	EXPECT_EQ(TheScene->Registry.AliveCount(), count);
}

TEST_F(AssetCalls, ReadTextFileFindsGameFiles)
{
	// The temporary stream is destroyed at the end of the statement, which flushes and closes the
	// file before it is read.
	std::ofstream("Notes.txt") << "hello";
	Coral::ScopedString notes("Notes.txt");
	Coral::ScopedString missing("Missing.txt");
	Coral::ScopedString empty("");

	LogCapture log(Log::GetConsoleLogger());
	// An empty path returns an empty string silently, while a missing file returns the same and
	// logs an error.
	EXPECT_EQ(Coral::TakeString(Assets_ReadTextFile(empty)), "");
	EXPECT_TRUE(log.Messages().empty());
	EXPECT_EQ(Coral::TakeString(Assets_ReadTextFile(notes)), "hello");
	EXPECT_EQ(Coral::TakeString(Assets_ReadTextFile(missing)), "");
	EXPECT_EQ(log.Messages(), (std::vector<LogCapture::Message>{ { spdlog::level::err, "[Assets] ReadTextFile: 'Missing.txt' not found." } }));
}

// Uses no fixture, so no project is opened here and each call has to cope without an asset manager
// to ask.
TEST(AssetCallsWithoutProject, AnswerAsNothingLoaded)
{
	EXPECT_FALSE(AssetManager_IsLoaded(1));
	EXPECT_FALSE(AssetManager_Load(1));
	EXPECT_FALSE(AssetManager_UnloadAsset(1));
	EXPECT_EQ(AssetManager_UnloadUnreferenced(), 0);
	EXPECT_EQ(AssetManager_LoadedCount(), 0);
	AsyncAssetLoader_Reset();
	EXPECT_EQ(AsyncAssetLoader_Pending(), 0);
	// With nothing pending, progress reads as finished, so code waiting for 1 doesn't wait
	// forever.
	EXPECT_FLOAT_EQ(AsyncAssetLoader_Progress(), 1.0f);
}
