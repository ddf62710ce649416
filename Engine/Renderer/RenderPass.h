#pragma once

#include "Core/Ref.h"
#include "Renderer/Framebuffer.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace Zelvane {

struct RenderPassSpecification
{
	Ref<Framebuffer> TargetFramebuffer; // null: the window's back buffer
	glm::vec4 ClearColor = { 0.0f, 0.0f, 0.0f, 1.0f };
	std::vector<glm::vec4> AttachmentClearColors; // entry i clears colour attachment i
	bool ClearColorAttachments = true;
	bool ClearDepthAttachment = true; // depth clears to 1.0
	std::string DebugName;
};

class RenderPass : public RefCounted
{
public:
	virtual ~RenderPass() = default;
	virtual const RenderPassSpecification& GetSpecification() const = 0;

	static Ref<RenderPass> Create(const RenderPassSpecification& specification);
};

}
