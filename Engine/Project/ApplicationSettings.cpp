/*
 * Keeps the application settings in step with a YAML file. One table ties each YAML key to a
 * member pointer, and both reading and writing walk that table, so the two directions cannot drift
 * apart. Init fixes the file's path and calls Load, which either reads the file into the shared
 * object or, when there is none, calls Save to write the current values. Init has to come first,
 * since Load and Save use the path it stores.
 */
#include "Project/ApplicationSettings.h"

#include "Core/Log.h"
#include "OS/FileSystem.h"

#include <yaml-cpp/yaml.h>

#include <array>
#include <filesystem>
#include <variant>

namespace Zelvane {

namespace {

	using Field = std::variant<bool ApplicationSettings::*, int32_t ApplicationSettings::*,
		uint32_t ApplicationSettings::*, std::string ApplicationSettings::*>;

	// One row of the table: the name used in the file and the field it stands for, whose type is
	// carried by the variant. A new setting needs a row and a larger array size. Too many rows do
	// not compile, while too few leave trailing entries with a null key.
	struct SettingKey
	{
		const char* Key;
		Field Member;
	};

	// The file's order, which is not the order of the fields.
	const std::array<SettingKey, 72> s_Keys = { {
	{ "AdvancedMode", &ApplicationSettings::AdvancedMode },
	{ "MSBuildPath", &ApplicationSettings::MSBuildPath },
	{ "VSVersion", &ApplicationSettings::VSVersion },
	{ "ConsoleInfoColor", &ApplicationSettings::ConsoleInfoColor },
	{ "ConsoleWarningColor", &ApplicationSettings::ConsoleWarningColor },
	{ "ConsoleErrorColor", &ApplicationSettings::ConsoleErrorColor },
	{ "ColorPropertyField", &ApplicationSettings::ColorPropertyField },
	{ "ContentBrowserSelection", &ApplicationSettings::ContentBrowserSelection },
	{ "ContentBrowserSelectionMuted", &ApplicationSettings::ContentBrowserSelectionMuted },
	{ "ContentBrowserGroupHeader", &ApplicationSettings::ContentBrowserGroupHeader },
	{ "ContentBrowserMuted", &ApplicationSettings::ContentBrowserMuted },
	{ "ColorTextDarker", &ApplicationSettings::ColorTextDarker },
	{ "ColorAccent", &ApplicationSettings::ColorAccent },
	{ "ColorText", &ApplicationSettings::ColorText },
	{ "ColorTextDisabled", &ApplicationSettings::ColorTextDisabled },
	{ "ColorWindowBackground", &ApplicationSettings::ColorWindowBackground },
	{ "ColorChildWindowBackground", &ApplicationSettings::ColorChildWindowBackground },
	{ "ColorPopupBackground", &ApplicationSettings::ColorPopupBackground },
	{ "ColorBorder", &ApplicationSettings::ColorBorder },
	{ "ColorBorderShadow", &ApplicationSettings::ColorBorderShadow },
	{ "ColorFrameBackground", &ApplicationSettings::ColorFrameBackground },
	{ "ColorFrameBackgroundHovered", &ApplicationSettings::ColorFrameBackgroundHovered },
	{ "ColorFrameBackgroundActive", &ApplicationSettings::ColorFrameBackgroundActive },
	{ "ColorTitleBackground", &ApplicationSettings::ColorTitleBackground },
	{ "ColorTitleBackgroundActive", &ApplicationSettings::ColorTitleBackgroundActive },
	{ "ColorTitleBackgroundCollapsed", &ApplicationSettings::ColorTitleBackgroundCollapsed },
	{ "ColorMenuBarBackground", &ApplicationSettings::ColorMenuBarBackground },
	{ "ColorScrollbarBackground", &ApplicationSettings::ColorScrollbarBackground },
	{ "ColorScrollbarGrab", &ApplicationSettings::ColorScrollbarGrab },
	{ "ColorScrollbarGrabHovered", &ApplicationSettings::ColorScrollbarGrabHovered },
	{ "ColorScrollbarGrabActive", &ApplicationSettings::ColorScrollbarGrabActive },
	{ "ColorCheckmark", &ApplicationSettings::ColorCheckmark },
	{ "ColorSliderGrab", &ApplicationSettings::ColorSliderGrab },
	{ "ColorSliderGrabActive", &ApplicationSettings::ColorSliderGrabActive },
	{ "ColorButton", &ApplicationSettings::ColorButton },
	{ "ColorButtonHovered", &ApplicationSettings::ColorButtonHovered },
	{ "ColorButtonActive", &ApplicationSettings::ColorButtonActive },
	{ "ColorHeader", &ApplicationSettings::ColorHeader },
	{ "ColorHeaderHovered", &ApplicationSettings::ColorHeaderHovered },
	{ "ColorHeaderActive", &ApplicationSettings::ColorHeaderActive },
	{ "ColorSeparator", &ApplicationSettings::ColorSeparator },
	{ "ColorSeparatorHovered", &ApplicationSettings::ColorSeparatorHovered },
	{ "ColorSeparatorActive", &ApplicationSettings::ColorSeparatorActive },
	{ "ColorResizeGrip", &ApplicationSettings::ColorResizeGrip },
	{ "ColorResizeGripHovered", &ApplicationSettings::ColorResizeGripHovered },
	{ "ColorResizeGripActive", &ApplicationSettings::ColorResizeGripActive },
	{ "ColorTab", &ApplicationSettings::ColorTab },
	{ "ColorTabHovered", &ApplicationSettings::ColorTabHovered },
	{ "ColorTabActive", &ApplicationSettings::ColorTabActive },
	{ "ColorTabUnfocused", &ApplicationSettings::ColorTabUnfocused },
	{ "ColorTabUnfocusedActive", &ApplicationSettings::ColorTabUnfocusedActive },
	{ "ColorDockingPreview", &ApplicationSettings::ColorDockingPreview },
	{ "ColorDockingEmptyBackground", &ApplicationSettings::ColorDockingEmptyBackground },
	{ "ColorPlotLines", &ApplicationSettings::ColorPlotLines },
	{ "ColorPlotLinesHovered", &ApplicationSettings::ColorPlotLinesHovered },
	{ "ColorPlotLinesHistogram", &ApplicationSettings::ColorPlotLinesHistogram },
	{ "ColorPlotLinesHistogramHovered", &ApplicationSettings::ColorPlotLinesHistogramHovered },
	{ "ColorTableHeadersBackground", &ApplicationSettings::ColorTableHeadersBackground },
	{ "ColorTableBorderStrong", &ApplicationSettings::ColorTableBorderStrong },
	{ "ColorTableBorderLight", &ApplicationSettings::ColorTableBorderLight },
	{ "ColorTableRowBackground", &ApplicationSettings::ColorTableRowBackground },
	{ "ColorTableRowBackgroundAlt", &ApplicationSettings::ColorTableRowBackgroundAlt },
	{ "ColorTextSelectedBackground", &ApplicationSettings::ColorTextSelectedBackground },
	{ "ColorDragDropTarget", &ApplicationSettings::ColorDragDropTarget },
	{ "ColorNavHighlight", &ApplicationSettings::ColorNavHighlight },
	{ "ColorNavWindowingHighlight", &ApplicationSettings::ColorNavWindowingHighlight },
	{ "ColorNavWindowingDimBackground", &ApplicationSettings::ColorNavWindowingDimBackground },
	{ "ColorModalWindowDimBackground", &ApplicationSettings::ColorModalWindowDimBackground },
	{ "ShowHiddenFields", &ApplicationSettings::ShowHiddenFields },
	{ "DebuggerListenPort", &ApplicationSettings::DebuggerListenPort },
	{ "ShowAssetTypes", &ApplicationSettings::ShowAssetTypes },
	{ "ThumbnailSize", &ApplicationSettings::ThumbnailSize },
	} };

