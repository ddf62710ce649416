#pragma once

#include "Core/Ref.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/TextTypes.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

namespace Zelvane {

class Font;
class Texture2D;

// What the UI drawing asks of the 2D renderer. The process draws through Renderer2D; a test puts
// a recorder in its place to see the calls.
class UIDrawTarget
{
public:
	virtual ~UIDrawTarget() = default;

	virtual void SetScreenSpace(bool screenSpace) = 0;
	virtual void SetDepthTest(bool enabled) = 0;
	virtual void BeginScene(const glm::mat4& viewProjection) = 0;
	virtual void EndScene() = 0;
	// What is drawn next goes over the text drawn so far.
	virtual void BreakBatch() = 0;
	virtual void SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
	virtual void ClearClipRect() = 0;

	virtual void DrawQuad(const glm::mat4& transform, const glm::vec4& color, int entityID) = 0;
	virtual void DrawQuad(const glm::mat4& transform, const Ref<Texture2D>& texture, const glm::vec2& uvMin, const glm::vec2& uvMax,
		const glm::vec4& color, int entityID) = 0;
	virtual void DrawTriangle(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec2& uv0, const glm::vec2& uv1,
		const glm::vec2& uv2, const Ref<Texture2D>& texture, const glm::vec4& color, int entityID) = 0;
	virtual void DrawLine(const glm::vec3& p0, const glm::vec3& p1, const glm::vec4& color, int entityID) = 0;
	virtual void DrawString(const std::string& text, const Ref<Font>& font, const glm::mat4& transform, const TextParams& params,
		int entityID) = 0;
	virtual float MeasureText(const std::string& text, const Ref<Font>& font, const TextParams& params) = 0;
	virtual glm::vec2 MeasureTextWrapped(const std::string& text, const Ref<Font>& font, const TextParams& params) = 0;

	// Renderer2D unless a test replaced it.
	static UIDrawTarget& Get() { return s_Replacement ? *s_Replacement : Default(); }
	// Null puts Renderer2D back.
	static void Set(UIDrawTarget* target) { s_Replacement = target; }

	// The calls made for every image and text: on Renderer2D directly, without the indirect
	// call, unless a test replaced the target. Renderer2D's target makes its calls with these.
	static void Quad(const glm::mat4& transform, const glm::vec4& color, int entityID)
	{
		if (s_Replacement) [[unlikely]]
			s_Replacement->DrawQuad(transform, color, entityID);
		else
			Renderer2D::DrawQuad(transform, color, entityID);
	}
	static void Quad(const glm::mat4& transform, const Ref<Texture2D>& texture, const glm::vec2& uvMin, const glm::vec2& uvMax,
		const glm::vec4& color, int entityID)
	{
		if (s_Replacement) [[unlikely]]
			s_Replacement->DrawQuad(transform, texture, uvMin, uvMax, color, entityID);
		else
			Renderer2D::DrawQuad(transform, texture, uvMin, uvMax, 1.0f, color, entityID, s_NoNormalMap);
	}
	static void String(const std::string& text, const Ref<Font>& font, const glm::mat4& transform, const TextParams& params, int entityID)
	{
		if (s_Replacement) [[unlikely]]
			s_Replacement->DrawString(text, font, transform, params, entityID);
		else
			Renderer2D::DrawString(text, font, transform, params, entityID);
	}
	static void Break()
	{
		if (s_Replacement) [[unlikely]]
			s_Replacement->BreakBatch();
		else
			BreakRenderer2D();
	}

private:
	static UIDrawTarget& Default();
	static void BreakRenderer2D();

	static inline UIDrawTarget* s_Replacement = nullptr;
	static inline const Ref<Texture2D> s_NoNormalMap;
};

}
