// The scene's shadow and transparent passes over device objects that only count: the shadow
// passes of six shadowed lights over 2,000 meshes against a plain loop that makes the same 14
// light matrices and box tests, and the transparent pass over 10,000 panes against the same
// culling and a sort of (distance, index) pairs; each plain loop then uploads and draws every
// item it kept through the same device objects (a block of the same size into the same uniform
// buffer, the same bindings, one indexed draw). A checked run of each side first shows that both
// make the same draws, bindings and uploads.
// The run ends with one line per figure, and exits 1 when one is over or not measured:
// "ratio render-shadow-maps-2k-meshes-6-lights: VALUEx (limit 4x) ok" (or "over");
// "ratio render-transparent-10k-panes: VALUEx (limit 4x) ok" (or "over").
#include "MedianRatio.h"
#include "support/FakeDevice.h"

#include "Content/Mesh.h"
#include "Core/Log.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/ShaderBindings.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

using namespace Zelvane;

namespace {
	// Both counts also size the buffer rings in main, so a larger scene needs no other change
	// there.
	constexpr uint32_t ShadowMeshes = 2000;
	constexpr uint32_t Panes = 10000;
	constexpr double ShadowLimit = 4.0;
	constexpr double TransparentLimit = 4.0;

	// The count of 36 is 12 triangles of 3 indices. It must agree with the submesh made in Box and
	// with the 36 written in the plain loops' draws.
	class NullIndexBuffer : public IndexBuffer
	{
	public:
		void Bind() const override {}
		void Unbind() const override {}
		uint32_t GetCount() const override { return 36; }
	};

	// Counts draws and bound resources and does nothing else.
	class CountingCommandBuffer : public Testing::FakeCommandBuffer
	{
	public:
		CountingCommandBuffer() : FakeCommandBuffer(false) {}
		// Counts resources and not calls, so a side may split the same bindings over several Bind
		// calls and still compare equal.
		void Bind(std::span<const ResourceBinding> bindings) override { Bindings += bindings.size(); }
		uint64_t Bindings = 0;
	};

	// What a side sent to the device: draws, bound resources, uniform uploads.
	struct DeviceWork
	{
		uint64_t Draws = 0, Bindings = 0, Uploads = 0;
		// Compares totals only: two sides that make the same draws in a different order are equal.
		bool operator==(const DeviceWork&) const = default;
	};

