// A 1,000-element overlay canvas (nested layout groups, 600 images, 300 texts): its layout
// against a plain walk that computes the anchored rectangles only, and its drawing against
// submitting the same quads and strings to Renderer2D directly, each timed alternately in one
// run. The drawing figure draws the laid-out canvas's elements as the overlay pass does, with the
// layout made once before timing, outside both sides. The device side is replaced by objects that
// do nothing. The UI pass's time is reported.
// The run ends with one line per figure, and exits 1 when one is over or not measured:
// "ratio layout-1000-elements: VALUEx (limit 3x) ok" (or "over");
// "ratio draw-1000-elements: VALUEx (limit 2x) ok" (or "over").
#include "MedianRatio.h"
#include "SubmitTiming.h"
#include "support/FakeDevice.h"

#include "Core/Log.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/UI/UILayout.h"
#include "SceneDrawing/SceneRenderer.h"
#include "SceneDrawing/UIDrawTarget.h"
#include "Renderer/RendererAPI.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/Renderer2DData.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <chrono>
#include <cstdio>

using namespace Zelvane;

namespace {
	constexpr double LayoutLimit = 3.0;
	constexpr double DrawLimit = 2.0;
	constexpr glm::vec2 View(1920.0f, 1080.0f);

	struct Canvas
	{
		Ref<Scene> Owner = Ref<Scene>::Create();
		Entity Root;
		UILayoutSizeMap Sizes;

		struct Quad { glm::mat4 Transform; glm::vec4 Color; int Id; };
		std::vector<Quad> Quads;

		Entity Element(const Entity& parent, const glm::vec2& size)
		{
			Entity e = Owner->CreateEntity("Element");
			e.AddComponent<RectTransformComponent>().SizeDelta = size;
			e.SetParent(parent);
			return e;
		}

		// Ten vertical groups of ten horizontal groups, each holding six images and three texts.
		Canvas()
		{
			Root = Owner->CreateEntity("Canvas");
			Root.AddComponent<CanvasComponent>().ScaleMode = 0;
			for (int column = 0; column < 10; ++column)
			{
				Entity outer = Element(Root, { 180.0f, 1000.0f });
				outer.GetComponent<RectTransformComponent>().AnchoredPosition = { -900.0f + 190.0f * float(column), 0.0f };
				outer.AddComponent<UILayoutGroupComponent>().Spacing = 4.0f;
				for (int row = 0; row < 10; ++row)
				{
					Entity inner = Element(outer, { 180.0f, 90.0f });
					auto& group = inner.AddComponent<UILayoutGroupComponent>();
					group.Type = 0;
					group.Spacing = 2.0f;
					group.ChildForceExpandWidth = true;
					for (int i = 0; i < 6; ++i)
						Element(inner, { 10.0f, 20.0f }).AddComponent<UIImageComponent>().Color = { 1.0f, 0.5f, float(i) / 6.0f, 1.0f };
					for (int i = 0; i < 3; ++i)
					{
						auto& text = Element(inner, { 20.0f, 20.0f }).AddComponent<UITextComponent>();
						text.FontRef = Ref<Font>::Create();
						text.Text = "Label";
					}
				}
			}
		}

		void Layout() { LayoutCanvas(Owner->Registry, &Root.GetComponent<TransformComponent>(), glm::vec2(0.0f), View, Sizes); }

		// The reference layout: every rectangle from its anchors, no groups, sizes or fitters.
		void PlainWalk(EntityId entity, const glm::vec2& position, const glm::vec2& size)
		{
			EntityRegistry& registry = Owner->Registry;
			glm::vec2 p = position, s = size;
			if (auto* rect = registry.TryGet<RectTransformComponent>(entity))
			{
				const glm::vec2 min = position + size * rect->AnchorMin + rect->AnchoredPosition - rect->SizeDelta * rect->Pivot;
				const glm::vec2 max = position + size * rect->AnchorMax + rect->AnchoredPosition + rect->SizeDelta * (1.0f - rect->Pivot);
				rect->RectPosition = p = min;
				rect->RectSize = s = max - min;
			}
			for (EntityId child : registry.Get<TransformComponent>(entity).Children)
				PlainWalk(child, p, s);
		}
		void PlainLayout()
		{
			for (EntityId child : Root.GetComponent<TransformComponent>().Children)
				PlainWalk(child, glm::vec2(0.0f), View);
		}

