/*
 * Supplies the records through which scenes save and load their UI components, one record per
 * component type. A tuple near the top of each group pairs the YAML keys with component members,
 * and TableRecord turns such a table into a whole record. Components that also hold lists, asset
 * references or a fallback taken from another field get a reader of their own, and the button and
 * dropdown a writer too. Those readers add the component to the entity first and then fill it from
 * its block. AddUIRecords hands the finished records to the caller's list.
 */
#include "Asset/AssetManager.h"
#include "Content/RenderTextureAsset.h"
#include "Scene/Components/UIComponents.h"
#include "Scene/Serialization/ComponentRecord.h"

namespace Zelvane {

using namespace Yaml;

namespace {

	// The tables are passed to TableRecord and WriteTableBlock as template arguments, so they must
	// be objects with static storage and cannot become locals of AddUIRecords. The quoted key is
	// what stands in the file: a member can be renamed freely, but a renamed key no longer matches
	// the blocks already saved.
	const auto s_CanvasFields = std::make_tuple(
		Def("Enabled", &CanvasComponent::Enabled),
		Def("RenderMode", &CanvasComponent::RenderMode),
		Def("SortOrder", &CanvasComponent::SortOrder),
		Def("ScaleMode", &CanvasComponent::ScaleMode),
		Def("ReferenceResolution", &CanvasComponent::ReferenceResolution),
		Def("MatchWidthOrHeight", &CanvasComponent::MatchWidthOrHeight),
		Def("ScaleFactor", &CanvasComponent::ScaleFactor),
		Def("PlaneDistance", &CanvasComponent::PlaneDistance));

	// Holds the authored placement. RectPosition, RectSize and ScreenRect, which the UI pass reads
	// from the same component, are not in the table, so loading does not restore them.
	const auto s_RectTransformFields = std::make_tuple(
		Def("AnchorMin", &RectTransformComponent::AnchorMin),
		Def("AnchorMax", &RectTransformComponent::AnchorMax),
		Def("Pivot", &RectTransformComponent::Pivot),
		Def("AnchoredPosition", &RectTransformComponent::AnchoredPosition),
		Def("SizeDelta", &RectTransformComponent::SizeDelta),
		Def("Rotation", &RectTransformComponent::Rotation),
		Def("Visible", &RectTransformComponent::Visible));

	// TextureRef is left out because it is derived from Texture, and ReadImage rebuilds it.
	// StateTint is left out too: UpdateInteractableStates sets it again on images that have an
	// enabled interactable.
	const auto s_ImageFields = std::make_tuple(
		Keep("RaycastTarget", &UIImageComponent::RaycastTarget),
		Def("Color", &UIImageComponent::Color),
		Def("Texture", &UIImageComponent::Texture),
		Def("Type", &UIImageComponent::Type),
		Def("Border", &UIImageComponent::Border),
		Def("FillAmount", &UIImageComponent::FillAmount),
		Def("FillMethod", &UIImageComponent::FillMethod),
		Def("FillOrigin", &UIImageComponent::FillOrigin),
		Def("FillClockwise", &UIImageComponent::FillClockwise),
		Def("Enabled", &UIImageComponent::Enabled));

	// Reads the table and then turns the Texture handle into the reference. The order matters,
	// because the handle is known only once the fields are read.
	void ReadImage(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& image = entity.AddComponent<UIImageComponent>();
		ReadFields(block, image, s_ImageFields);
		// A handle of 0 means no texture, so nothing is looked up and TextureRef stays as the new
		// component has it.
		if (image.Texture != 0)
			image.TextureRef = RenderTextureAsset::ResolveTexture(image.Texture);
	}