	// Empty until Init succeeds.
	std::filesystem::path s_SettingsPath;

	// Assigns every field in the table, whether or not the file mentions it. A file holding only
	// ThumbnailSize: 64 gives 64 for that field and resets the other 71 to their defaults.
	void ReadKeys(const YAML::Node& map, ApplicationSettings& settings)
	{
		// Missing or unconvertible keys take the default, not whatever the object held before.
		static const ApplicationSettings defaults;
		for (const SettingKey& key : s_Keys)
		{
			// The node is const, so looking up a missing key does not add it; it gives an invalid
			// node, for which the as call below returns its fallback.
			const YAML::Node value = map[key.Key];
			// The lambda is compiled once for each pointer type in the variant, so T is the
			// field's own type and the conversion from YAML follows from it.
			std::visit([&](auto member) {
				using T = std::remove_reference_t<decltype(settings.*member)>;
				settings.*member = value.as<T>(defaults.*member);
			}, key.Member);
		}
	}

}

// Created on first use and deliberately never deleted, so the reference stays valid even while
// other static objects are being destroyed at exit.
ApplicationSettings& ApplicationSettings::Get()
{
	static ApplicationSettings* settings = new ApplicationSettings();
	return *settings;
}

void ApplicationSettings::Init()
{
	std::error_code error;
	// Made absolute once, so that a later change of the current folder does not move the settings
	// file.
	const std::filesystem::path folder = std::filesystem::absolute("Config", error);
	if (error)
	{
		ZV_CORE_ERROR("Failed to locate the application settings folder 'Config': {0}", error.message());
		// The path stays empty and nothing is loaded, so the program runs on the defaults.
		return;
	}
	std::filesystem::create_directories(folder, error);
	s_SettingsPath = folder / "ApplicationSettings.yaml";
	Load();
}

void ApplicationSettings::Load()
{
	std::error_code error;
	// On a first run this writes out what the shared object holds, which is the defaults unless a
	// field was changed earlier. The values are already in memory, so nothing needs reading back.
	if (!std::filesystem::exists(s_SettingsPath, error))
	{
		Save();
		return;
	}

	try
	{
		// Throws when the file cannot be opened or is not valid YAML; the handler below logs that
		// and the program goes on with the values it had.
		const YAML::Node root = YAML::LoadFile(s_SettingsPath.string());
		const YAML::Node map = root["ApplicationSettings"];
		// A section that turns out to be a scalar or a list leaves the settings in memory
		// unchanged.
		if (map.IsMap())
			ReadKeys(map, Get());
	}
	catch (const std::exception& e)
	{
		ZV_CORE_ERROR("Failed to load the application settings file '{0}'\n     {1}", s_SettingsPath.string(), e.what());
	}
}

// Writes all the settings, including those still at their defaults, so keys in an older file that
// the table does not know are lost.
void ApplicationSettings::Save()
{
	const ApplicationSettings& settings = Get();
	YAML::Emitter out;
	out << YAML::BeginMap << YAML::Key << "ApplicationSettings" << YAML::Value << YAML::BeginMap;
	// Keys come out in table order, which keeps the file's layout stable from one save to the
	// next.
	for (const SettingKey& key : s_Keys)
	{
		out << YAML::Key << key.Key << YAML::Value;
		// Each value is written according to its type. Colors are plain unsigned integers, so
		// 0xFF242424 appears in decimal as 4280558628.
		std::visit([&](auto member) { out << settings.*member; }, key.Member);
	}
	out << YAML::EndMap << YAML::EndMap;

	// The text is complete before the file is touched, and it is handed over in a single call.
	FileSystem::WriteReplacing(s_SettingsPath, out.c_str());
}

}
