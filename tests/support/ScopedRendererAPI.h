#pragma once

#include "Renderer/RendererAPI.h"

namespace Zelvane::Testing {

// Gives CurrentRendererAPI back the value it had when the scope began; the second form also
// selects api for the scope.
class ScopedRendererAPI
{
public:
	ScopedRendererAPI() : m_Previous(CurrentRendererAPI) {}
	explicit ScopedRendererAPI(RendererAPIType api) : ScopedRendererAPI() { CurrentRendererAPI = api; }
	~ScopedRendererAPI() { CurrentRendererAPI = m_Previous; }
	ScopedRendererAPI(const ScopedRendererAPI&) = delete;
	ScopedRendererAPI& operator=(const ScopedRendererAPI&) = delete;

private:
	RendererAPIType m_Previous;
};

}