	// The fallbacks of Scaling, Anchor and MaxWidth are the file format's, not a new
	// component's (36, 4 and 1000).
	const auto s_TextFields = std::make_tuple(
		Def("Enabled", &UITextComponent::Enabled),
		Keep("RaycastTarget", &UITextComponent::RaycastTarget),
		Def("Font", &UITextComponent::Font),
		Def("Text", &UITextComponent::Text),
		Def("Color", &UITextComponent::Color),
		Def("Scaling", &UITextComponent::Scaling, 1.0f),
		Def("Anchor", &UITextComponent::Anchor, 0),
		Def("MaxWidth", &UITextComponent::MaxWidth, 0.0f),
		Def("Kerning", &UITextComponent::Kerning),
		Def("ExtraLineSpacing", &UITextComponent::ExtraLineSpacing),
		Def("RichText", &UITextComponent::RichText),
		Def("BestFit", &UITextComponent::BestFit),
		Def("MinSize", &UITextComponent::MinSize),
		Def("MaxSize", &UITextComponent::MaxSize),
		Def("TruncateToRect", &UITextComponent::TruncateToRect));

	// Works like ReadImage, with the font as the asset: the table gives the handle, and the asset
	// manager gives the reference that belongs to it.
	void ReadUIText(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& text = entity.AddComponent<UITextComponent>();
		ReadFields(block, text, s_TextFields);
		// Font 0 names no asset, and FontRef then stays as the new component has it.
		if (text.Font != 0)
			text.FontRef = AssetManager::GetAsset<Font>(text.Font);
	}

	// The hover, press and State members are not saved, since UpdateInteractableStates works them
	// out from the pointer every frame while the component is enabled.
	const auto s_InteractableFields = std::make_tuple(
		Def("Enabled", &UIInteractableComponent::Enabled),
		Def("Interactable", &UIInteractableComponent::Interactable),
		Def("NormalColor", &UIInteractableComponent::NormalColor),
		Def("HighlightedColor", &UIInteractableComponent::HighlightedColor),
		Def("PressedColor", &UIInteractableComponent::PressedColor),
		Def("DisabledColor", &UIInteractableComponent::DisabledColor));

	// Listener argument kinds by name, index = UIButtonArgType.
	const char* const s_ArgNames[] = { "", "Int", "Float", "String", "Bool", "Entity" };

	// Written by hand because OnClick is a list of maps, which the tables here do not describe. A
	// listener with the Int argument 5 gets the keys Target, Method, Arg: Int and Value: 5, while
	// one without an argument gets just Target and Method. ReadListener must understand whatever
	// is written here.
	void WriteButton(YAML::Emitter& out, const Entity& entity)
	{
		const auto& button = entity.GetComponent<UIButtonComponent>();
		out << YAML::BeginMap;
		out << YAML::Key << "Enabled" << YAML::Value << button.Enabled;
		out << YAML::Key << "OnClick" << YAML::Value << YAML::BeginSeq;
		for (const UIButtonListener& listener : button.OnClick)
		{
			out << YAML::BeginMap;
			// The target is stored as the entity's 64-bit id. ClickButton takes 0 as the button's
			// own entity, so 0 has to be written like any other id.
			out << YAML::Key << "Target" << YAML::Value << uint64_t(listener.Target);
			out << YAML::Key << "Method" << YAML::Value << listener.Method;
			// Keeps the index inside s_ArgNames. Kind 0 and kinds outside the list write neither
			// Arg nor Value, which ReadListener takes as a listener without an argument.
			if (listener.ArgType >= 1 && listener.ArgType <= 5)
			{
				out << YAML::Key << "Arg" << YAML::Value << s_ArgNames[listener.ArgType] << YAML::Key << "Value" << YAML::Value;
				switch (listener.ArgType)
				{
				case 1: out << listener.IntValue; break;
				case 2: out << listener.FloatValue; break;
				case 3: out << listener.StringValue; break;
				case 4: out << listener.BoolValue; break;
				// The check above leaves just 5 for this case, the entity argument, stored as its
				// id.
				default: out << uint64_t(listener.EntityValue); break;
				}
			}
			out << YAML::EndMap;
		}
		out << YAML::EndSeq << YAML::EndMap;
	}

