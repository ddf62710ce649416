// One UI element of a canvas: its rectangle, hit record, clipping, image, text and extras.
#include "SceneDrawing/UIElementDrawing.h"

#include "Core/Profiling.h"
#include "Scene/Components.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderer.h"
#include "SceneDrawing/UIDrawTarget.h"
#include "Scene/Registry/ComponentLookup.h"
#include "Scene/Scene.h"
#include "Renderer/Texture.h"
#include "Utils/Float4.h"
#include "Utils/StringUtils.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

namespace Zelvane {

bool CompareCanvasOrder(const CanvasComponent& a, const CanvasComponent& b) { return a.SortOrder < b.SortOrder; }

glm::vec2 PointOnRectEdge(float angle, const glm::vec2& halfExtents, const glm::vec2& centre)
{
	const glm::vec2 d(std::cos(angle), std::sin(angle));
	const float k = std::max(std::abs(d.y) / halfExtents.y, std::abs(d.x) / halfExtents.x);
	return k > 0.0f ? centre + d / k : centre;
}

glm::vec3 TransformRectPoint(const glm::mat4& matrix, float canvasHeight, float x, float y)
{
	return glm::vec3(matrix * glm::vec4(x, canvasHeight - y, 0.0f, 1.0f));
}

float MeasureTextPrefix(const std::string& text, size_t n, const Ref<Font>& font, const TextParams& params, float scale, float offset)
{
	const size_t end = Utils::Utf8SequenceStart(text, n);
	if (end == 0)
		return offset;
	return UIDrawTarget::Get().MeasureText(text.substr(0, end), font, params) * scale + offset;
}

namespace {
	// A size bound as an integer; NaN and values outside any sensible font size are clamped first.
	int32_t FontSizeBound(float value)
	{
		return value >= 1.0f ? int32_t(std::min(value, 4096.0f)) : 1;
	}
}

[[gnu::noinline]] float BestFitFontSize(const std::string& text, const Ref<Font>& font, TextParams params, float minSize, float maxSize,
	const glm::vec2& box)
{
	const int32_t lo = FontSizeBound(std::min(minSize, maxSize));
	const int32_t hi = std::max({ FontSizeBound(minSize), FontSizeBound(maxSize), lo });
	int32_t best = lo;
	for (int32_t a = lo, b = hi; a <= b;)
	{
		const int32_t mid = a + (b - a) / 2;
		params.FontSize = float(mid);
		const glm::vec2 size = UIDrawTarget::Get().MeasureTextWrapped(text, font, params);
		if (size.x <= box.x && size.y <= box.y)
		{
			best = mid;
			a = mid + 1;
		}
		else
			b = mid - 1;
	}
	return float(best);
}

bool& UITextDrawnSinceImage()
{
	static bool drawn = false;
	return drawn;
}

namespace {

	// Read four lanes at a time.
	static_assert(offsetof(RectTransformComponent, RectSize) == offsetof(RectTransformComponent, RectPosition) + sizeof(glm::vec2));

	// An element's rectangle in the 2D scene's pixels and what its drawing works with.
	struct ElementFrame
	{
		EntityId Entity = NullEntity;
		float X = 0.0f, Y = 0.0f, W = 0.0f, H = 0.0f;
		glm::vec2 Scale = glm::vec2(1.0f);
		// The element matrix: the parent's, or the element's own rotated copy; pointed to, as
		// most elements are not rotated and every one is drawn each frame.
		const glm::mat4* ElementMatrix = nullptr;
		// The overlay draws through the identity; its boxes are then written without matrix products.
		bool Identity = false;
		float CanvasHeight = 0.0f;

