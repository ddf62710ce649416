// The sprite and sprite-sheet animation calls. Sheet setters show the frame that results at
// once; only the scene update advances an animation's time.
#include "Asset/AssetManager.h"
#include "Content/RenderTextureAsset.h"
#include "Core/Profiling.h"
#include "Scene/SpriteAnimation.h"
#include "Scripting/Calls/ScriptCallSupport.h"

namespace Zelvane::ScriptCalls {

namespace {

	// The animation comes from the caller, but the sprite is looked up here, since an entity may
	// have one without the other. Without a sprite the animation keeps its new values and nothing
	// is shown. The lookup adds and removes no component, so the caller's reference stays good.
	void Reapply(uint64_t entityID, const SpriteAnimationComponent& animation)
	{
		if (SpriteComponent* sprite = GetScriptComponent<SpriteComponent>(entityID))
			ApplySpriteAnimationFrame(animation, *sprite);
	}

	// V is deduced from both the field and the value, so the two types must match exactly: an
	// int32_t field takes an int32_t, not a float.
	template<typename V>
	void WriteAndReapply(uint64_t entityID, V SpriteAnimationComponent::*field, V value)
	{
		if (SpriteAnimationComponent* animation = GetScriptComponent<SpriteAnimationComponent>(entityID))
		{
			// The store has to come before Reapply, which works from the animation's fields; the
			// other way round the sprite would keep showing the frame of the old value.
			animation->*field = value;
			Reapply(entityID, *animation);
		}
	}

}

// SpriteComponent

uint64_t SpriteComponent_GetTexture(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &SpriteComponent::TextureHandle); }

// A handle that names no image or render texture leaves the sprite untextured.
void SpriteComponent_SetTexture(uint64_t entityID, uint64_t handle)
{
	ZV_PROFILE_FUNC();
	SpriteComponent* sprite = GetScriptComponent<SpriteComponent>(entityID);
	// Leaving here also avoids resolving a texture that no sprite would use.
	if (!sprite)
		return;
	// The handle is kept even when it resolves to nothing, so GetTexture returns what the script
	// set. Handle and reference must change together, which is why this is not a single
	// WriteScriptField.
	sprite->TextureHandle = handle;
	sprite->TextureRef = RenderTextureAsset::ResolveTexture(handle);
}

void SpriteComponent_GetUVRect(uint64_t entityID, glm::vec4* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &SpriteComponent::UVRect); }
void SpriteComponent_SetUVRect(uint64_t entityID, const glm::vec4* rect) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &SpriteComponent::UVRect, ReadScriptVector(rect)); }
int32_t SpriteComponent_GetSortingOrder(uint64_t entityID) { return ReadScriptField(entityID, &SpriteComponent::SortingOrder); }
void SpriteComponent_SetSortingOrder(uint64_t entityID, int32_t order) { WriteScriptField(entityID, &SpriteComponent::SortingOrder, order); }
void SpriteComponent_GetColor(uint64_t entityID, glm::vec4* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &SpriteComponent::Color); }
// 0 without a sprite, which is not necessarily the default of a new component.
float SpriteComponent_GetTilingFactor(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &SpriteComponent::TilingFactor); }
void SpriteComponent_SetColor(uint64_t entityID, const glm::vec4* color) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &SpriteComponent::Color, ReadScriptVector(color)); }
void SpriteComponent_SetTilingFactor(uint64_t entityID, float factor) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &SpriteComponent::TilingFactor, factor); }

// SpriteAnimationComponent

int32_t SpriteAnimationComponent_GetColumns(uint64_t entityID) { return ReadScriptField(entityID, &SpriteAnimationComponent::Columns); }
// Each sheet setter reapplies on its own. A script that changes columns and then rows gets a frame
// worked out from the new columns and the old rows in between, and the right one after the second
// call.
void SpriteAnimationComponent_SetColumns(uint64_t entityID, int32_t columns) { WriteAndReapply(entityID, &SpriteAnimationComponent::Columns, columns); }
int32_t SpriteAnimationComponent_GetRows(uint64_t entityID) { return ReadScriptField(entityID, &SpriteAnimationComponent::Rows); }
void SpriteAnimationComponent_SetRows(uint64_t entityID, int32_t rows) { WriteAndReapply(entityID, &SpriteAnimationComponent::Rows, rows); }
int32_t SpriteAnimationComponent_GetFrameCount(uint64_t entityID) { return ReadScriptField(entityID, &SpriteAnimationComponent::FrameCount); }
// The count is stored as given, with no comparison to columns times rows here.
void SpriteAnimationComponent_SetFrameCount(uint64_t entityID, int32_t count) { WriteAndReapply(entityID, &SpriteAnimationComponent::FrameCount, count); }
float SpriteAnimationComponent_GetFPS(uint64_t entityID) { return ReadScriptField(entityID, &SpriteAnimationComponent::FPS); }
// Seen from the next scene update on.
void SpriteAnimationComponent_SetFPS(uint64_t entityID, float fps) { WriteScriptField(entityID, &SpriteAnimationComponent::FPS, fps); }
bool SpriteAnimationComponent_GetLoop(uint64_t entityID) { return ReadScriptField(entityID, &SpriteAnimationComponent::Loop); }
// A plain store without Reapply, so the sprite stays as it is when the flag changes.
void SpriteAnimationComponent_SetLoop(uint64_t entityID, bool loop) { WriteScriptField(entityID, &SpriteAnimationComponent::Loop, loop); }
bool SpriteAnimationComponent_GetPlaying(uint64_t entityID) { return ReadScriptField(entityID, &SpriteAnimationComponent::Playing); }
// Stopping freezes the time, so that playing again resumes where it stopped.
void SpriteAnimationComponent_SetPlaying(uint64_t entityID, bool playing) { WriteAndReapply(entityID, &SpriteAnimationComponent::Playing, playing); }
int32_t SpriteAnimationComponent_GetStartFrame(uint64_t entityID) { return ReadScriptField(entityID, &SpriteAnimationComponent::StartFrame); }
void SpriteAnimationComponent_SetStartFrame(uint64_t entityID, int32_t frame) { WriteAndReapply(entityID, &SpriteAnimationComponent::StartFrame, frame); }

void SpriteAnimationComponent_Restart(uint64_t entityID)
{
	// Works on a playing animation as well as a stopped one. Unlike SetPlaying(true), which goes
	// on from the current time, this goes back to the beginning.
	if (SpriteAnimationComponent* animation = GetScriptComponent<SpriteAnimationComponent>(entityID))
	{
		animation->Time = 0.0f;
		animation->Playing = true;
		// Last, so that the frame shown belongs to time 0 already in this call and not only after
		// the next scene update.
		Reapply(entityID, *animation);
	}
}

// Read only for scripts, apart from Restart, which puts it back to 0.
float SpriteAnimationComponent_GetTime(uint64_t entityID) { return ReadScriptField(entityID, &SpriteAnimationComponent::Time); }

ZELVANE_CHECK_SCRIPT_CALLS_SpriteComponent();
ZELVANE_CHECK_SCRIPT_CALLS_SpriteAnimationComponent();

}
