#include "Asset/AssetManager.h"
#include "Content/RenderTextureAsset.h"
#include "Scene/Components/UIComponents.h"
#include "Scene/Serialization/ComponentRecord.h"

namespace Zelvane {

using namespace Yaml;

namespace {

	const auto s_CanvasFields = std::make_tuple(
		Def("Enabled", &CanvasComponent::Enabled, true),
		Def("RenderMode", &CanvasComponent::RenderMode, 0),
		Def("SortOrder", &CanvasComponent::SortOrder, 0),
		Def("ScaleMode", &CanvasComponent::ScaleMode, 1),
		Def("ReferenceResolution", &CanvasComponent::ReferenceResolution, glm::vec2(1920.0f, 1080.0f)),
		Def("MatchWidthOrHeight", &CanvasComponent::MatchWidthOrHeight, 0.5f),
		Def("ScaleFactor", &CanvasComponent::ScaleFactor, 1.0f),
		Def("PlaneDistance", &CanvasComponent::PlaneDistance, 100.0f));

	const auto s_RectTransformFields = std::make_tuple(
		Def("AnchorMin", &RectTransformComponent::AnchorMin, glm::vec2(0.5f)),
		Def("AnchorMax", &RectTransformComponent::AnchorMax, glm::vec2(0.5f)),
		Def("Pivot", &RectTransformComponent::Pivot, glm::vec2(0.5f)),
		Def("AnchoredPosition", &RectTransformComponent::AnchoredPosition, glm::vec2(0.0f)),
		Def("SizeDelta", &RectTransformComponent::SizeDelta, glm::vec2(100.0f)),
		Def("Rotation", &RectTransformComponent::Rotation, 0.0f),
		Def("Visible", &RectTransformComponent::Visible, true));

	const auto s_ImageFields = std::make_tuple(
		Keep("RaycastTarget", &UIImageComponent::RaycastTarget),
		Def("Color", &UIImageComponent::Color, glm::vec4(1.0f)),
		Def("Texture", &UIImageComponent::Texture, 0),
		Def("Type", &UIImageComponent::Type, 0),
		Def("Border", &UIImageComponent::Border, glm::vec4(0.0f)),
		Def("FillAmount", &UIImageComponent::FillAmount, 1.0f),
		Def("FillMethod", &UIImageComponent::FillMethod, 0),
		Def("FillOrigin", &UIImageComponent::FillOrigin, 0),
		Def("FillClockwise", &UIImageComponent::FillClockwise, true),
		Def("Enabled", &UIImageComponent::Enabled, true));

	void ReadImage(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& image = entity.AddComponent<UIImageComponent>();
		ReadFields(block, image, s_ImageFields);
		if (image.Texture != 0)
			image.TextureRef = RenderTextureAsset::ResolveTexture(image.Texture);
	}

	// The fallbacks of Scaling, Anchor and MaxWidth are the file format's, not a new
	// component's (36, 4 and 1000).
	const auto s_TextFields = std::make_tuple(
		Def("Enabled", &UITextComponent::Enabled, true),
		Keep("RaycastTarget", &UITextComponent::RaycastTarget),
		Def("Font", &UITextComponent::Font, 0),
		Def("Text", &UITextComponent::Text, std::string("New Text")),
		Def("Color", &UITextComponent::Color, glm::vec4(1.0f)),
		Def("Scaling", &UITextComponent::Scaling, 1.0f),
		Def("Anchor", &UITextComponent::Anchor, 0),
		Def("MaxWidth", &UITextComponent::MaxWidth, 0.0f),
		Def("Kerning", &UITextComponent::Kerning, 0.0f),
		Def("ExtraLineSpacing", &UITextComponent::ExtraLineSpacing, 0.0f),
		Def("RichText", &UITextComponent::RichText, true),
		Def("BestFit", &UITextComponent::BestFit, false),
		Def("MinSize", &UITextComponent::MinSize, 10.0f),
		Def("MaxSize", &UITextComponent::MaxSize, 40.0f),
		Def("TruncateToRect", &UITextComponent::TruncateToRect, false));

	void ReadUIText(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& text = entity.AddComponent<UITextComponent>();
		ReadFields(block, text, s_TextFields);
		if (text.Font != 0)
			text.FontRef = AssetManager::GetAsset<Font>(text.Font);
	}

