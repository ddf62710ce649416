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
#include "Utils/StringUtils.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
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

float BestFitFontSize(const std::string& text, const Ref<Font>& font, TextParams params, float minSize, float maxSize,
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
			const glm::vec3 centre(left + width * 0.5f, CanvasHeight - (top + height * 0.5f), 0.0f);
			if (Identity)
				return glm::mat4(width, 0.0f, 0.0f, 0.0f, 0.0f, height, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, centre.x, centre.y, 0.0f, 1.0f);
			return glm::scale(glm::translate(Matrix(), centre), glm::vec3(width, height, 1.0f));
		}
		glm::vec3 Point(float px, float pyUp) const { return glm::vec3(Matrix() * glm::vec4(px, pyUp, 0.0f, 1.0f)); }
	};

	int32_t Nearest(float v) { return int32_t(std::lround(v)); }

	// Scale x and y exactly 1, compared as one word: the float tests cost a branch each for NaN.
	bool UnitScale(const glm::vec3& scale)
	{
		constexpr uint64_t ones = uint64_t(std::bit_cast<uint32_t>(1.0f)) * 0x100000001ull;
		return std::bit_cast<uint64_t>(glm::vec2(scale)) == ones;
	}

	void ApplyClip(const glm::vec4& clip, bool flipY, float canvasHeight)
	{
		const int32_t width = std::max(Nearest(clip.z - clip.x), 0);
		const int32_t height = std::max(Nearest(clip.w - clip.y), 0);
		const int32_t top = Nearest(clip.y);
		const int32_t y = flipY ? int32_t(canvasHeight) - Nearest(clip.w - clip.y) - top : top;
		UIDrawTarget::Get().SetClipRect(Nearest(clip.x), y, width < 1 ? 0 : width, height < 1 ? 0 : height);
	}

	void DrawSliced(const ElementFrame& f, const UIImageComponent& image, const glm::vec4& color)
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
					UIDrawTarget::Get().DrawQuad(f.Box(xs[column], ys[row], width, height), texture, { us[column], vs[row + 1] },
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

	void DrawFilled(const ElementFrame& f, const UIImageComponent& image, const glm::vec4& color)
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
			UIDrawTarget::Get().DrawQuad(f.Box(left, top, width, height), image.TextureRef, uvMin, uvMax, color, f.Id());
		else
			UIDrawTarget::Get().DrawQuad(f.Box(left, top, width, height), color, f.Id());
	}

	void DrawImage(const ElementFrame& f, const UIImageComponent& image)
	{
		const glm::vec4 color = image.Color * image.StateTint;
		if (UITextDrawnSinceImage())
		{
			UIDrawTarget::Get().BreakBatch();
			UITextDrawnSinceImage() = false;
		}
		switch (image.Type)
		{
		case 1: DrawSliced(f, image, color); break;
		case 2: DrawFilled(f, image, color); break;
		default:
			if (image.TextureRef)
				UIDrawTarget::Get().DrawQuad(f.Box(f.X, f.Y, f.W, f.H), image.TextureRef, glm::vec2(0.0f), glm::vec2(1.0f), color, f.Id());
			else
				UIDrawTarget::Get().DrawQuad(f.Box(f.X, f.Y, f.W, f.H), color, f.Id());
			break;
		}
	}

	// Written field by field into the placement: a copied temporary is stored in pieces and read
	// back whole, which stalls on every text.
	void SetParams(TextParams& params, const UITextComponent& text)
	{
		params.Color = text.Color;
		params.FontSize = text.Scaling;
		params.Anchor = uint32_t(std::clamp(text.Anchor, 0, 8));
		params.MaxWidth = text.MaxWidth;
		params.MaxHeight = text.MaxHeight;
		params.Kerning = text.Kerning;
		params.LineSpacing = text.ExtraLineSpacing;
		params.RichText = text.RichText;
	}

	// The text's anchor point on the rectangle and the parameters it is drawn with.
	struct TextPlacement
	{
		glm::mat4 Matrix = glm::mat4(1.0f);
		TextParams Params;
		int32_t Column = 0;
	};

	TextPlacement PlaceText(const ElementFrame& f, const UITextComponent& text, bool inputField)
	{
		TextPlacement placement;
		const int32_t anchor = std::clamp(text.Anchor, 0, 8);
		placement.Column = anchor % 3;
		const int32_t row = anchor / 3;
		const glm::vec3 point(f.X + float(placement.Column) * 0.5f * f.W, f.CanvasHeight - (f.Y + float(row) * 0.5f * f.H), 0.0f);
		placement.Matrix = f.Identity ? glm::mat4(f.Scale.x, 0.0f, 0.0f, 0.0f, 0.0f, f.Scale.y, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, point.x, point.y, 0.0f, 1.0f)
									  : glm::scale(glm::translate(f.Matrix(), point), glm::vec3(f.Scale.x, f.Scale.y, 1.0f));
		TextParams& params = placement.Params;
		SetParams(params, text);
		if (params.MaxWidth <= 0.0f && f.Scale.x > 0.0f)
			params.MaxWidth = f.W / f.Scale.x;
		if (text.TruncateToRect && f.Scale.y > 0.0f)
			params.MaxHeight = f.H / f.Scale.y;
		if (text.BestFit && f.Scale.x > 0.0f && f.Scale.y > 0.0f)
			params.FontSize = BestFitFontSize(text.Text, text.FontRef, params, text.MinSize, text.MaxSize,
				{ f.W / f.Scale.x, f.H / f.Scale.y });
		if (inputField)
			params.RichText = false;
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
	void DrawTextParts(const ElementFrame& f, const UITextComponent* text, const UIInputFieldComponent* field, bool dropdown)
	{
		const bool hasFont = text && text->FontRef;
		const bool drawsText = hasFont && text->Enabled && !text->Text.empty();
		if (!drawsText && !(hasFont && field))
		{
			if (dropdown)
				DrawDropdownArrow(f);
			return;
		}
		const TextPlacement placement = PlaceText(f, *text, field != nullptr);
		if (drawsText)
		{
			UIDrawTarget::Get().DrawString(text->Text, text->FontRef, placement.Matrix, placement.Params, f.Id());
			UITextDrawnSinceImage() = true;
		}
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
		element.Rect = components.TryGetNext<RectTransformComponent>(entity);
		element.Id = components.TryGetNext<IDComponent>(entity);
		element.Transform = components.TryGetNext<TransformComponent>(entity);
		element.Image = components.TryGetNext<UIImageComponent>(entity);
		element.Text = components.TryGetNext<UITextComponent>(entity);
		element.Mask = components.TryGetNext<UIRectMask2DComponent>(entity);
		element.InputField = components.TryGetNext<UIInputFieldComponent>(entity);
		element.Dropdown = components.Has<UIDropdownComponent>(entity);
		if (const TransformComponent* transform = element.Transform)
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

	struct ElementDrawing
	{
		std::vector<UIHitRect>* HitList;
		bool FlipY;
		const glm::mat4& ParentMatrix;
		bool ParentIdentity;
		float CanvasHeight;
		bool ClipEnabled;
		// The clip this walk last set (-1 none yet, 0 cleared, 1 LastClip): most elements share
		// their parent's, and setting it again would change nothing.
		int32_t LastClipState = -1;
		glm::vec4 LastClip = glm::vec4(0.0f);

		void Draw(UIDrawList& list, const UIDrawList::ChildState& root);
		// False when the element and its subtree are not drawn.
		bool DrawElement(const UIDrawList::Element& element, const UIDrawList::ChildState& in, UIDrawList::ChildState& out);
	};

	void ElementDrawing::Draw(UIDrawList& list, const UIDrawList::ChildState& root)
	{
		const auto count = uint32_t(list.Elements.size());
		UIDrawList::ChildState* states = list.States.data();
		states[0] = root;
		for (uint32_t i = 0; i < count;)
		{
			const UIDrawList::Element& element = list.Elements[i];
			// Each of the canvas's children sets its clip afresh.
			if (element.Depth == 0)
				LastClipState = -1;
			i = DrawElement(element, states[element.Depth], states[element.Depth + 1]) ? i + 1 : element.End;
		}
	}

	bool ElementDrawing::DrawElement(const UIDrawList::Element& element, const UIDrawList::ChildState& in, UIDrawList::ChildState& out)
	{
		RectTransformComponent* rect = element.Rect;
		if (rect && !rect->Visible)
			return false;
		if (element.Id && !element.Id->Active)
			return false;
		if (!rect)
		{
			if (element.HasChildren)
				out = in;
			return true;
		}

		// Scalars rather than vectors: the compiler keeps them in registers across the element.
		float scaleX = in.Scale.x, scaleY = in.Scale.y, offsetX = in.Offset.x, offsetY = in.Offset.y;
		ElementFrame f;
		f.Entity = element.Entity;
		f.CanvasHeight = CanvasHeight;
		f.X = scaleX * rect->RectPosition.x + offsetX;
		f.Y = scaleY * rect->RectPosition.y + offsetY;
		f.W = scaleX * rect->RectSize.x;
		f.H = scaleY * rect->RectSize.y;
		if (const TransformComponent* transform = element.Transform; transform && !UnitScale(transform->Scale))
		{
			const float sx = transform->Scale.x, sy = transform->Scale.y;
			offsetX = (1.0f - sx) * (f.X + f.W * rect->Pivot.x) + sx * offsetX;
			offsetY = (1.0f - sy) * (f.Y + f.H * rect->Pivot.y) + sy * offsetY;
			scaleX *= sx;
			scaleY *= sy;
			f.X = scaleX * rect->RectPosition.x + offsetX;
			f.Y = scaleY * rect->RectPosition.y + offsetY;
			f.W = scaleX * rect->RectSize.x;
			f.H = scaleY * rect->RectSize.y;
		}
		f.Scale = glm::vec2(scaleX, scaleY);
		rect->ScreenRect = glm::vec4(f.X, f.Y, f.W, f.H);

		UIImageComponent* image = element.Image;
		const UITextComponent* text = element.Text;
		if (HitList && ((image && image->Enabled && image->RaycastTarget) || (text && text->Enabled && text->RaycastTarget)))
			HitList->push_back({ element.Entity, glm::vec4(f.X, f.Y, f.X + f.W, f.Y + f.H), in.Clip, in.ClipActive });

		f.ElementMatrix = &ParentMatrix;
		f.Identity = ParentIdentity;
		glm::mat4 rotated;
		if (rect->Rotation != 0.0f)
		{
			f.Identity = false;
			const glm::vec3 pivot(f.X + f.W * rect->Pivot.x, CanvasHeight - (f.Y + f.H * rect->Pivot.y), 0.0f);
			f.ElementMatrix = &rotated;
			rotated = glm::translate(glm::rotate(glm::translate(ParentMatrix, pivot), -rect->Rotation * 0.017453292f, glm::vec3(0, 0, 1)), -pivot);
		}

		if (ClipEnabled && (int32_t(in.ClipActive) != LastClipState || (in.ClipActive && in.Clip != LastClip)))
		{
			if (in.ClipActive)
				ApplyClip(in.Clip, FlipY, CanvasHeight);
			else
				UIDrawTarget::Get().ClearClipRect();
			LastClipState = int32_t(in.ClipActive);
			LastClip = in.Clip;
		}

		if (image && image->Enabled)
			DrawImage(f, *image);
		DrawTextParts(f, text, element.InputField, element.Dropdown);

		if (!element.HasChildren)
			return true;
		out.Scale = glm::vec2(scaleX, scaleY);
		out.Offset = glm::vec2(offsetX, offsetY);
		out.Clip = in.Clip;
		out.ClipActive = in.ClipActive;
		if (const UIRectMask2DComponent* mask = element.Mask; ClipEnabled && mask && mask->Enabled)
		{
			const glm::vec4 own(f.X + mask->Padding.x, f.Y + mask->Padding.w, f.X + f.W - mask->Padding.z, f.Y + f.H - mask->Padding.y);
			out.Clip = in.ClipActive ? glm::vec4(std::max(own.x, in.Clip.x), std::max(own.y, in.Clip.y), std::min(own.z, in.Clip.z),
										   std::min(own.w, in.Clip.w))
									 : own;
			out.ClipActive = true;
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
	drawing.Draw(list, { scale, glm::vec2(0.0f), glm::vec4(0.0f), false });
}

}