	// The reverse of the listener map in WriteButton. Only the value member of the named kind is
	// filled, and the others keep what a new listener has. A missing Target becomes 0.
	UIButtonListener ReadListener(const YAML::Node& map)
	{
		UIButtonListener listener;
		listener.Target = ReadOr<UUID>(map["Target"], 0);
		listener.Method = ReadText(map["Method"]);
		const std::string arg = ReadText(map["Arg"]);
		const YAML::Node value = map["Value"];
		// An unknown or missing kind leaves through the last branch before ArgType is set, so its
		// Value is ignored and the method is kept.
		if (arg == "Int")
			listener.IntValue = ReadOr(value, 0);
		else if (arg == "Float")
			listener.FloatValue = ReadOr(value, 0.0f);
		else if (arg == "String")
			listener.StringValue = ReadText(value);
		else if (arg == "Bool")
			listener.BoolValue = ReadOr(value, false);
		else if (arg == "Entity")
			listener.EntityValue = ReadOr<UUID>(value, 0);
		else
			return listener;
		// The position of the name is the kind, so "Float" gives 2. The branches above let only
		// listed names through, so the search cannot end past the array. A new kind needs a name
		// here, a branch above and a case in WriteButton and ClickButton.
		listener.ArgType = int32_t(std::find(std::begin(s_ArgNames), std::end(s_ArgNames), arg) - std::begin(s_ArgNames));
		return listener;
	}

	// Accepts two forms of the click list. WriteButton produces the OnClick form, so a button read
	// from the older one is saved in the newer form the next time.
	void ReadButton(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& button = entity.AddComponent<UIButtonComponent>();
		button.Enabled = ReadOr(block["Enabled"], true);
		// The key's presence decides, not its length: an empty OnClick list gives a button without
		// listeners, and OnClickMethod is then not looked at.
		if (const YAML::Node onClick = block["OnClick"])
		{
			for (const YAML::Node& item : onClick)
				button.OnClick.push_back(ReadListener(item));
		}
		else if (const YAML::Node method = block["OnClickMethod"])
		{
			// The older form: one method on the button's own entity.
			UIButtonListener listener;
			// The second argument is the method name used when the node yields no text.
			listener.Method = ReadText(method, "OnClick");
			button.OnClick.push_back(listener);
		}
	}

	// Checkmark holds an entity id, not a reference. FollowCheckmarks looks it up each frame, so
	// the marked entity may be loaded after the toggle.
	const auto s_ToggleFields = std::make_tuple(
		Def("Enabled", &UIToggleComponent::Enabled),
		Def("IsOn", &UIToggleComponent::IsOn),
		Def("Checkmark", &UIToggleComponent::Checkmark),
		Def("OnValueChangedMethod", &UIToggleComponent::OnValueChangedMethod));

	// Value is the fraction from 0 to 1 that dragging sets, and MinValue and MaxValue scale just
	// the number reported to scripts. With a range of 10 to 20, a Value of 0.25 is reported as
	// 12.5.
	const auto s_SliderFields = std::make_tuple(
		Def("Enabled", &UISliderComponent::Enabled),
		Def("Value", &UISliderComponent::Value),
		Def("MinValue", &UISliderComponent::MinValue),
		Def("MaxValue", &UISliderComponent::MaxValue),
		Def("Vertical", &UISliderComponent::Vertical),
		Def("FillRect", &UISliderComponent::FillRect),
		Def("HandleRect", &UISliderComponent::HandleRect),
		Def("OnValueChangedMethod", &UISliderComponent::OnValueChangedMethod));

	// LastValue is not in the table, so a loaded scrollbar starts with a new component's LastValue
	// and SyncScrollAxis does not compare against one from the file.
	const auto s_ScrollbarFields = std::make_tuple(
		Def("Enabled", &UIScrollbarComponent::Enabled),
		Def("Value", &UIScrollbarComponent::Value),
		Def("Size", &UIScrollbarComponent::Size),
		Def("Vertical", &UIScrollbarComponent::Vertical),
		Def("HandleRect", &UIScrollbarComponent::HandleRect),
		Def("OnValueChangedMethod", &UIScrollbarComponent::OnValueChangedMethod));

	// Options is a list and is handled by WriteDropdown and ReadDropdown. Expanded and
	// ItemEntities are not saved.
	const auto s_DropdownFields = std::make_tuple(
		Def("Enabled", &UIDropdownComponent::Enabled),
		Def("Value", &UIDropdownComponent::Value),
		Def("Label", &UIDropdownComponent::Label),
		Def("OptionsRoot", &UIDropdownComponent::OptionsRoot),
		Def("OnValueChangedMethod", &UIDropdownComponent::OnValueChangedMethod));