		int Id() const { return int(Entity); }
		const glm::mat4& Matrix() const { return *ElementMatrix; }
		// A quad centred on the box (left, top, width, height; y down) through the element matrix.
		glm::mat4 Box(float left, float top, float width, float height) const
		{
			return At(left + width * 0.5f, CanvasHeight - (top + height * 0.5f), width, height);
		}
		// The element matrix moved to (x, yUp) and scaled by (sx, sy).
		glm::mat4 At(float x, float yUp, float sx, float sy) const
		{
			if (Identity)
				return IdentityAt(x, yUp, sx, sy);
			return Through(Matrix(), x, yUp, sx, sy);
		}
		// Stored a column at a time: the 2D renderer reads each column in one load, and a load
		// that spans several narrower stores waits for them to retire, on every quad.
		static glm::mat4 IdentityAt(float x, float yUp, float sx, float sy)
		{
			glm::mat4 m;
			Store4(&m[0].x, Float4{ sx, 0.0f, 0.0f, 0.0f });
			Store4(&m[1].x, Float4{ 0.0f, sy, 0.0f, 0.0f });
			Store4(&m[2].x, Float4{ 0.0f, 0.0f, 1.0f, 0.0f });
			Store4(&m[3].x, Float4{ x, yUp, 0.0f, 1.0f });
			return m;
		}
		[[gnu::noinline]] static glm::mat4 Through(const glm::mat4& matrix, float x, float yUp, float sx, float sy)
		{
			return glm::scale(glm::translate(matrix, glm::vec3(x, yUp, 0.0f)), glm::vec3(sx, sy, 1.0f));
		}
		glm::vec3 Point(float px, float pyUp) const { return glm::vec3(Matrix() * glm::vec4(px, pyUp, 0.0f, 1.0f)); }
	};

	int32_t Nearest(float v) { return int32_t(std::lround(v)); }

	// No turn: 0 or -0, tested on the bits.
	bool ZeroAngle(float degrees) { return (std::bit_cast<uint32_t>(degrees) << 1) == 0; }

	// Scale x and y exactly 1, loaded and compared as one word: the float tests cost a branch
	// each for NaN.
	bool UnitScale(const glm::vec3& scale)
	{
		constexpr uint64_t ones = uint64_t(std::bit_cast<uint32_t>(1.0f)) * 0x100000001ull;
		uint64_t word;
		std::memcpy(&word, &scale.x, sizeof(word));
		return word == ones;
	}

	void ApplyClip(const glm::vec4& clip, bool flipY, float canvasHeight)
	{
		const int32_t width = std::max(Nearest(clip.z - clip.x), 0);
		const int32_t height = std::max(Nearest(clip.w - clip.y), 0);
		const int32_t top = Nearest(clip.y);
		const int32_t y = flipY ? int32_t(canvasHeight) - Nearest(clip.w - clip.y) - top : top;
		UIDrawTarget::Get().SetClipRect(Nearest(clip.x), y, width < 1 ? 0 : width, height < 1 ? 0 : height);
	}

	[[gnu::noinline]] void DrawSliced(const ElementFrame& f, const UIImageComponent& image, const glm::vec4& color)
	{
		const Ref<Texture2D>& texture = image.TextureRef;
		if (!texture)
			return;
		float left = image.Border.x * f.Scale.x, right = image.Border.z * f.Scale.x;
		float top = image.Border.w * f.Scale.y, bottom = image.Border.y * f.Scale.y;
		if (left + right > f.W && left + right > 0.0f)
		{
			const float k = f.W / (left + right);
			left *= k;
			right *= k;
		}
		if (top + bottom > f.H && top + bottom > 0.0f)
		{
			const float k = f.H / (top + bottom);
			top *= k;
			bottom *= k;
		}
		const float xs[4] = { f.X, f.X + left, f.X + f.W - right, f.X + f.W };
		const float ys[4] = { f.Y, f.Y + top, f.Y + f.H - bottom, f.Y + f.H };
		const float tw = float(texture->GetWidth()), th = float(texture->GetHeight());
		const float us[4] = { 0.0f, tw > 0.0f ? image.Border.x / tw : 0.0f, tw > 0.0f ? 1.0f - image.Border.z / tw : 1.0f, 1.0f };
		const float vs[4] = { 1.0f, th > 0.0f ? 1.0f - image.Border.w / th : 1.0f, th > 0.0f ? image.Border.y / th : 0.0f, 0.0f };
		for (int column = 0; column < 3; ++column)
			for (int row = 0; row < 3; ++row)
			{
				const float width = xs[column + 1] - xs[column];
				const float height = ys[row + 1] - ys[row];
				if (width > 0.0f && height > 0.0f)
					UIDrawTarget::Quad(f.Box(xs[column], ys[row], width, height), texture, { us[column], vs[row + 1] },
						{ us[column + 1], vs[row] }, color, f.Id());
			}
	}