	const auto s_InteractableFields = std::make_tuple(
		Def("Enabled", &UIInteractableComponent::Enabled, true),
		Def("Interactable", &UIInteractableComponent::Interactable, true),
		Def("NormalColor", &UIInteractableComponent::NormalColor, glm::vec4(1.0f)),
		Def("HighlightedColor", &UIInteractableComponent::HighlightedColor, glm::vec4(0.96f, 0.96f, 0.96f, 1.0f)),
		Def("PressedColor", &UIInteractableComponent::PressedColor, glm::vec4(0.78f, 0.78f, 0.78f, 1.0f)),
		Def("DisabledColor", &UIInteractableComponent::DisabledColor, glm::vec4(0.78f, 0.78f, 0.78f, 0.5f)));

	// Listener argument kinds by name, index = UIButtonArgType.
	const char* const s_ArgNames[] = { "", "Int", "Float", "String", "Bool", "Entity" };

	void WriteButton(YAML::Emitter& out, const Entity& entity)
	{
		const auto& button = entity.GetComponent<UIButtonComponent>();
		out << YAML::BeginMap;
		out << YAML::Key << "Enabled" << YAML::Value << button.Enabled;
		out << YAML::Key << "OnClick" << YAML::Value << YAML::BeginSeq;
		for (const UIButtonListener& listener : button.OnClick)
		{
			out << YAML::BeginMap;
			out << YAML::Key << "Target" << YAML::Value << uint64_t(listener.Target);
			out << YAML::Key << "Method" << YAML::Value << listener.Method;
			if (listener.ArgType >= 1 && listener.ArgType <= 5)
			{
				out << YAML::Key << "Arg" << YAML::Value << s_ArgNames[listener.ArgType] << YAML::Key << "Value" << YAML::Value;
				switch (listener.ArgType)
				{
				case 1: out << listener.IntValue; break;
				case 2: out << listener.FloatValue; break;
				case 3: out << listener.StringValue; break;
				case 4: out << listener.BoolValue; break;
				default: out << uint64_t(listener.EntityValue); break;
				}
			}
			out << YAML::EndMap;
		}
		out << YAML::EndSeq << YAML::EndMap;
	}

	UIButtonListener ReadListener(const YAML::Node& map)
	{
		UIButtonListener listener;
		listener.Target = ReadOr<UUID>(map["Target"], 0);
		listener.Method = ReadText(map["Method"]);
		const std::string arg = ReadText(map["Arg"]);
		const YAML::Node value = map["Value"];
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
		listener.ArgType = int32_t(std::find(std::begin(s_ArgNames), std::end(s_ArgNames), arg) - std::begin(s_ArgNames));
		return listener;
	}

	void ReadButton(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& button = entity.AddComponent<UIButtonComponent>();
		button.Enabled = ReadOr(block["Enabled"], true);
		if (const YAML::Node onClick = block["OnClick"])
		{
			for (const YAML::Node& item : onClick)
				button.OnClick.push_back(ReadListener(item));
		}
		else if (const YAML::Node method = block["OnClickMethod"])
		{
			// The older form: one method on the button's own entity.
			UIButtonListener listener;
			listener.Method = ReadText(method, "OnClick");
			button.OnClick.push_back(listener);
		}
	}

	const auto s_ToggleFields = std::make_tuple(
		Def("Enabled", &UIToggleComponent::Enabled, true),
		Def("IsOn", &UIToggleComponent::IsOn, true),
		Def("Checkmark", &UIToggleComponent::Checkmark, 0),
		Def("OnValueChangedMethod", &UIToggleComponent::OnValueChangedMethod, std::string("OnToggle")));

	const auto s_SliderFields = std::make_tuple(
		Def("Enabled", &UISliderComponent::Enabled, true),
		Def("Value", &UISliderComponent::Value, 0.5f),
		Def("MinValue", &UISliderComponent::MinValue, 0.0f),
		Def("MaxValue", &UISliderComponent::MaxValue, 1.0f),
		Def("Vertical", &UISliderComponent::Vertical, false),
		Def("FillRect", &UISliderComponent::FillRect, 0),
		Def("HandleRect", &UISliderComponent::HandleRect, 0),
		Def("OnValueChangedMethod", &UISliderComponent::OnValueChangedMethod, std::string("OnSliderChanged")));