	void WriteDropdown(YAML::Emitter& out, const Entity& entity)
	{
		const auto& dropdown = entity.GetComponent<UIDropdownComponent>();
		out << YAML::BeginMap;
		// Puts its keys into the map opened just above, so Options can follow in the same map.
		WriteFields(out, dropdown, s_DropdownFields);
		out << YAML::Key << "Options" << YAML::Value << YAML::BeginSeq;
		for (const std::string& option : dropdown.Options)
			out << option;
		out << YAML::EndSeq << YAML::EndMap;
	}

	void ReadDropdown(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& dropdown = entity.AddComponent<UIDropdownComponent>();
		ReadFields(block, dropdown, s_DropdownFields);
		// Without the key the list stays as the new component has it. Entries keep the order of
		// the file.
		if (const YAML::Node options = block["Options"])
			for (const YAML::Node& option : options)
				dropdown.Options.push_back(ReadText(option));
	}

	// SpacingY falls back to the Spacing just read, so it is read after the table.
	const auto s_LayoutGroupFields = std::make_tuple(
		Def("Enabled", &UILayoutGroupComponent::Enabled),
		Def("Type", &UILayoutGroupComponent::Type),
		Def("PaddingLeft", &UILayoutGroupComponent::PaddingLeft),
		Def("PaddingRight", &UILayoutGroupComponent::PaddingRight),
		Def("PaddingTop", &UILayoutGroupComponent::PaddingTop),
		Def("PaddingBottom", &UILayoutGroupComponent::PaddingBottom),
		Def("Spacing", &UILayoutGroupComponent::Spacing),
		Def("ChildAlignment", &UILayoutGroupComponent::ChildAlignment),
		Def("ControlChildWidth", &UILayoutGroupComponent::ControlChildWidth),
		Def("ControlChildHeight", &UILayoutGroupComponent::ControlChildHeight),
		Def("ChildForceExpandWidth", &UILayoutGroupComponent::ChildForceExpandWidth),
		Def("ChildForceExpandHeight", &UILayoutGroupComponent::ChildForceExpandHeight),
		Def("CellSize", &UILayoutGroupComponent::CellSize),
		WriteOnly("SpacingY", &UILayoutGroupComponent::SpacingY),
		Def("GridColumns", &UILayoutGroupComponent::GridColumns));

	void ReadLayoutGroup(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& group = entity.AddComponent<UILayoutGroupComponent>();
		ReadFields(block, group, s_LayoutGroupFields);
		// With Spacing 8 and no SpacingY in the block, SpacingY becomes 8; with SpacingY 4 in the
		// block it is 4.
		group.SpacingY = ReadOr(block["SpacingY"], group.Spacing);
	}

	const auto s_LayoutElementFields = std::make_tuple(
		Def("Enabled", &UILayoutElementComponent::Enabled),
		Def("IgnoreLayout", &UILayoutElementComponent::IgnoreLayout),
		Def("MinWidth", &UILayoutElementComponent::MinWidth),
		Def("MinHeight", &UILayoutElementComponent::MinHeight),
		Def("PreferredWidth", &UILayoutElementComponent::PreferredWidth),
		Def("PreferredHeight", &UILayoutElementComponent::PreferredHeight),
		Def("FlexibleWidth", &UILayoutElementComponent::FlexibleWidth),
		Def("FlexibleHeight", &UILayoutElementComponent::FlexibleHeight));

	const auto s_ContentSizeFitterFields = std::make_tuple(
		Def("Enabled", &UIContentSizeFitterComponent::Enabled),
		Def("HorizontalFit", &UIContentSizeFitterComponent::HorizontalFit),
		Def("VerticalFit", &UIContentSizeFitterComponent::VerticalFit));

	const auto s_RectMaskFields = std::make_tuple(
		Def("Enabled", &UIRectMask2DComponent::Enabled),
		Def("Padding", &UIRectMask2DComponent::Padding));