	void DrawRadial(const ElementFrame& f, const UIImageComponent& image, float fill, const glm::vec4& color)
	{
		constexpr float pi = std::numbers::pi_v<float>;
		const int32_t n = std::max(1, int32_t(std::ceil(fill * 64.0f)));
		const float start = image.FillOrigin == 1 ? 0.0f : image.FillOrigin == 2 ? pi * 0.5f : image.FillOrigin == 3 ? pi : -pi * 0.5f;
		const float sweep = (image.FillClockwise ? -1.0f : 1.0f) * fill * 2.0f * pi;
		const glm::vec2 centre(f.X + f.W * 0.5f, f.CanvasHeight - (f.Y + f.H * 0.5f));
		const glm::vec2 half(std::max(1e-6f, f.W * 0.5f), std::max(1e-6f, f.H * 0.5f));
		const float bottom = f.CanvasHeight - f.Y - f.H;
		const auto uv = [&](const glm::vec2& p) { return glm::vec2((p.x - f.X) / f.W, (p.y - bottom) / f.H); };
		glm::vec2 previous = PointOnRectEdge(start, half, centre);
		for (int32_t k = 0; k < n; ++k)
		{
			const glm::vec2 next = PointOnRectEdge(start + float(k + 1) / float(n) * sweep, half, centre);
			UIDrawTarget::Get().DrawTriangle(f.Point(centre.x, centre.y), f.Point(previous.x, previous.y), f.Point(next.x, next.y),
				uv(centre), uv(previous), uv(next), image.TextureRef, color, f.Id());
			previous = next;
		}
	}

	[[gnu::noinline]] void DrawFilled(const ElementFrame& f, const UIImageComponent& image, const glm::vec4& color)
	{
		const float fill = std::clamp(image.FillAmount, 0.0f, 1.0f);
		if (image.FillMethod == 2)
		{
			DrawRadial(f, image, fill, color);
			return;
		}
		float left = f.X, top = f.Y, width = f.W, height = f.H;
		glm::vec2 uvMin(0.0f), uvMax(1.0f);
		if (image.FillMethod == 1)
		{
			height = fill * f.H;
			if (image.FillOrigin == 1)
				uvMin.y = 1.0f - fill;
			else
			{
				top = f.Y + (1.0f - fill) * f.H;
				uvMax.y = fill;
			}
		}
		else
		{
			width = fill * f.W;
			if (image.FillOrigin == 1)
			{
				left = f.X + (1.0f - fill) * f.W;
				uvMin.x = 1.0f - fill;
			}
			else
				uvMax.x = fill;
		}
		if (image.TextureRef)
			UIDrawTarget::Quad(f.Box(left, top, width, height), image.TextureRef, uvMin, uvMax, color, f.Id());
		else
			UIDrawTarget::Quad(f.Box(left, top, width, height), color, f.Id());
	}

	// Types 1 (sliced) and 2 (filled) are drawn in pieces; any other as one quad.
	bool WholeImage(const UIImageComponent& image) { return image.Type != 1 && image.Type != 2; }

	// An image goes over the text drawn before it.
	void BreakAfterText()
	{
		if (UITextDrawnSinceImage()) [[unlikely]]
		{
			UIDrawTarget::Break();
			UITextDrawnSinceImage() = false;
		}
	}

	[[gnu::always_inline]] inline void DrawWholeImage(const glm::mat4& box, const UIImageComponent& image, const glm::vec4& color, int id)
	{
		if (image.TextureRef)
			UIDrawTarget::Quad(box, image.TextureRef, glm::vec2(0.0f), glm::vec2(1.0f), color, id);
		else
			UIDrawTarget::Quad(box, color, id);
	}

	void DrawImage(const ElementFrame& f, const UIImageComponent& image)
	{
		const glm::vec4 color = image.Color * image.StateTint;
		BreakAfterText();
		switch (image.Type)
		{
		case 1: DrawSliced(f, image, color); break;
		case 2: DrawFilled(f, image, color); break;
		default: DrawWholeImage(f.Box(f.X, f.Y, f.W, f.H), image, color, f.Id()); break;
		}
	}

	// The text's anchor point on the rectangle and the parameters it is drawn with.
	struct TextPlacement
	{
		glm::mat4 Matrix;
		TextParams Params;
		int32_t Column;
	};

