/*
 * Provides the default target of the UI drawing, which forwards its calls to the static functions
 * of Renderer2D. Quads, strings and batch breaks take the way through the inline helpers of
 * UIDrawTarget, the rest go directly. Get hands this object out while no replacement is set.
 */
#include "SceneDrawing/UIDrawTarget.h"

#include "Content/Font.h"
#include "Renderer/Texture.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/Renderer2DData.h"

namespace Zelvane {

namespace {

	class Renderer2DTarget final : public UIDrawTarget
	{
	public:
		void SetScreenSpace(bool screenSpace) override { Renderer2D::SetScreenSpace(screenSpace); }
		void SetDepthTest(bool enabled) override { Renderer2D::SetDepthTest(enabled); }
		void BeginScene(const glm::mat4& viewProjection) override { Renderer2D::BeginScene(viewProjection); }
		void EndScene() override { Renderer2D::EndScene(); }
		void BreakBatch() override { Break(); }
		void SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) override { Renderer2D::SetClipRect(x, y, width, height); }
		void ClearClipRect() override { Renderer2D::ClearClipRect(); }

		// Quad looks for a replacement first, so a replacement must not forward its own DrawQuad
		// to this object: the call would come straight back to it. The same holds for the textured
		// quad, DrawString and BreakBatch.
		void DrawQuad(const glm::mat4& transform, const glm::vec4& color, int entityID) override { Quad(transform, color, entityID); }
		void DrawQuad(const glm::mat4& transform, const Ref<Texture2D>& texture, const glm::vec2& uvMin, const glm::vec2& uvMax,
			const glm::vec4& color, int entityID) override
		{
			Quad(transform, texture, uvMin, uvMax, color, entityID);
		}
		void DrawTriangle(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec2& uv0, const glm::vec2& uv1,
			const glm::vec2& uv2, const Ref<Texture2D>& texture, const glm::vec4& color, int entityID) override
		{
			Renderer2D::DrawTriangle(p0, p1, p2, uv0, uv1, uv2, texture, color, entityID);
		}
		void DrawLine(const glm::vec3& p0, const glm::vec3& p1, const glm::vec4& color, int entityID) override
		{
			Renderer2D::DrawLine(p0, p1, color, entityID);
		}
		void DrawString(const std::string& text, const Ref<Font>& font, const glm::mat4& transform, const TextParams& params,
			int entityID) override
		{
			String(text, font, transform, params, entityID);
		}
		float MeasureText(const std::string& text, const Ref<Font>& font, const TextParams& params) override
		{
			return Renderer2D::MeasureText(text, font, params);
		}
		glm::vec2 MeasureTextWrapped(const std::string& text, const Ref<Font>& font, const TextParams& params) override
		{
			return Renderer2D::MeasureTextWrapped(text, font, params);
		}
	};

	// Holds no data of its own, so one instance serves every caller.
	Renderer2DTarget s_Renderer2D;

}

// The caller gets a reference to a static object and does not own it.
UIDrawTarget& UIDrawTarget::Default() { return s_Renderer2D; }

// The batch draws its text after its quads: a break matters only when text glyphs wait in it.
void UIDrawTarget::BreakRenderer2D()
{
	// If a break is asked for before each quad of quad, quad, text, quad, only the last one ends
	// the batch, and the first two quads stay together.
	if (Renderer2D::GetData().TextIndexCount > 0)
		Renderer2D::BreakBatch();
}

}