	// Makes a unit cube centred on the origin, the same corners that PlainBoxVisible hard-codes.
	// Changing one without the other would make the two sides cull differently.
	Ref<MeshSource> Box()
	{
		std::vector<MeshVertex> vertices(8);
		// The low three bits of i pick the sign on x, y and z: i = 5 (binary 101) gives (0.5,
		// -0.5, 0.5).
		for (int i = 0; i < 8; i++)
			vertices[i].Position = { (i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f };
		// All 36 indices point at vertex 0. Only their number matters, since the draws are counted
		// and not rasterised.
		auto source = Ref<MeshSource>::Create(std::move(vertices), std::vector<uint32_t>(36, 0), std::vector<Submesh>(1, Submesh{ 0, 0, 36 }));
		source->VertexBuffer = Ref<Testing::FakeVertexBuffer>::Create();
		source->IndexBuffer = Ref<NullIndexBuffer>::Create();
		return source;
	}

	using Planes = std::array<glm::vec4, 6>;

	// Takes the six frustum planes out of a view-projection matrix, in the order left, right,
	// bottom, top, near, far. A clip-space point is inside when -w <= x <= w, and likewise for y
	// and z, so each plane is the matrix's w row plus or minus one of its other rows. Normals
	// point inwards.
	Planes PlainPlanes(const glm::mat4& m)
	{
		Planes planes;
		for (int i = 0; i < 3; i++)
			for (int sign = 0; sign < 2; sign++)
			{
				glm::vec4 plane;
				// glm stores columns first, so m[c][3] walks along the w row and m[c][i] along row
				// i.
				for (int c = 0; c < 4; c++)
					plane[c] = m[c][3] + (sign ? -m[c][i] : m[c][i]);
				// Scaling by the normal's length turns the plane's dot product into a distance. A
				// plane with a zero normal is left as it is, because dividing by zero would put
				// NaN in it and the visibility test would then never reject by it.
				const float length = glm::length(glm::vec3(plane));
				planes[i * 2 + sign] = length > 0.0f ? plane / length : plane;
			}
		return planes;
	}

	// Tests the world-space box around the eight transformed corners, not the rotated cube itself.
	// The test is conservative: a box outside the frustum near an edge can be kept, but one that
	// reaches inside is not dropped.
	bool PlainBoxVisible(const Planes& planes, const glm::mat4& world)
	{
		// Starts inside out, so that the first corner sets both bounds.
		glm::vec3 min(std::numeric_limits<float>::max()), max(-std::numeric_limits<float>::max());
		for (int i = 0; i < 8; i++)
		{
			const glm::vec3 p = glm::vec3(world * glm::vec4((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f, 1.0f));
			min = glm::min(min, p);
			max = glm::max(max, p);
		}
		for (const glm::vec4& plane : planes)
		{
			// Picks the box corner furthest along the plane's normal; if even that one is behind
			// the plane, the whole box is. For the plane x >= -5, stored as (1, 0, 0, 5), a box
			// from x = -7 to -6 gives -6 + 5 = -1 and is rejected, while one from -7 to -4 gives 1
			// and is kept.
			const glm::vec3 far(plane.x >= 0 ? max.x : min.x, plane.y >= 0 ? max.y : min.y, plane.z >= 0 ? max.z : min.z);
			if (glm::dot(glm::vec3(plane), far) + plane.w < 0.0f)
				return false;
		}
		return true;
	}

	// Scales first, then rotates, then translates. Callers rely on the columns of the result:
	// column 3 is the position and column 2 the turned z axis, which serves as a light's
	// direction.
	glm::mat4 PlainWorld(const TransformComponent& transform)
	{
		return glm::translate(glm::mat4(1.0f), transform.Translation) * glm::mat4_cast(glm::quat(transform.Rotation)) *
			glm::scale(glm::mat4(1.0f), transform.Scale);
	}

	// Holds the two scenes, the shared mesh and the plain loops with their working storage. The
	// member initialisers run before the constructor's body, so BoxMesh exists when the meshes are
	// added.
	struct Fixture
	{
		Ref<Scene> Shadows = Ref<Scene>::Create();
		Ref<Scene> Transparent = Ref<Scene>::Create();
		Ref<Zelvane::Mesh> BoxMesh = Ref<Zelvane::Mesh>::Create(Box());
		Ref<CountingCommandBuffer> Commands = Ref<CountingCommandBuffer>::Create();
		// Projection times view, with the eye at (0, 20, 60). That eye is written out again in
		// PlainTransparent, in BM_RenderTransparent and in main's checked run, and all of them
		// must change together.
		glm::mat4 Camera = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 200.0f) *
			glm::lookAt(glm::vec3(0, 20, 60), glm::vec3(0.0f), glm::vec3(0, 1, 0));
		// Directions has one entry more than SpotPositions: the sun is at 0 and spot s at s + 1.
		std::vector<glm::vec3> SpotPositions, Directions;
		glm::vec3 PointPosition{ 0, 10, 0 };
		// Filled anew by each PlainTransparent run, with its storage kept between runs so that the
		// timed loop does not allocate it again.
		std::vector<std::pair<float, uint32_t>> Order;
		// Runs on across all 14 passes of one PlainShadows call, and is also the index of the next
		// free object buffer.
		uint32_t Visible = 0;

		Fixture()
		{
			// A fixed seed gives the same layout on each run. Both scenes draw from this one
			// generator, so changing ShadowMeshes also moves the panes.
			std::mt19937 random(5);
			std::uniform_real_distribution<float> spread(-80.0f, 80.0f), angle(0.0f, 6.28f);
			auto addMesh = [&](Scene& scene, float alpha) {
				Entity entity = scene.CreateEntity();
				auto& transform = entity.GetComponent<TransformComponent>();
				transform.Translation = { spread(random), 0.0f, spread(random) };
				transform.Rotation = { 0.0f, angle(random), 0.0f };
				auto& mesh = entity.AddComponent<MeshComponent>();
				mesh.MeshRef = BoxMesh;
				mesh.BaseMaterial.Albedo.a = alpha;
			};
			for (uint32_t i = 0; i < ShadowMeshes; i++)
				addMesh(*Shadows, 1.0f);
			for (uint32_t i = 0; i < Panes; i++)
				addMesh(*Transparent, 0.5f);

			const glm::vec3 down(glm::radians(-120.0f), 0.3f, 0.0f);
			Entity sun = Shadows->CreateEntity();
			sun.GetComponent<TransformComponent>().Rotation = down;
			sun.AddComponent<DirectionalLightComponent>();
			for (int i = 0; i < 4; i++)
			{
				Entity spot = Shadows->CreateEntity();
				// The four spots stand at x = -60, -20, 20 and 60.
				spot.GetComponent<TransformComponent>().Translation = { -60.0f + 40.0f * float(i), 15.0f, 0.0f };
				spot.GetComponent<TransformComponent>().Rotation = down;
				// The range of 40 is repeated as the far plane of the spot matrices in
				// PlainShadows, as the point light's 30 is for its faces. A changed range needs
				// the same change there.
				spot.AddComponent<SpotLightComponent>().Range = 40.0f;
				SpotPositions.push_back(spot.GetComponent<TransformComponent>().Translation);
				Directions.push_back(glm::vec3(PlainWorld(spot.GetComponent<TransformComponent>())[2]));
			}
			Entity point = Shadows->CreateEntity();
			point.GetComponent<TransformComponent>().Translation = PointPosition;
			point.AddComponent<PointLightComponent>().Range = 30.0f;
			// Inserted in front after the spots were appended, which moves them from 0..3 to 1..4.
			Directions.insert(Directions.begin(), glm::vec3(PlainWorld(sun.GetComponent<TransformComponent>())[2]));
			Order.reserve(Panes);
		}

		// One shadow pass: its matrix uploaded, then each mesh in its frustum uploaded and drawn.
		void TestPass(const glm::mat4& matrix, const Ref<UniformBuffer>& matrixBuffer, const Ref<RenderPass>& pass)
		{
			Renderer3DData& data = Renderer3D::GetData();
			const Planes planes = PlainPlanes(matrix);
			if (matrixBuffer)
				matrixBuffer->SetData(&matrix, sizeof(glm::mat4));
			// The pass is begun and ended even when no mesh is inside, so an empty frustum still
			// costs its matrix upload and its pass.
			Commands->BeginRenderPass(pass);
			using Kind = ResourceBinding::Kind;
			// Asking for a mesh as well leaves out the light entities, which have a transform but
			// no MeshComponent.
			for (EntityId entity : Shadows->Registry.ViewOf<MeshComponent, TransformComponent>())
			{
				const glm::mat4 world = PlainWorld(Shadows->Registry.Get<TransformComponent>(entity));
				if (!PlainBoxVisible(planes, world))
					continue;
				// Each kept mesh takes a buffer of its own, also when it was drawn in an earlier
				// pass. At most 14 x 2000 = 28,000 are taken, which is the size main gives the
				// ring.
				const Ref<UniformBuffer>& object = data.ShadowObjectBuffers[Visible++];
				object->SetData(&world, sizeof(glm::mat4));
				const Ref<MeshSource>& source = BoxMesh->Source;
				// The entries hold addresses of Ref objects, not copies. That is why object,
				// source and matrixBuffer are references to the stored Refs, which outlive the
				// Bind call.
				const ResourceBinding bindings[5] = {
					{ Kind::Pipeline, 0, 0, { .Pipeline = &data.ShadowDepthPipeline } },
					{ Kind::UniformBuffer, ShaderBinding::ShadowMatrix, 0, { .UniformBuffer = &matrixBuffer } },
					{ Kind::UniformBuffer, ShaderBinding::ShadowObject, 0, { .UniformBuffer = &object } },
					{ Kind::VertexBuffer, 0, 0, { .VertexBuffer = &source->VertexBuffer } },
					{ Kind::IndexBuffer, 0, 0, { .IndexBuffer = &source->IndexBuffer } },
				};
				Commands->Bind(bindings);
				Commands->DrawIndexed(36, 0, 0);
			}
			Commands->EndRenderPass();
		}

		// The reference: the 14 light matrices made the plain way, every mesh tested against each,
		// and the ones inside uploaded and drawn.
		void PlainShadows()
		{
			const Renderer3DData& data = Renderer3D::GetData();
			// Without this reset a second call would go on from the last index and could run past
			// the end of the ring.
			Visible = 0;
			// Takes clip-space corners back to world space, to find the camera frustum that the
			// four cascades divide.
			const glm::mat4 inverse = glm::inverse(Camera);
			for (int c = 0; c < 4; c++)
			{
				// Slice bounds as fractions of the way from the near to the far plane: 0, 0.031,
				// 0.177, 0.487 and 1. With planes at 0.1 and 200 the first slice ends about 6.3
				// units from the eye, so the near slices are much the thinnest.
				const float t0 = std::pow(c * 0.25f, 2.5f), t1 = std::pow((c + 1) * 0.25f, 2.5f);
				glm::vec3 corners[8], centre(0.0f);
				for (int i = 0; i < 4; i++)
				{
					// The two bits of i pick one of the frustum's four edges; n is its end on the
					// near plane and f its end on the far plane.
					glm::vec4 n = inverse * glm::vec4((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, -1, 1), f = inverse * glm::vec4((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, 1, 1);
					// The division by w is needed because the inverse of a perspective matrix
					// gives homogeneous points.
					const glm::vec3 a = glm::vec3(n) / n.w, b = glm::vec3(f) / f.w;
					corners[2 * i] = a + t0 * (b - a);
					corners[2 * i + 1] = a + t1 * (b - a);
					// Each of the four turns adds two corners, so dividing by 8 leaves their
					// average.
					centre += (corners[2 * i] + corners[2 * i + 1]) / 8.0f;
				}
				// A sphere around the slice gives the light's box a size that does not depend on
				// how the light is turned.
				float radius = 0.0f;
				for (const glm::vec3& corner : corners)
					radius = std::max(radius, glm::length(corner - centre));
				const glm::vec3 d = glm::normalize(Directions[0]);
				// The eye stands two radii back and the depth range is four. With a radius of 10
				// the slice's sphere lies at depths 10 to 30 out of 0 to 40, which leaves room for
				// casters in front of it.
				TestPass(glm::ortho(-radius, radius, -radius, radius, 0.0f, 4.0f * radius) * glm::lookAt(centre - d * 2.0f * radius, centre, glm::vec3(0, 1, 0)),
					data.CascadeUniformBuffers[c], data.CascadeRenderPasses[c]);
			}
			for (int s = 0; s < 4; s++)
				TestPass(glm::perspective(glm::radians(60.0f), 1.0f, 0.5f, 40.0f) *
						glm::lookAt(SpotPositions[s], SpotPositions[s] + glm::normalize(Directions[s + 1]), glm::vec3(0, 1, 0)),
					data.SpotShadowUniformBuffers[s], data.SpotShadowRenderPasses[s]);
			static const glm::vec3 faces[6] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
			// The up vector may not be parallel to the view direction, or lookAt has no sideways
			// axis to build. The two y faces therefore use z.
			static const glm::vec3 ups[6] = { { 0, -1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 }, { 0, -1, 0 }, { 0, -1, 0 } };
			// Six square 90-degree views meet edge to edge and cover all directions around the
			// light. They complete the count of 4 + 4 + 6 = 14 matrices.
			for (int f = 0; f < 6; f++)
				TestPass(glm::perspective(glm::radians(90.0f), 1.0f, 0.5f, 30.0f) * glm::lookAt(PointPosition, PointPosition + faces[f], ups[f]),
					data.PointShadowUniformBuffers[f], data.PointShadowRenderPasses[f]);
			benchmark::DoNotOptimize(Visible);
		}

		// A transparent draw's resources as plain code lists them once: pipeline, camera, object
		// (rewritten per draw), lights, the five material maps, the scene block and the scene's
		// environment, probe, volume and lightmap defaults, then the mesh buffers.
		static constexpr uint32_t PaneObjectEntry = 2;
		std::vector<ResourceBinding> PaneBindings, PaneMesh;
		// Must run before PlainTransparent, which writes into entry PaneObjectEntry without
		// checking that the list is filled.
		void ListPaneBindings()
		{
			using Kind = ResourceBinding::Kind;
			const Renderer3DData& data = Renderer3D::GetData();
			// These helpers keep the address of their argument, so each must be given a stored Ref
			// of exactly the parameter's type. A temporary would be gone before the binding is
			// used.
			const auto uniform = [](const Ref<UniformBuffer>& buffer, uint16_t slot) { return ResourceBinding{ Kind::UniformBuffer, slot, 0, { .UniformBuffer = &buffer } }; };
			const auto texture = [](const Ref<Texture2D>& map, uint16_t slot) { return ResourceBinding{ Kind::Texture, slot, 0, { .Texture = &map } }; };
			const auto cube = [](const Ref<TextureCube>& map, uint16_t slot) { return ResourceBinding{ Kind::TextureCube, slot, 0, { .TextureCube = &map } }; };
			// 20 entries, which with the two mesh buffers make 22 bindings for each pane. The
			// object entry names the camera's buffer only to hold the place. An entry added before
			// it would shift it away from PaneObjectEntry.
			PaneBindings = {
				{ Kind::Pipeline, 0, 0, { .Pipeline = &data.OITPipeline } },
				uniform(data.CameraUniformBuffer, ShaderBinding::Camera),
				uniform(data.CameraUniformBuffer, ShaderBinding::Object), // PaneObjectEntry
				uniform(data.LightUniformBuffer, ShaderBinding::Lights),
				texture(data.WhiteTexture, 3), texture(data.FlatNormalTexture, 4), texture(data.WhiteTexture, 5),
				texture(data.WhiteTexture, 6), texture(data.WhiteTexture, 7),
				uniform(data.SceneUniformBuffer, ShaderBinding::Scene),
				cube(data.FallbackCube, 23), cube(data.FallbackCube, 24),
				{ Kind::FramebufferColor, 25, 0, { .Framebuffer = &data.BRDFLutFramebuffer } },
				cube(data.FallbackCube, 37), cube(data.FallbackCube, 38),
				uniform(data.EmptyProbeUniformBuffer, ShaderBinding::Probe),
				texture(data.WhiteTexture, 29),
				uniform(data.DefaultIrradianceVolumeUniformBuffer, ShaderBinding::IrradianceVolume),
				texture(data.BlackTexture, 39),
				texture(data.WhiteTexture, 28),
			};
			const Ref<MeshSource>& source = BoxMesh->Source;
			PaneMesh = { { Kind::VertexBuffer, 0, 0, { .VertexBuffer = &source->VertexBuffer } },
				{ Kind::IndexBuffer, 0, 0, { .IndexBuffer = &source->IndexBuffer } } };
		}

		// The reference: the same culling, then (distance, index) pairs sorted far to near, and each
		// pane's block (matrix, colour, id) uploaded and the pane drawn in that order.
		void PlainTransparent()
		{
			Renderer3DData& data = Renderer3D::GetData();
			const Planes planes = PlainPlanes(Camera);
			const glm::vec3 eye(0, 20, 60);
			Order.clear();
			Worlds.clear();
			for (EntityId entity : Transparent->Registry.ViewOf<TransformComponent, MeshComponent>())
			{
				const glm::mat4 world = PlainWorld(Transparent->Registry.Get<TransformComponent>(entity));
				if (PlainBoxVisible(planes, world))
				{
					// The index is taken before the push below, so it is the place this pane is
					// about to get in Worlds. Sorting these small pairs avoids moving the
					// matrices.
					Order.emplace_back(glm::length(glm::vec3(world[3]) - eye), uint32_t(Worlds.size()));
					Worlds.push_back({ world, entity });
				}
			}
			// Distances of 12, 80 and 45 come out as 80, 45, 12. Panes at equal distance may come
			// in either order, which the totals compared by WorkOf do not show.
			std::sort(Order.begin(), Order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
			for (size_t i = 0; i < Order.size(); i++)
			{
				// Two indices are at work here: i is the place in the drawing order and picks the
				// buffer, while Order[i].second finds the pane's matrix and entity.
				const auto& [world, entity] = Worlds[Order[i].second];
				ObjectData block;
				block.Transform = world;
				block.Albedo = Transparent->Registry.Get<MeshComponent>(entity).BaseMaterial.Albedo;
				block.EntityID = int32_t(entity);
				const Ref<UniformBuffer>& object = data.ObjectUniformBuffers.Buffers[i];
				object->SetData(&block, sizeof(block));
				// The only entry that differs between panes, so the rest of the list is reused as
				// it stands.
				PaneBindings[PaneObjectEntry].UniformBuffer = &object;
				Commands->Bind(PaneBindings);
				Commands->Bind(PaneMesh);
				Commands->DrawIndexed(36, 0, 0);
			}
			benchmark::DoNotOptimize(Order.data());
		}
		// Matrices and entities of the visible panes in the order they were found; Order refers to
		// them by index, so this must not be reordered after the culling.
		std::vector<std::pair<glm::mat4, EntityId>> Worlds;

		// Every fake uniform buffer's uploads, so that a side's count is the growth across it.
		uint64_t Uploads() const
		{
			const Renderer3DData& data = Renderer3D::GetData();
			uint64_t uploads = 0;
			const auto add = [&](const Ref<UniformBuffer>& buffer) {
				if (buffer)
					uploads += static_cast<const Testing::FakeUniformBuffer&>(*buffer).Uploads;
			};
			// The camera and scene buffers are not summed, so uploads to them do not enter the
			// comparison.
			for (const auto* buffers : { &data.ObjectUniformBuffers.Buffers, &data.ShadowObjectBuffers })
				for (const Ref<UniformBuffer>& buffer : *buffers)
					add(buffer);
			for (const auto& buffer : data.CascadeUniformBuffers)
				add(buffer);
			for (const auto& buffer : data.SpotShadowUniformBuffers)
				add(buffer);
			for (const auto& buffer : data.PointShadowUniformBuffers)
				add(buffer);
			return uploads;
		}

		// What one run of side sends to the device.
		template<typename Side>
		DeviceWork WorkOf(Side&& side)
		{
			// The counters keep running from side to side, so the work is taken as a difference
			// and nothing has to be reset first.
			const DeviceWork before{ Commands->Draws, Commands->Bindings, Uploads() };
			side();
			return { Commands->Draws - before.Draws, Commands->Bindings - before.Bindings, Uploads() - before.Uploads };
		}
	};

	// Benchmark functions take only their state, so they reach the fixture through this pointer.
	// It refers to a local of main and must be set before the benchmarks run.
	Fixture* s_Fixture = nullptr;

	void BM_RenderShadowMaps(benchmark::State& state)
	{
		for (auto _ : state)
		{
			Renderer::BeginFrame();
			SceneRenderer::RenderShadowMaps(*s_Fixture->Shadows, s_Fixture->Camera);
		}
		state.counters["Draws"] = double(s_Fixture->Commands->Draws) / double(state.iterations());
		s_Fixture->Commands->Draws = 0;
	}
	void BM_PlainShadowLoop(benchmark::State& state)
	{
		for (auto _ : state)
			s_Fixture->PlainShadows();
	}
	void BM_RenderTransparent(benchmark::State& state)
	{
		for (auto _ : state)
		{
			Renderer::BeginFrame();
			// BeginScene is inside the timed loop, so its cost counts towards the engine's side of
			// the ratio.
			Renderer3D::BeginScene(s_Fixture->Camera, glm::vec3(0, 20, 60));
			SceneRenderer::RenderTransparent(*s_Fixture->Transparent);
		}
	}
	void BM_PlainTransparentSort(benchmark::State& state)
	{
		for (auto _ : state)
			s_Fixture->PlainTransparent();
	}
	// main looks the results up by these function names as strings, so a renamed benchmark must be
	// renamed there too.
	BENCHMARK(BM_RenderShadowMaps)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(7);
	BENCHMARK(BM_PlainShadowLoop)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(7);
	BENCHMARK(BM_RenderTransparent)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(7);
	BENCHMARK(BM_PlainTransparentSort)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(7);
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Log::Init();
	CurrentRendererAPI = RendererAPIType::None;

	Fixture fixture;
	s_Fixture = &fixture;
	Renderer3DData& data = Renderer3D::GetData();
	// Engine and plain loops record into the same command buffer, so one set of counters serves
	// both.
	data.MainCommandBuffer = fixture.Commands;
	data.WhiteTexture = Ref<Testing::FakeTexture2D>::Create("White");
	data.BlackTexture = Ref<Testing::FakeTexture2D>::Create("Black");
	data.FlatNormalTexture = Ref<Testing::FakeTexture2D>::Create("FlatNormal");
	data.CameraUniformBuffers.push_back(Ref<Testing::FakeUniformBuffer>::Create(80));
	data.CameraUniformBuffer = data.CameraUniformBuffers.front();
	data.SceneUniformBuffer = Ref<Testing::FakeUniformBuffer>::Create(960);
	// Rings as large as a frame needs, so that the measured frames only reuse them.
	for (uint32_t i = 0; i < Panes; i++)
		data.ObjectUniformBuffers.Buffers.push_back(Ref<Testing::FakeUniformBuffer>::Create(144));
	// Room for the worst case, where every mesh is inside all 14 frusta.
	for (uint32_t i = 0; i < 14 * ShadowMeshes; i++)
		data.ShadowObjectBuffers.push_back(Ref<Testing::FakeUniformBuffer>::Create(64));
	// Takes the array by generic reference, since the lists differ in length: four cascades, four
	// spots and six point faces. The 64 bytes are one matrix of 16 floats.
	const auto fakeMatrixBuffers = [](auto& buffers) {
		for (auto& buffer : buffers)
			buffer = Ref<Testing::FakeUniformBuffer>::Create(64);
	};
	fakeMatrixBuffers(data.CascadeUniformBuffers);
	fakeMatrixBuffers(data.SpotShadowUniformBuffers);
	fakeMatrixBuffers(data.PointShadowUniformBuffers);
	fixture.ListPaneBindings();

	// The checked run: both sides of each pair send the same work to the device.
	const auto shadows = [&] {
		Renderer::BeginFrame();
		SceneRenderer::RenderShadowMaps(*fixture.Shadows, fixture.Camera);
	};
	const auto transparent = [&] {
		Renderer::BeginFrame();
		Renderer3D::BeginScene(fixture.Camera, glm::vec3(0, 20, 60));
		SceneRenderer::RenderTransparent(*fixture.Transparent);
	};
	bool same = true;
	// Both sides run once here, one after the other, and each WorkOf returns only its own side's
	// growth.
	for (const auto& [name, engine, plain] : { std::tuple{ "shadow", fixture.WorkOf(shadows), fixture.WorkOf([&] { fixture.PlainShadows(); }) },
			 std::tuple{ "transparent", fixture.WorkOf(transparent), fixture.WorkOf([&] { fixture.PlainTransparent(); }) } })
	{
		std::printf("%s pass: %llu draws, %llu bindings, %llu uploads; plain: %llu draws, %llu bindings, %llu uploads\n", name,
			(unsigned long long)engine.Draws, (unsigned long long)engine.Bindings, (unsigned long long)engine.Uploads,
			(unsigned long long)plain.Draws, (unsigned long long)plain.Bindings, (unsigned long long)plain.Uploads);
		// Two sides that draw nothing would also be equal, so at least one draw is required.
		same &= engine == plain && engine.Draws > 0;
	}
	// The benchmarks still run after a mismatch and their figures are still collected, but the
	// result is already decided.
	if (!same)
		std::printf("the plain loops do not send the engine's work to the device\n");

	Bench::MedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Renderer3D::Shutdown();

	Bench::Figures figures;
	figures.Add("render-shadow-maps-2k-meshes-6-lights", reporter.RatioOf("BM_RenderShadowMaps", "BM_PlainShadowLoop"), ShadowLimit);
	figures.Add("render-transparent-10k-panes", reporter.RatioOf("BM_RenderTransparent", "BM_PlainTransparentSort"), TransparentLimit);
	// A mismatch in the checked run gives 1 whatever the ratios are, because a ratio between
	// unequal work says nothing.
	return same ? figures.ExitCode() : 1;
}