	// Every member made in place: a default placement overwritten field by field, or a copied
	// temporary, costs more stores than the text's own drawing call.
	// Inlined into the walk, where the frame then stays in registers.
	[[gnu::always_inline]] inline TextPlacement PlaceText(const ElementFrame& f, const UITextComponent& text, bool inputField)
	{
		// An anchor's column and its point as fractions of the width and height.
		struct AnchorPoint { float U, V; int32_t Column; };
		static constexpr AnchorPoint points[9] = { { 0.0f, 0.0f, 0 }, { 0.5f, 0.0f, 1 }, { 1.0f, 0.0f, 2 }, { 0.0f, 0.5f, 0 }, { 0.5f, 0.5f, 1 },
			{ 1.0f, 0.5f, 2 }, { 0.0f, 1.0f, 0 }, { 0.5f, 1.0f, 1 }, { 1.0f, 1.0f, 2 } };
		const int32_t anchor = std::clamp(text.Anchor, 0, 8);
		const AnchorPoint& point = points[anchor];
		const int32_t column = point.Column;
		const float x = f.X + point.U * f.W, yUp = f.CanvasHeight - (f.Y + point.V * f.H);
		TextPlacement placement{ f.At(x, yUp, f.Scale.x, f.Scale.y),
			TextParams{ text.Color, text.Scaling, uint32_t(anchor), text.MaxWidth <= 0.0f && f.Scale.x > 0.0f ? f.W / f.Scale.x : text.MaxWidth,
				text.TruncateToRect && f.Scale.y > 0.0f ? f.H / f.Scale.y : text.MaxHeight, text.Kerning, text.ExtraLineSpacing,
				text.RichText && !inputField },
			column };
		if (text.BestFit && f.Scale.x > 0.0f && f.Scale.y > 0.0f) [[unlikely]]
		{
			// Measured as the text's own markup setting says, an input field's too.
			TextParams measured = placement.Params;
			measured.RichText = text.RichText;
			placement.Params.FontSize = BestFitFontSize(text.Text, text.FontRef, measured, text.MinSize, text.MaxSize, { f.W / f.Scale.x, f.H / f.Scale.y });
		}
		return placement;
	}

	void DrawDropdownArrow(const ElementFrame& f)
	{
		const float ax = f.X + f.W - 16.0f * f.Scale.x;
		const float cy = f.Y + f.H * 0.5f;
		const glm::vec3 a = f.Point(ax - 6.0f * f.Scale.x, f.CanvasHeight - (cy - 4.0f * f.Scale.y));
		const glm::vec3 b = f.Point(ax + 6.0f * f.Scale.x, f.CanvasHeight - (cy - 4.0f * f.Scale.y));
		const glm::vec3 c = f.Point(ax, f.CanvasHeight - (cy + 4.0f * f.Scale.y));
		UIDrawTarget::Get().DrawTriangle(a, b, c, glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.0f), nullptr,
			glm::vec4(0.75f, 0.75f, 0.75f, 1.0f), f.Id());
	}

	void DrawInputFieldExtras(const ElementFrame& f, const UIInputFieldComponent& field, const UITextComponent& text, const TextPlacement& placement)
	{
		UIDrawTarget& target = UIDrawTarget::Get();
		if (field.Text.empty() && !field.Placeholder.empty())
		{
			TextParams params = placement.Params;
			params.Color = glm::vec4(0.55f, 0.55f, 0.55f, 0.75f);
			params.RichText = false;
			target.DrawString(field.Placeholder, text.FontRef, placement.Matrix, params, f.Id());
		}
		if (!field.IsFocused)
			return;
		const std::string& shown = text.Text;
		const auto index = [&](int32_t i) { return std::min(size_t(std::max(i, 0)), shown.size()); };
		const size_t caret = index(field.CaretPosition);
		const size_t selectionStart = index(std::min(field.CaretPosition, field.SelectionAnchor));
		const size_t selectionEnd = index(std::max(field.CaretPosition, field.SelectionAnchor));
		TextParams params = placement.Params;
		params.RichText = false;
		float start = f.X;
		if (placement.Column != 0)
		{
			const float width = target.MeasureText(shown, text.FontRef, params) * f.Scale.x;
			start = float(placement.Column) * 0.5f * f.W + f.X - (placement.Column == 1 ? width * 0.5f : width);
		}
		const auto prefixX = [&](size_t n) { return MeasureTextPrefix(shown, n, text.FontRef, params, f.Scale.x, start); };
		const float bandTop = f.Y + 0.15f * f.H;
		const float bandBottom = f.Y + 0.85f * f.H;
		if (selectionEnd > selectionStart)
		{
			const float x0 = prefixX(selectionStart), x1 = prefixX(selectionEnd);
			const glm::vec3 topLeft = TransformRectPoint(f.Matrix(), f.CanvasHeight, x0, bandTop);
			const glm::vec3 topRight = TransformRectPoint(f.Matrix(), f.CanvasHeight, x1, bandTop);
			const glm::vec3 bottomLeft = TransformRectPoint(f.Matrix(), f.CanvasHeight, x0, bandBottom);
			const glm::vec3 bottomRight = TransformRectPoint(f.Matrix(), f.CanvasHeight, x1, bandBottom);
			const glm::vec4 color(0.25f, 0.5f, 0.95f, 0.35f);
			const glm::vec2 uv(0.0f);
			target.DrawTriangle(bottomLeft, bottomRight, topRight, uv, uv, uv, nullptr, color, f.Id());
			target.DrawTriangle(bottomLeft, topRight, topLeft, uv, uv, uv, nullptr, color, f.Id());
		}
		const float caretX = prefixX(caret);
		target.DrawLine(TransformRectPoint(f.Matrix(), f.CanvasHeight, caretX, bandTop),
			TransformRectPoint(f.Matrix(), f.CanvasHeight, caretX, bandBottom), glm::vec4(0.95f, 0.95f, 0.95f, 1.0f), f.Id());
	}