	// Content and the two scrollbars are entity ids that the UI pass looks up when it needs them.
	// A scrollbar id of 0 means none, and SyncScrollViews skips a view where both are 0.
	const auto s_ScrollRectFields = std::make_tuple(
		Def("Enabled", &UIScrollRectComponent::Enabled),
		Def("Content", &UIScrollRectComponent::Content),
		Def("Horizontal", &UIScrollRectComponent::Horizontal),
		Def("Vertical", &UIScrollRectComponent::Vertical),
		Def("ScrollSensitivity", &UIScrollRectComponent::ScrollSensitivity),
		Def("HorizontalScrollbar", &UIScrollRectComponent::HorizontalScrollbar),
		Def("VerticalScrollbar", &UIScrollRectComponent::VerticalScrollbar));

	// A block without "Placeholder" gives an empty one, not a new field's "Enter text...".
	const auto s_InputFieldFields = std::make_tuple(
		Def("Enabled", &UIInputFieldComponent::Enabled),
		Def("Text", &UIInputFieldComponent::Text),
		Def("Placeholder", &UIInputFieldComponent::Placeholder, std::string()),
		Def("CharacterLimit", &UIInputFieldComponent::CharacterLimit),
		Def("IsPassword", &UIInputFieldComponent::IsPassword),
		Def("OnValueChangedMethod", &UIInputFieldComponent::OnValueChangedMethod),
		Def("OnSubmitMethod", &UIInputFieldComponent::OnSubmitMethod));

}

// Appends to the list and leaves the records already in it alone. The name in each record is part
// of the file format, just as the keys in the tables are.
void AddUIRecords(std::vector<ComponentRecord>& records)
{
	records.push_back(TableRecord<CanvasComponent, s_CanvasFields>("CanvasComponent"));
	records.push_back(TableRecord<RectTransformComponent, s_RectTransformFields>("RectTransformComponent"));
	// The four parts are the name, the test for the component, the writer and the reader. Writing
	// needs nothing beyond the table; only reading has the extra step of resolving the texture.
	records.push_back({ "UIImageComponent", &HasComponentOf<UIImageComponent>, &WriteTableBlock<UIImageComponent, s_ImageFields>, &ReadImage });
	records.push_back({ "UITextComponent", &HasComponentOf<UITextComponent>, &WriteTableBlock<UITextComponent, s_TextFields>, &ReadUIText });
	records.push_back(TableRecord<UIInteractableComponent, s_InteractableFields>("UIInteractableComponent"));
	records.push_back({ "UIButtonComponent", &HasComponentOf<UIButtonComponent>, &WriteButton, &ReadButton });
	records.push_back(TableRecord<UIToggleComponent, s_ToggleFields>("UIToggleComponent"));
	records.push_back(TableRecord<UISliderComponent, s_SliderFields>("UISliderComponent"));
	records.push_back(TableRecord<UIScrollbarComponent, s_ScrollbarFields>("UIScrollbarComponent"));
	records.push_back({ "UIDropdownComponent", &HasComponentOf<UIDropdownComponent>, &WriteDropdown, &ReadDropdown });
	// The table writes SpacingY like the other fields, and the reader of its own is needed just
	// for that field's fallback.
	records.push_back({ "UILayoutGroupComponent", &HasComponentOf<UILayoutGroupComponent>, &WriteTableBlock<UILayoutGroupComponent, s_LayoutGroupFields>, &ReadLayoutGroup });
	records.push_back(TableRecord<UILayoutElementComponent, s_LayoutElementFields>("UILayoutElementComponent"));
	records.push_back(TableRecord<UIContentSizeFitterComponent, s_ContentSizeFitterFields>("UIContentSizeFitterComponent"));
	records.push_back(TableRecord<UIRectMask2DComponent, s_RectMaskFields>("UIRectMask2DComponent"));
	records.push_back(TableRecord<UIScrollRectComponent, s_ScrollRectFields>("UIScrollRectComponent"));
	records.push_back(TableRecord<UIInputFieldComponent, s_InputFieldFields>("UIInputFieldComponent"));
}

}