	const auto s_ScrollbarFields = std::make_tuple(
		Def("Enabled", &UIScrollbarComponent::Enabled, true),
		Def("Value", &UIScrollbarComponent::Value, 0.0f),
		Def("Size", &UIScrollbarComponent::Size, 0.2f),
		Def("Vertical", &UIScrollbarComponent::Vertical, false),
		Def("HandleRect", &UIScrollbarComponent::HandleRect, 0),
		Def("OnValueChangedMethod", &UIScrollbarComponent::OnValueChangedMethod, std::string("OnScrollbarChanged")));

	const auto s_DropdownFields = std::make_tuple(
		Def("Enabled", &UIDropdownComponent::Enabled, true),
		Def("Value", &UIDropdownComponent::Value, 0),
		Def("Label", &UIDropdownComponent::Label, 0),
		Def("OptionsRoot", &UIDropdownComponent::OptionsRoot, 0),
		Def("OnValueChangedMethod", &UIDropdownComponent::OnValueChangedMethod, std::string("OnDropdownChanged")));

	void WriteDropdown(YAML::Emitter& out, const Entity& entity)
	{
		const auto& dropdown = entity.GetComponent<UIDropdownComponent>();
		out << YAML::BeginMap;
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
		if (const YAML::Node options = block["Options"])
			for (const YAML::Node& option : options)
				dropdown.Options.push_back(ReadText(option));
	}

	// SpacingY falls back to the Spacing just read, so it is read after the table.
	const auto s_LayoutGroupFields = std::make_tuple(
		Def("Enabled", &UILayoutGroupComponent::Enabled, true),
		Def("Type", &UILayoutGroupComponent::Type, 1),
		Def("PaddingLeft", &UILayoutGroupComponent::PaddingLeft, 0.0f),
		Def("PaddingRight", &UILayoutGroupComponent::PaddingRight, 0.0f),
		Def("PaddingTop", &UILayoutGroupComponent::PaddingTop, 0.0f),
		Def("PaddingBottom", &UILayoutGroupComponent::PaddingBottom, 0.0f),
		Def("Spacing", &UILayoutGroupComponent::Spacing, 0.0f),
		Def("ChildAlignment", &UILayoutGroupComponent::ChildAlignment, 0),
		Def("ControlChildWidth", &UILayoutGroupComponent::ControlChildWidth, true),
		Def("ControlChildHeight", &UILayoutGroupComponent::ControlChildHeight, true),
		Def("ChildForceExpandWidth", &UILayoutGroupComponent::ChildForceExpandWidth, false),
		Def("ChildForceExpandHeight", &UILayoutGroupComponent::ChildForceExpandHeight, false),
		Def("CellSize", &UILayoutGroupComponent::CellSize, glm::vec2(100.0f)),
		WriteOnly("SpacingY", &UILayoutGroupComponent::SpacingY),
		Def("GridColumns", &UILayoutGroupComponent::GridColumns, 0));

	void ReadLayoutGroup(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& group = entity.AddComponent<UILayoutGroupComponent>();
		ReadFields(block, group, s_LayoutGroupFields);
		group.SpacingY = ReadOr(block["SpacingY"], group.Spacing);
	}

	const auto s_LayoutElementFields = std::make_tuple(
		Def("Enabled", &UILayoutElementComponent::Enabled, true),
		Def("IgnoreLayout", &UILayoutElementComponent::IgnoreLayout, false),
		Def("MinWidth", &UILayoutElementComponent::MinWidth, -1.0f),
		Def("MinHeight", &UILayoutElementComponent::MinHeight, -1.0f),
		Def("PreferredWidth", &UILayoutElementComponent::PreferredWidth, -1.0f),
		Def("PreferredHeight", &UILayoutElementComponent::PreferredHeight, -1.0f),
		Def("FlexibleWidth", &UILayoutElementComponent::FlexibleWidth, -1.0f),
		Def("FlexibleHeight", &UILayoutElementComponent::FlexibleHeight, -1.0f));