	// The text, the dropdown's arrow and the input field's extras, in that order; the text is
	// placed only when something draws it.
	// A text is drawn when it has a font, is enabled and is not empty.
	bool DrawsText(const UITextComponent* text) { return text && text->FontRef && text->Enabled && !text->Text.empty(); }

	void DrawPlacedText(const ElementFrame& f, const UITextComponent& text, const TextPlacement& placement)
	{
		UIDrawTarget::String(text.Text, text.FontRef, placement.Matrix, placement.Params, f.Id());
		UITextDrawnSinceImage() = true;
	}

	void DrawTextParts(const ElementFrame& f, const UITextComponent* text, const UIInputFieldComponent* field, bool dropdown)
	{
		const bool drawsText = DrawsText(text);
		if (!drawsText && !(text && text->FontRef && field))
		{
			if (dropdown)
				DrawDropdownArrow(f);
			return;
		}
		const TextPlacement placement = PlaceText(f, *text, field != nullptr);
		if (drawsText)
			DrawPlacedText(f, *text, placement);
		if (dropdown)
			DrawDropdownArrow(f);
		if (field)
			DrawInputFieldExtras(f, *field, *text, placement);
	}

	// The types an element's drawing reads, their pools fetched once per list build.
	using ElementComponents = ComponentLookup<RectTransformComponent, IDComponent, TransformComponent, UIImageComponent,
		UITextComponent, UIRectMask2DComponent, UIInputFieldComponent, UIDropdownComponent>;

	template<typename... Ts>
	std::array<const PoolBase*, sizeof...(Ts)> PoolsOf(const EntityRegistry& registry)
	{
		return { registry.GetPool<Ts>()... };
	}

	std::array<const PoolBase*, UIDrawList::PoolCount> ElementPools(const EntityRegistry& registry)
	{
		return PoolsOf<RectTransformComponent, IDComponent, TransformComponent, UIImageComponent, UITextComponent, UIRectMask2DComponent,
			UIInputFieldComponent, UIDropdownComponent>(registry);
	}

	std::array<uint64_t, UIDrawList::PoolCount> ChangesOf(const std::array<const PoolBase*, UIDrawList::PoolCount>& pools)
	{
		std::array<uint64_t, UIDrawList::PoolCount> changes{};
		for (size_t i = 0; i < pools.size(); ++i)
			changes[i] = pools[i] ? pools[i]->Changes() : 0;
		return changes;
	}

	// Component pointers stay valid while no pool of the types grew or shrank; the hierarchy
	// changes without touching a pool, and has its own count.
	bool Current(const UIDrawList& list, const Scene& scene, const TransformComponent* canvasTransform)
	{
		if (list.CanvasTransform != canvasTransform || list.HierarchyChanges != scene.HierarchyChanges)
			return false;
		const auto pools = ElementPools(scene.Registry);
		return pools == list.Pools && ChangesOf(pools) == list.PoolChanges;
	}

