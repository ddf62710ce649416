/*
 * Keeps the current language and fills UI texts from string tables. The language is one string
 * shared by all scenes. UpdateLocalizedText looks up each enabled entity's key in it.
 */
#include "Asset/AssetManager.h"
#include "Content/StringTable.h"
#include "Core/Profiling.h"
#include "Scene/Components.h"
#include "Scene/Scene.h"
#include "Scene/UI/Localization.h"

namespace Zelvane {

namespace {
	std::string& CurrentLanguage()
	{
		static std::string language = "English";
		return language;
	}
}

const std::string& GetCurrentLanguage() { return CurrentLanguage(); }
void SetCurrentLanguage(std::string language) { CurrentLanguage() = std::move(language); }

void Scene::UpdateLocalizedText()
{
	ZV_PROFILE_FUNC();
	const std::string& language = GetCurrentLanguage();
	for (EntityId entity : Registry.ViewOf<LocalizedTextComponent, UITextComponent>())
	{
		const auto& localized = Registry.Get<LocalizedTextComponent>(entity);
		if (!localized.Enabled || localized.Table == 0 || localized.Key.empty())
			continue;
		// Kind-checked: a handle of another asset kind names no table.
		const Ref<StringTable> table = AssetManager::GetAsset<StringTable>(localized.Table);
		if (!table)
			continue;
		// Runs on every update, so a Text set elsewhere on such an entity is overwritten, and a
		// language change needs no notification.
		Registry.Get<UITextComponent>(entity).Text = table->Lookup(localized.Key, language);
	}
}

}
