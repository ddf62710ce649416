#pragma once

#include "Core/Ref.h"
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

	// Renderer2D unless a test replaced it; inline, as the UI drawing asks for it on every element.
	static UIDrawTarget& Get() { return *s_Current; }
	// Null puts Renderer2D back.
	static void Set(UIDrawTarget* target);

private:
	static UIDrawTarget* s_Current;
};

}