	void Gather(UIDrawList& list, ElementComponents& components, EntityId entity, uint32_t depth)
	{
		const auto index = uint32_t(list.Elements.size());
		UIDrawList::Element& element = list.Elements.emplace_back();
		element.Entity = entity;
		element.Depth = depth;
		if (depth + 2 > list.States.size())
			list.States.resize(depth + 2);
		static constexpr bool active = true;
		static constexpr glm::vec3 unitScale(1.0f);
		element.Rect = components.TryGetNext<RectTransformComponent>(entity);
		const IDComponent* id = components.TryGetNext<IDComponent>(entity);
		element.Active = id ? &id->Active : &active;
		const TransformComponent* transform = components.TryGetNext<TransformComponent>(entity);
		element.Scale = transform ? &transform->Scale : &unitScale;
		element.Image = components.TryGetNext<UIImageComponent>(entity);
		element.Text = components.TryGetNext<UITextComponent>(entity);
		element.Mask = components.TryGetNext<UIRectMask2DComponent>(entity);
		element.InputField = components.TryGetNext<UIInputFieldComponent>(entity);
		element.Dropdown = components.Has<UIDropdownComponent>(entity);
		element.Extras = element.InputField || element.Dropdown;
		if (transform)
			for (EntityId child : transform->Children)
				Gather(list, components, child, depth + 1);
		list.Elements[index].End = uint32_t(list.Elements.size());
		list.Elements[index].HasChildren = list.Elements[index].End != index + 1;
	}

	void Rebuild(UIDrawList& list, Scene& scene, const TransformComponent& canvasTransform)
	{
		EntityRegistry& registry = scene.Registry;
		list.CanvasTransform = &canvasTransform;
		list.HierarchyChanges = scene.HierarchyChanges;
		list.Pools = ElementPools(registry);
		list.PoolChanges = ChangesOf(list.Pools);
		list.Elements.clear();
		list.States.resize(1);
		ElementComponents components(registry);
		for (EntityId child : canvasTransform.Children)
			Gather(list, components, child, 0);
	}

	// The canvas's list, made again when stale. Lists of canvases that are gone are dropped then.
	UIDrawList& DrawListOf(SceneDrawingState& state, Scene& scene, EntityId canvas, const TransformComponent& canvasTransform)
	{
		auto& lists = state.UIDrawLists;
		auto found = std::ranges::find(lists, canvas, &UIDrawList::Canvas);
		if (found != lists.end() && Current(*found, scene, &canvasTransform))
			return *found;
		if (found == lists.end())
		{
			std::erase_if(lists, [&scene](const UIDrawList& list) { return !scene.Registry.Valid(list.Canvas); });
			found = lists.emplace(lists.end());
			found->Canvas = canvas;
		}
		Rebuild(*found, scene, canvasTransform);
		return *found;
	}

	// The scale and offset an element draws at and hands its children, as in ChildState.
	struct Frame
	{
		Float4 Scale, Offset;
	};

	// The frame of an element scaled by its transform about its pivot, from its parent's.
	Frame ScaleAboutPivot(const UIDrawList::ChildState& in, const glm::vec3& scale, const RectTransformComponent& rect)
	{
		const float x = in.Scale.x * rect.RectPosition.x + in.Offset.x, y = in.Scale.y * rect.RectPosition.y + in.Offset.y;
		const float w = in.Scale.x * rect.RectSize.x, h = in.Scale.y * rect.RectSize.y;
		const float sx = in.Scale.x * scale.x, sy = in.Scale.y * scale.y;
		const float ox = (1.0f - scale.x) * (x + w * rect.Pivot.x) + scale.x * in.Offset.x;
		const float oy = (1.0f - scale.y) * (y + h * rect.Pivot.y) + scale.y * in.Offset.y;
		return { Float4{ sx, sy, sx, sy }, Float4{ ox, oy, -0.0f, -0.0f } };
	}

	// The frame an element with a rectangle draws at.
	Frame FrameOf(const UIDrawList::Element& element, const UIDrawList::ChildState& in)
	{
		if (UnitScale(*element.Scale)) [[likely]]
			return { Load4(in.Scale), Load4(in.Offset) };
		return ScaleAboutPivot(in, *element.Scale, *element.Rect);
	}

	struct ElementDrawing
	{
		std::vector<UIHitRect>* HitList;
		bool FlipY;
		const glm::mat4& ParentMatrix;
		bool ParentIdentity;
		float CanvasHeight;
		bool ClipEnabled;
		// The clip this walk last set (~0 none yet); the clip masks hand on is named by the
		// next id.
		uint32_t LastClipId = ~0u;
		uint32_t NextClipId = 1;
		glm::vec4 LastClip = glm::vec4(0.0f);

