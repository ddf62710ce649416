#include "Renderer/Renderer2D.h"

namespace Zelvane {

void Renderer2D::Init() {}
void Renderer2D::Shutdown() {}
void Renderer2D::DrawQuad(const glm::mat4& transform, const glm::vec4& color, int entityID) {}
void Renderer2D::DrawLine(const glm::vec3& p0, const glm::vec3& p1, const glm::vec4& color, int entityID) {}

}