	const auto s_ContentSizeFitterFields = std::make_tuple(
		Def("Enabled", &UIContentSizeFitterComponent::Enabled, true),
		Def("HorizontalFit", &UIContentSizeFitterComponent::HorizontalFit, 0),
		Def("VerticalFit", &UIContentSizeFitterComponent::VerticalFit, 0));

	const auto s_RectMaskFields = std::make_tuple(
		Def("Enabled", &UIRectMask2DComponent::Enabled, true),
		Def("Padding", &UIRectMask2DComponent::Padding, glm::vec4(0.0f)));

	const auto s_ScrollRectFields = std::make_tuple(
		Def("Enabled", &UIScrollRectComponent::Enabled, true),
		Def("Content", &UIScrollRectComponent::Content, 0),
		Def("Horizontal", &UIScrollRectComponent::Horizontal, false),
		Def("Vertical", &UIScrollRectComponent::Vertical, true),
		Def("ScrollSensitivity", &UIScrollRectComponent::ScrollSensitivity, 20.0f),
		Def("HorizontalScrollbar", &UIScrollRectComponent::HorizontalScrollbar, 0),
		Def("VerticalScrollbar", &UIScrollRectComponent::VerticalScrollbar, 0));

	// A block without "Placeholder" gives an empty one, not a new field's "Enter text...".
	const auto s_InputFieldFields = std::make_tuple(
		Def("Enabled", &UIInputFieldComponent::Enabled, true),
		Def("Text", &UIInputFieldComponent::Text, std::string()),
		Def("Placeholder", &UIInputFieldComponent::Placeholder, std::string()),
		Def("CharacterLimit", &UIInputFieldComponent::CharacterLimit, 0),
		Def("IsPassword", &UIInputFieldComponent::IsPassword, false),
		Def("OnValueChangedMethod", &UIInputFieldComponent::OnValueChangedMethod, std::string("OnInputChanged")),
		Def("OnSubmitMethod", &UIInputFieldComponent::OnSubmitMethod, std::string("OnInputSubmit")));

}

void AddUIRecords(std::vector<ComponentRecord>& records)
{
	records.push_back(TableRecord<CanvasComponent, s_CanvasFields>("CanvasComponent"));
	records.push_back(TableRecord<RectTransformComponent, s_RectTransformFields>("RectTransformComponent"));
	records.push_back({ "UIImageComponent", &HasComponentOf<UIImageComponent>, &WriteTableBlock<UIImageComponent, s_ImageFields>, &ReadImage });
	records.push_back({ "UITextComponent", &HasComponentOf<UITextComponent>, &WriteTableBlock<UITextComponent, s_TextFields>, &ReadUIText });
	records.push_back(TableRecord<UIInteractableComponent, s_InteractableFields>("UIInteractableComponent"));
	records.push_back({ "UIButtonComponent", &HasComponentOf<UIButtonComponent>, &WriteButton, &ReadButton });
	records.push_back(TableRecord<UIToggleComponent, s_ToggleFields>("UIToggleComponent"));
	records.push_back(TableRecord<UISliderComponent, s_SliderFields>("UISliderComponent"));
	records.push_back(TableRecord<UIScrollbarComponent, s_ScrollbarFields>("UIScrollbarComponent"));
	records.push_back({ "UIDropdownComponent", &HasComponentOf<UIDropdownComponent>, &WriteDropdown, &ReadDropdown });
	records.push_back({ "UILayoutGroupComponent", &HasComponentOf<UILayoutGroupComponent>, &WriteTableBlock<UILayoutGroupComponent, s_LayoutGroupFields>, &ReadLayoutGroup });
	records.push_back(TableRecord<UILayoutElementComponent, s_LayoutElementFields>("UILayoutElementComponent"));
	records.push_back(TableRecord<UIContentSizeFitterComponent, s_ContentSizeFitterFields>("UIContentSizeFitterComponent"));
	records.push_back(TableRecord<UIRectMask2DComponent, s_RectMaskFields>("UIRectMask2DComponent"));
	records.push_back(TableRecord<UIScrollRectComponent, s_ScrollRectFields>("UIScrollRectComponent"));
	records.push_back(TableRecord<UIInputFieldComponent, s_InputFieldFields>("UIInputFieldComponent"));
}

}