		// Overlay: clipped and through the identity, known to the walk rather than tested on
		// every element.
		template<bool Overlay>
		void Draw(UIDrawList& list, const UIDrawList::ChildState& root);
		// False when the element and its subtree are not drawn.
		template<bool Overlay>
		bool DrawElement(const UIDrawList::Element& element, const UIDrawList::ChildState& in, UIDrawList::ChildState& out);
		void SetClip(const UIDrawList::ChildState& in);
		void MaskChildren(const UIRectMask2DComponent& mask, const glm::vec4& rect, UIDrawList::ChildState& out);
		void DrawFramed(const UIDrawList::Element& element, const glm::vec2& scale, bool image) const;
	};

	template<bool Overlay>
	void ElementDrawing::Draw(UIDrawList& list, const UIDrawList::ChildState& root)
	{
		// Held in locals: the walk stores through component pointers, which could alias the list.
		const UIDrawList::Element* elements = list.Elements.data();
		const auto count = uint32_t(list.Elements.size());
		UIDrawList::ChildState* states = list.States.data();
		states[0] = root;
		// Subtree by subtree of the canvas's children, each of which sets its clip afresh.
		for (uint32_t top = 0; top < count;)
		{
			LastClipId = ~0u;
			const uint32_t end = elements[top].End;
			for (uint32_t i = top; i < end;)
			{
				const UIDrawList::Element& element = elements[i];
				i = DrawElement<Overlay>(element, states[element.Depth], states[element.Depth + 1]) ? i + 1 : element.End;
			}
			top = end;
		}
	}

	// Set when it differs from the clip set last: two masks may leave the same rectangle.
	[[gnu::noinline]] void ElementDrawing::SetClip(const UIDrawList::ChildState& in)
	{
		const bool changed = LastClipId == ~0u || (LastClipId == 0) != (in.ClipId == 0) || (in.ClipId != 0 && in.Clip != LastClip);
		LastClipId = in.ClipId;
		LastClip = in.Clip;
		if (!changed)
			return;
		if (in.ClipId != 0)
			ApplyClip(in.Clip, FlipY, CanvasHeight);
		else
			UIDrawTarget::Get().ClearClipRect();
	}

	// What a masking element hands its children: its rectangle less the padding, within the clip it has.
	[[gnu::noinline]] void ElementDrawing::MaskChildren(const UIRectMask2DComponent& mask, const glm::vec4& rect, UIDrawList::ChildState& out)
	{
		const glm::vec4 own(rect.x + mask.Padding.x, rect.y + mask.Padding.w, rect.x + rect.z - mask.Padding.z, rect.y + rect.w - mask.Padding.y);
		out.Clip = out.ClipId != 0 ? glm::vec4(std::max(own.x, out.Clip.x), std::max(own.y, out.Clip.y), std::min(own.z, out.Clip.z),
										 std::min(own.w, out.Clip.w))
								   : own;
		out.ClipId = NextClipId++;
	}

	// The element drawn through its frame: rotated, through a matrix, in pieces, or with an
	// input field or a dropdown.
	[[gnu::noinline]] void ElementDrawing::DrawFramed(const UIDrawList::Element& element, const glm::vec2& scale, bool image) const
	{
		const RectTransformComponent& rect = *element.Rect;
		ElementFrame f;
		f.Entity = element.Entity;
		f.X = rect.ScreenRect.x;
		f.Y = rect.ScreenRect.y;
		f.W = rect.ScreenRect.z;
		f.H = rect.ScreenRect.w;
		f.Scale = scale;
		f.CanvasHeight = CanvasHeight;
		f.ElementMatrix = &ParentMatrix;
		f.Identity = ParentIdentity;
		glm::mat4 rotated;
		if (!ZeroAngle(rect.Rotation))
		{
			const glm::vec3 pivot(f.X + f.W * rect.Pivot.x, CanvasHeight - (f.Y + f.H * rect.Pivot.y), 0.0f);
			rotated = glm::translate(glm::rotate(glm::translate(ParentMatrix, pivot), -rect.Rotation * 0.017453292f, glm::vec3(0, 0, 1)), -pivot);
			f.ElementMatrix = &rotated;
			f.Identity = false;
		}
		if (image)
			DrawImage(f, *element.Image);
		DrawTextParts(f, element.Text, element.InputField, element.Dropdown);
	}

