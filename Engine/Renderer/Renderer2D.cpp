/*
 * Owns the single Renderer2DData and returns it by reference from GetData, which is how the text
 * code reaches the batch's write position and font atlas slots. The setup, scene, batch, state and
 * draw functions here have empty bodies, so calling them leaves that data as it was. The remaining
 * calls return a copy of the statistics, a fixed value or their own argument.
 */
#include "Renderer/Renderer2D.h"
#include "Renderer/Renderer2DData.h"

namespace Zelvane {

namespace {
	Renderer2DData s_Data;
}

void Renderer2D::Init() {}
void Renderer2D::Shutdown() {}
void Renderer2D::BeginScene(const glm::mat4&) {}
void Renderer2D::EndScene() {}
void Renderer2D::Flush() {}
void Renderer2D::NextBatch() {}
void Renderer2D::BreakBatch() {}
void Renderer2D::StartBatch() {}
void Renderer2D::SetDepthTest(bool) {}
void Renderer2D::SetQuadBlendMode(uint32_t) {}
void Renderer2D::SetClipRect(int32_t, int32_t, int32_t, int32_t) {}
void Renderer2D::ClearClipRect() {}
void Renderer2D::SetScreenSpace(bool) {}
void Renderer2D::SetLights(const std::vector<Light2DData>&) {}
void Renderer2D::ResetStats() {}
// Returned by value, so a caller's copy does not follow later changes to the statistics.
Renderer2D::Statistics Renderer2D::GetStats() { return s_Data.Stats; }
void Renderer2D::DrawQuad(const glm::mat4&, const glm::vec4&, int) {}
void Renderer2D::DrawQuad(const glm::mat4&, const Ref<Texture2D>&, float, const glm::vec4&, int) {}
void Renderer2D::DrawQuad(const glm::mat4&, const Ref<Texture2D>&, const glm::vec2&, const glm::vec2&, float,
	const glm::vec4&, int, const Ref<Texture2D>&) {}
void Renderer2D::DrawSprite(const glm::mat4&, const SpriteComponent&, int) {}
void Renderer2D::DrawCircle(const glm::mat4&, const glm::vec4&, float, float, int) {}
void Renderer2D::DrawLine(const glm::vec3&, const glm::vec3&, const glm::vec4&, int) {}
void Renderer2D::DrawTriangle(const glm::vec3&, const glm::vec3&, const glm::vec3&, const glm::vec2&,
	const glm::vec2&, const glm::vec2&, const Ref<Texture2D>&, const glm::vec4&, int) {}
void Renderer2D::DrawSpriteCustomMaterial(const glm::mat4&, const SpriteComponent&, int) {}
// Null for every shader, so a caller has to test the result before using it.
Ref<Pipeline> Renderer2D::GetCustomPipeline(const Ref<Shader>&) { return nullptr; }
float Renderer2D::TextureSlotFor(const Ref<Texture2D>&) { return 0.0f; }
Renderer2DData& Renderer2D::GetData() { return s_Data; }

glm::mat4 ClipSpaceCorrection(const glm::mat4& m) { return m; }

}
