/*
 * Holds the preferences as one process-wide object whose public fields are read and written
 * directly. Init has to run before Load or Save, because it sets the path they use. A changed
 * field lives only in memory until Save writes the whole set. Adding a preference takes two edits:
 * the field with its default here, and a row in the source file's key table that ties it to its
 * YAML name.
 */
#pragma once

#include <cstdint>
#include <string>

namespace Zelvane {

// User-interface preferences in "Config/ApplicationSettings.yaml": written with the defaults
// when the file is missing, read (and left untouched) when it is present.
class ApplicationSettings
{
public:
	// Makes the settings path absolute under the current folder, creates "Config", then loads.
	static void Init();
	// Replaces all the values in memory when the file can be read, so changes that were not saved
	// are lost.
	static void Load();
	static void Save();
	// The same object on every call, created on the first one; access is not locked.
	static ApplicationSettings& Get();

	// The initializers below serve twice: they fill a newly written file, and they stand in for
	// keys that are missing from an existing one or cannot be converted.
	bool ShowHiddenFields = false;
	// Loading checks only that the text converts to the field's type, not that the number is a
	// usable port.
	int32_t DebuggerListenPort = 2550;
	bool ShowAssetTypes = true;
	int32_t ThumbnailSize = 128;
	bool AdvancedMode = false;
	std::string MSBuildPath;
	int32_t VSVersion = 0;
	uint32_t ConsoleInfoColor = 0xFF00C812;
	uint32_t ConsoleWarningColor = 0xFF00E7EB;
	uint32_t ConsoleErrorColor = 0xFF0C0CEA;
	uint32_t ColorPropertyField = 0xFF0F0F0F;
	uint32_t ContentBrowserSelection = 0xFFF2B927;
	// Same as the selection color above except for the top byte, 0x80 instead of 0xFF.
	uint32_t ContentBrowserSelectionMuted = 0x80F2B927;
	uint32_t ContentBrowserGroupHeader = 0xFF2F2F2F;
	uint32_t ContentBrowserMuted = 0xFF4D4D4D;
	uint32_t ColorTextDarker = 0xFF808080;
	uint32_t ColorAccent = 0xFF249EEC;
	uint32_t ColorText = 0xFFC0C0C0;
	uint32_t ColorTextDisabled = 0xFF323232;
	uint32_t ColorWindowBackground = 0xFF242424;
	uint32_t ColorChildWindowBackground = 0xFF242424;
	uint32_t ColorPopupBackground = 0xFF242424;
	uint32_t ColorBorder = 0xFF484848;
	uint32_t ColorBorderShadow = 0xFF323232;
	uint32_t ColorFrameBackground = 0xFF242424;
	uint32_t ColorFrameBackgroundHovered = 0xFF484848;
	uint32_t ColorFrameBackgroundActive = 0xFF646464;
	uint32_t ColorTitleBackground = 0xFF151515;
	uint32_t ColorTitleBackgroundActive = 0xFF232323;
	uint32_t ColorTitleBackgroundCollapsed = 0xFF151515;
	uint32_t ColorMenuBarBackground = 0xFF151515;
	uint32_t ColorScrollbarBackground = 0xFF242424;
	uint32_t ColorScrollbarGrab = 0xFF646464;
	uint32_t ColorScrollbarGrabHovered = 0xFF787878;
	uint32_t ColorScrollbarGrabActive = 0xFF828282;
	uint32_t ColorCheckmark = 0xFF0F0F0F;
	uint32_t ColorSliderGrab = 0xFF646464;
	uint32_t ColorSliderGrabActive = 0xFF787878;
	uint32_t ColorButton = 0xFF646464;
	uint32_t ColorButtonHovered = 0xFF787878;
	uint32_t ColorButtonActive = 0xFF828282;
	uint32_t ColorHeader = 0xFF2F2F2F;
	uint32_t ColorHeaderHovered = 0xFF3C3C3C;
	uint32_t ColorHeaderActive = 0xFF4B4B4B;
	uint32_t ColorSeparator = 0xFF323232;
	uint32_t ColorSeparatorHovered = 0xFF323232;
	uint32_t ColorSeparatorActive = 0xFF323232;
	uint32_t ColorResizeGrip = 0xFF969696;
	uint32_t ColorResizeGripHovered = 0xFFAAAAAA;
	uint32_t ColorResizeGripActive = 0xFFC8C8C8;
	uint32_t ColorTab = 0xFF646464;
	uint32_t ColorTabHovered = 0xFF787878;
	uint32_t ColorTabActive = 0xFF828282;
	uint32_t ColorTabUnfocused = 0xFF505050;
	uint32_t ColorTabUnfocusedActive = 0x645A5A5A;
	uint32_t ColorDockingPreview = 0xFFAE8960;
	uint32_t ColorDockingEmptyBackground = 0xFF000000;
	uint32_t ColorPlotLines = 0xFF808080;
	uint32_t ColorPlotLinesHovered = 0xFF808080;
	uint32_t ColorPlotLinesHistogram = 0xFF808080;
	uint32_t ColorPlotLinesHistogramHovered = 0xFF808080;
	uint32_t ColorTableHeadersBackground = 0xFF505050;
	uint32_t ColorTableBorderStrong = 0xFF963232;
	uint32_t ColorTableBorderLight = 0xFFC83232;
	uint32_t ColorTableRowBackground = 0xFF505050;
	uint32_t ColorTableRowBackgroundAlt = 0xFF787878;
	uint32_t ColorTextSelectedBackground = 0xFFAE8960;
	uint32_t ColorDragDropTarget = 0xFF1496C8;
	uint32_t ColorNavHighlight = 0xFF0A78B4;
	uint32_t ColorNavWindowingHighlight = 0xFF0A78B4;
	uint32_t ColorNavWindowingDimBackground = 0xFF0A3C5A;
	uint32_t ColorModalWindowDimBackground = 0xFF0A3C5A;
};

}