	template<bool Overlay>
	bool ElementDrawing::DrawElement(const UIDrawList::Element& element, const UIDrawList::ChildState& in, UIDrawList::ChildState& out)
	{
		const bool clipEnabled = Overlay || ClipEnabled, identity = Overlay || ParentIdentity;
		if (!*element.Active)
			return false;
		RectTransformComponent* rect = element.Rect;
		if (!rect)
		{
			if (element.HasChildren)
				out = in;
			return true;
		}
		if (!rect->Visible)
			return false;

		// Four lanes at a time: the box is the element's rectangle (x, y, width, height) on the view.
		const Frame frame = FrameOf(element, in);
		const Float4 box = Load4(&rect->RectPosition.x) * frame.Scale + frame.Offset;
		Store4(rect->ScreenRect, box);
		const float x = box[0], y = box[1], w = box[2], h = box[3];

		UIImageComponent* image = element.Image;
		const UITextComponent* text = element.Text;
		const bool drawsImage = image && image->Enabled;
		if (HitList && ((drawsImage && image->RaycastTarget) || (text && text->Enabled && text->RaycastTarget)))
			HitList->push_back({ element.Entity, glm::vec4(x, y, x + w, y + h), in.Clip, in.ClipId != 0 });

		// Handed on before the drawing calls, so that nothing of it has to outlive them.
		if (element.HasChildren)
		{
			Store4(out.Scale, frame.Scale);
			Store4(out.Offset, frame.Offset);
			out.Clip = in.Clip;
			out.ClipId = in.ClipId;
			if (const UIRectMask2DComponent* mask = element.Mask; clipEnabled && mask && mask->Enabled)
				MaskChildren(*mask, rect->ScreenRect, out);
		}

		if (clipEnabled && in.ClipId != LastClipId)
			SetClip(in);

		// The common element, upright under the identity with a whole image or a plain text, is
		// drawn here; the rest through its frame.
		if (!identity || !ZeroAngle(rect->Rotation) || (drawsImage && !WholeImage(*image)) || element.Extras) [[unlikely]]
		{
			DrawFramed(element, glm::vec2(frame.Scale[0], frame.Scale[1]), drawsImage);
			return true;
		}
		if (drawsImage)
		{
			glm::vec4 color;
			Store4(color, Load4(image->Color) * Load4(image->StateTint));
			BreakAfterText();
			DrawWholeImage(ElementFrame::IdentityAt(x + w * 0.5f, CanvasHeight - (y + h * 0.5f), w, h), *image, color, int(element.Entity));
		}
		if (DrawsText(text))
		{
			// The box read back rather than kept across the image's drawing call, which would
			// cost every element the stores.
			ElementFrame f;
			f.Entity = element.Entity;
			f.X = rect->ScreenRect.x;
			f.Y = rect->ScreenRect.y;
			f.W = rect->ScreenRect.z;
			f.H = rect->ScreenRect.w;
			f.Scale = glm::vec2(frame.Scale[0], frame.Scale[1]);
			f.CanvasHeight = CanvasHeight;
			f.ElementMatrix = &ParentMatrix;
			f.Identity = true;
			DrawPlacedText(f, *text, PlaceText(f, *text, false));
		}
		return true;
	}

}

void SceneRenderer::RenderUICanvasElements(Scene& scene, EntityId canvas, const glm::vec2& scale, const glm::mat4& parentMatrix, float canvasHeight,
	bool clipEnabled)
{
	const auto* canvasTransform = scene.Registry.TryGet<TransformComponent>(canvas);
	if (!canvasTransform)
		return;
	SceneDrawingState& state = SceneDrawingState::Of(scene);
	UIDrawList& list = DrawListOf(state, scene, canvas, *canvasTransform);
	ElementDrawing drawing{ state.UIHitList, state.UIFlipY, parentMatrix, parentMatrix == glm::mat4(1.0f), canvasHeight, clipEnabled };
	const UIDrawList::ChildState root{ glm::vec4(scale, scale), glm::vec4(0.0f, 0.0f, -0.0f, -0.0f), glm::vec4(0.0f), 0 };
	if (drawing.ParentIdentity && clipEnabled)
		drawing.Draw<true>(list, root);
	else
		drawing.Draw<false>(list, root);
}

}