		// Once before timing: it leaves the screen rectangles the quads are collected from and the
		// hit rectangles UpdateUI tests the pointer against.
		void OverlayPass() { SceneRenderer::RenderOverlayUI(*Owner, uint32_t(View.x), uint32_t(View.y)); }
		// The overlay pass's drawing of the canvas (scale 1 at this view), without its layout.
		void Draw()
		{
			UIDrawTarget& target = UIDrawTarget::Get();
			target.SetScreenSpace(true);
			target.SetDepthTest(false);
			target.BeginScene(glm::ortho(0.0f, View.x, 0.0f, View.y, -1.0f, 1.0f));
			SceneRenderer::RenderUICanvasElements(*Owner, Root.GetHandle(), glm::vec2(1.0f), glm::mat4(1.0f), View.y, true);
			target.EndScene();
			target.SetScreenSpace(false);
		}

		// The quads the drawing made, from the rectangles it left.
		void CollectQuads()
		{
			for (EntityId entity : Owner->Registry.ViewOf<UIImageComponent>())
			{
				const glm::vec4 r = Owner->Registry.Get<RectTransformComponent>(entity).ScreenRect;
				const glm::mat4 transform = glm::scale(glm::translate(glm::mat4(1.0f), { r.x + r.z * 0.5f, View.y - (r.y + r.w * 0.5f), 0.0f }), { r.z, r.w, 1.0f });
				Quads.push_back({ transform, Owner->Registry.Get<UIImageComponent>(entity).Color, int(entity) });
			}
		}

		// The same quads and strings handed to Renderer2D directly, one scene for the canvas.
		void DrawDirect()
		{
			Renderer2D::SetScreenSpace(true);
			Renderer2D::BeginScene(glm::ortho(0.0f, View.x, 0.0f, View.y, -1.0f, 1.0f));
			for (const Quad& quad : Quads)
				Renderer2D::DrawQuad(quad.Transform, quad.Color, quad.Id);
			for (EntityId entity : Owner->Registry.ViewOf<UITextComponent>())
			{
				const auto& text = Owner->Registry.Get<UITextComponent>(entity);
				Renderer2D::DrawString(text.Text, text.FontRef, glm::mat4(1.0f), TextParams{}, int(entity));
			}
			Renderer2D::EndScene();
			Renderer2D::SetScreenSpace(false);
		}
	};

	Canvas* s_Canvas = nullptr;

	void BM_LayoutOverPlainWalk(benchmark::State& state)
	{
		Bench::TimeAlternately(state, [] { s_Canvas->Layout(); }, [] { s_Canvas->PlainLayout(); });
		state.counters["LayoutOverPlain"] = state.counters["SubmitOverPlain"];
	}
	BENCHMARK(BM_LayoutOverPlainWalk)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(false);

	void BM_DrawOverDirectSubmit(benchmark::State& state)
	{
		// Both sides draw the layout the overlay pass left before timing.
		Bench::TimeAlternately(state, [] { s_Canvas->Draw(); }, [] { s_Canvas->DrawDirect(); });
		state.counters["DrawOverDirect"] = state.counters["SubmitOverPlain"];
	}
	BENCHMARK(BM_DrawOverDirectSubmit)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(false);

	void BM_UpdateUI(benchmark::State& state)
	{
		s_Canvas->Owner->UI.Pointer.Position = { 500.0f, 500.0f };
		for (auto _ : state)
		{
			s_Canvas->Owner->UI.HoveredEntity = NullEntity;
			s_Canvas->Owner->UpdateUI();
		}
	}
	BENCHMARK(BM_UpdateUI)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(false);
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Log::Init();
	CurrentRendererAPI = RendererAPIType::None;
	Renderer2D::Init();
	Renderer2DData& data = Renderer2D::GetData();
	const auto commands = Ref<Testing::FakeCommandBuffer>::Create(false);
	data.CommandBuffer = commands;
	data.QuadVertexBuffer = Ref<Bench::CapturingVertexBuffer>::Create();
	data.WhiteTexture = Ref<Testing::FakeTexture2D>::Create("White");
	data.TextureSlots[0] = data.WhiteTexture;
	for (auto& buffer : data.CameraUniformBuffers)
		buffer = Ref<Testing::FakeUniformBuffer>::Create(80);
	for (auto& buffer : data.LightUniformBuffers)
		buffer = Ref<Testing::FakeUniformBuffer>::Create(1552);

	Bench::Figures figures;
	{
		Canvas canvas;
		s_Canvas = &canvas;
		canvas.OverlayPass();
		canvas.CollectQuads();

		Bench::CounterReporter reporter;
		benchmark::RunSpecifiedBenchmarks(&reporter);
		benchmark::Shutdown();
		s_Canvas = nullptr;

		figures.Add("layout-1000-elements", reporter.MedianIfMeasured("LayoutOverPlain"), LayoutLimit);
		figures.Add("draw-1000-elements", reporter.MedianIfMeasured("DrawOverDirect"), DrawLimit);
	}
	Renderer2D::Shutdown();
	return figures.ExitCode();
}
