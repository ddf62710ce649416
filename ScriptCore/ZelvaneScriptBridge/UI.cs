using System;

namespace ZelvaneEngine;

// The root of a tree of UI elements.
public sealed unsafe class CanvasComponent : Component
{
	// 0 overlay, 1 in front of the camera, 2 in the world.
	public int RenderMode
	{
		get => InternalCalls.CanvasComponent_GetRenderMode_Native(Entity.ID);
		set => InternalCalls.CanvasComponent_SetRenderMode_Native(Entity.ID, value);
	}

	public int SortOrder
	{
		get => InternalCalls.CanvasComponent_GetSortOrder_Native(Entity.ID);
		set => InternalCalls.CanvasComponent_SetSortOrder_Native(Entity.ID, value);
	}

	// 0 keeps ScaleFactor; any other value scales with the view against ReferenceResolution.
	public int ScaleMode
	{
		get => InternalCalls.CanvasComponent_GetScaleMode_Native(Entity.ID);
		set => InternalCalls.CanvasComponent_SetScaleMode_Native(Entity.ID, value);
	}

	public Vector2 ReferenceResolution
	{
		get { Vector2 value; InternalCalls.CanvasComponent_GetReferenceResolution_Native(Entity.ID, &value); return value; }
		set => InternalCalls.CanvasComponent_SetReferenceResolution_Native(Entity.ID, &value);
	}

	public float MatchWidthOrHeight
	{
		get => InternalCalls.CanvasComponent_GetMatchWidthOrHeight_Native(Entity.ID);
		set => InternalCalls.CanvasComponent_SetMatchWidthOrHeight_Native(Entity.ID, value);
	}

	public float ScaleFactor
	{
		get => InternalCalls.CanvasComponent_GetScaleFactor_Native(Entity.ID);
		set => InternalCalls.CanvasComponent_SetScaleFactor_Native(Entity.ID, value);
	}

	public float PlaneDistance
	{
		get => InternalCalls.CanvasComponent_GetPlaneDistance_Native(Entity.ID);
		set => InternalCalls.CanvasComponent_SetPlaneDistance_Native(Entity.ID, value);
	}
}

// A UI element's rectangle, placed in its parent's; canvas units, y down.
public sealed unsafe class RectTransformComponent : Component
{
	public Vector2 AnchorMin
	{
		get { Vector2 value; InternalCalls.RectTransformComponent_GetAnchorMin_Native(Entity.ID, &value); return value; }
		set => InternalCalls.RectTransformComponent_SetAnchorMin_Native(Entity.ID, &value);
	}

	public Vector2 AnchorMax
	{
		get { Vector2 value; InternalCalls.RectTransformComponent_GetAnchorMax_Native(Entity.ID, &value); return value; }
		set => InternalCalls.RectTransformComponent_SetAnchorMax_Native(Entity.ID, &value);
	}

	public Vector2 Pivot
	{
		get { Vector2 value; InternalCalls.RectTransformComponent_GetPivot_Native(Entity.ID, &value); return value; }
		set => InternalCalls.RectTransformComponent_SetPivot_Native(Entity.ID, &value);
	}

	public Vector2 AnchoredPosition
	{
		get { Vector2 value; InternalCalls.RectTransformComponent_GetAnchoredPosition_Native(Entity.ID, &value); return value; }
		set => InternalCalls.RectTransformComponent_SetAnchoredPosition_Native(Entity.ID, &value);
	}

	public Vector2 SizeDelta
	{
		get { Vector2 value; InternalCalls.RectTransformComponent_GetSizeDelta_Native(Entity.ID, &value); return value; }
		set => InternalCalls.RectTransformComponent_SetSizeDelta_Native(Entity.ID, &value);
	}

	// Degrees about the pivot.
	public float Rotation
	{
		get => InternalCalls.RectTransformComponent_GetRotation_Native(Entity.ID);
		set => InternalCalls.RectTransformComponent_SetRotation_Native(Entity.ID, value);
	}

	public bool Visible
	{
		get => InternalCalls.RectTransformComponent_GetVisible_Native(Entity.ID) != 0;
		set => InternalCalls.RectTransformComponent_SetVisible_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	// The size the last layout gave the element; it follows a change once the UI is drawn again.
	public Vector2 RectSize
	{
		get { Vector2 value; InternalCalls.RectTransformComponent_GetRectSize_Native(Entity.ID, &value); return value; }
	}
}

public sealed unsafe class UIContentSizeFitterComponent : Component
{
	// 0 unconstrained, 1 minimum size, 2 preferred size.
	public int HorizontalFit
	{
		get => InternalCalls.UIContentSizeFitterComponent_GetHorizontalFit_Native(Entity.ID);
		set => InternalCalls.UIContentSizeFitterComponent_SetHorizontalFit_Native(Entity.ID, value);
	}

	public int VerticalFit
	{
		get => InternalCalls.UIContentSizeFitterComponent_GetVerticalFit_Native(Entity.ID);
		set => InternalCalls.UIContentSizeFitterComponent_SetVerticalFit_Native(Entity.ID, value);
	}
}

public sealed unsafe class UILayoutElementComponent : Component
{
	public bool IgnoreLayout
	{
		get => InternalCalls.UILayoutElementComponent_GetIgnoreLayout_Native(Entity.ID) != 0;
		set => InternalCalls.UILayoutElementComponent_SetIgnoreLayout_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	// -1 leaves a size unset.
	public float MinWidth
	{
		get => InternalCalls.UILayoutElementComponent_GetMinWidth_Native(Entity.ID);
		set => InternalCalls.UILayoutElementComponent_SetMinWidth_Native(Entity.ID, value);
	}

	public float MinHeight
	{
		get => InternalCalls.UILayoutElementComponent_GetMinHeight_Native(Entity.ID);
		set => InternalCalls.UILayoutElementComponent_SetMinHeight_Native(Entity.ID, value);
	}

	public float PreferredWidth
	{
		get => InternalCalls.UILayoutElementComponent_GetPreferredWidth_Native(Entity.ID);
		set => InternalCalls.UILayoutElementComponent_SetPreferredWidth_Native(Entity.ID, value);
	}

	public float PreferredHeight
	{
		get => InternalCalls.UILayoutElementComponent_GetPreferredHeight_Native(Entity.ID);
		set => InternalCalls.UILayoutElementComponent_SetPreferredHeight_Native(Entity.ID, value);
	}

	public float FlexibleWidth
	{
		get => InternalCalls.UILayoutElementComponent_GetFlexibleWidth_Native(Entity.ID);
		set => InternalCalls.UILayoutElementComponent_SetFlexibleWidth_Native(Entity.ID, value);
	}

	public float FlexibleHeight
	{
		get => InternalCalls.UILayoutElementComponent_GetFlexibleHeight_Native(Entity.ID);
		set => InternalCalls.UILayoutElementComponent_SetFlexibleHeight_Native(Entity.ID, value);
	}
}

public sealed unsafe class UILayoutGroupComponent : Component
{
	// 0 horizontal, 1 vertical, 2 grid.
	public int LayoutType
	{
		get => InternalCalls.UILayoutGroupComponent_GetLayoutType_Native(Entity.ID);
		set => InternalCalls.UILayoutGroupComponent_SetLayoutType_Native(Entity.ID, value);
	}

	public float PaddingLeft
	{
		get => InternalCalls.UILayoutGroupComponent_GetPaddingLeft_Native(Entity.ID);
		set => InternalCalls.UILayoutGroupComponent_SetPaddingLeft_Native(Entity.ID, value);
	}

	public float PaddingRight
	{
		get => InternalCalls.UILayoutGroupComponent_GetPaddingRight_Native(Entity.ID);
		set => InternalCalls.UILayoutGroupComponent_SetPaddingRight_Native(Entity.ID, value);
	}

	public float PaddingTop
	{
		get => InternalCalls.UILayoutGroupComponent_GetPaddingTop_Native(Entity.ID);
		set => InternalCalls.UILayoutGroupComponent_SetPaddingTop_Native(Entity.ID, value);
	}

	public float PaddingBottom
	{
		get => InternalCalls.UILayoutGroupComponent_GetPaddingBottom_Native(Entity.ID);
		set => InternalCalls.UILayoutGroupComponent_SetPaddingBottom_Native(Entity.ID, value);
	}

	public float Spacing
	{
		get => InternalCalls.UILayoutGroupComponent_GetSpacing_Native(Entity.ID);
		set => InternalCalls.UILayoutGroupComponent_SetSpacing_Native(Entity.ID, value);
	}

	public int ChildAlignment
	{
		get => InternalCalls.UILayoutGroupComponent_GetChildAlignment_Native(Entity.ID);
		set => InternalCalls.UILayoutGroupComponent_SetChildAlignment_Native(Entity.ID, value);
	}

	public bool ControlChildWidth
	{
		get => InternalCalls.UILayoutGroupComponent_GetControlChildWidth_Native(Entity.ID) != 0;
		set => InternalCalls.UILayoutGroupComponent_SetControlChildWidth_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	public bool ControlChildHeight
	{
		get => InternalCalls.UILayoutGroupComponent_GetControlChildHeight_Native(Entity.ID) != 0;
		set => InternalCalls.UILayoutGroupComponent_SetControlChildHeight_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	public bool ChildForceExpandWidth
	{
		get => InternalCalls.UILayoutGroupComponent_GetChildForceExpandWidth_Native(Entity.ID) != 0;
		set => InternalCalls.UILayoutGroupComponent_SetChildForceExpandWidth_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	public bool ChildForceExpandHeight
	{
		get => InternalCalls.UILayoutGroupComponent_GetChildForceExpandHeight_Native(Entity.ID) != 0;
		set => InternalCalls.UILayoutGroupComponent_SetChildForceExpandHeight_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	public Vector2 CellSize
	{
		get { Vector2 value; InternalCalls.UILayoutGroupComponent_GetCellSize_Native(Entity.ID, &value); return value; }
		set => InternalCalls.UILayoutGroupComponent_SetCellSize_Native(Entity.ID, &value);
	}

	public float SpacingY
	{
		get => InternalCalls.UILayoutGroupComponent_GetSpacingY_Native(Entity.ID);
		set => InternalCalls.UILayoutGroupComponent_SetSpacingY_Native(Entity.ID, value);
	}

	public int GridColumns
	{
		get => InternalCalls.UILayoutGroupComponent_GetGridColumns_Native(Entity.ID);
		set => InternalCalls.UILayoutGroupComponent_SetGridColumns_Native(Entity.ID, value);
	}
}

// Clips its children to its rectangle less the padding.
public sealed unsafe class UIRectMask2DComponent : Component
{
	public float PaddingLeft
	{
		get => InternalCalls.UIRectMask2DComponent_GetPaddingLeft_Native(Entity.ID);
		set => InternalCalls.UIRectMask2DComponent_SetPaddingLeft_Native(Entity.ID, value);
	}

	public float PaddingBottom
	{
		get => InternalCalls.UIRectMask2DComponent_GetPaddingBottom_Native(Entity.ID);
		set => InternalCalls.UIRectMask2DComponent_SetPaddingBottom_Native(Entity.ID, value);
	}

	public float PaddingRight
	{
		get => InternalCalls.UIRectMask2DComponent_GetPaddingRight_Native(Entity.ID);
		set => InternalCalls.UIRectMask2DComponent_SetPaddingRight_Native(Entity.ID, value);
	}

	public float PaddingTop
	{
		get => InternalCalls.UIRectMask2DComponent_GetPaddingTop_Native(Entity.ID);
		set => InternalCalls.UIRectMask2DComponent_SetPaddingTop_Native(Entity.ID, value);
	}
}

public sealed unsafe class UIImageComponent : Component
{
	public Color Color
	{
		get { Color value; InternalCalls.UIImageComponent_GetColor_Native(Entity.ID, (Vector4*)&value); return value; }
		set => InternalCalls.UIImageComponent_SetColor_Native(Entity.ID, (Vector4*)&value);
	}

	public float FillAmount
	{
		get => InternalCalls.UIImageComponent_GetFillAmount_Native(Entity.ID);
		set => InternalCalls.UIImageComponent_SetFillAmount_Native(Entity.ID, value);
	}

	// The image's own flag: a disabled image is neither drawn nor hit.
	public new bool Enabled
	{
		get => InternalCalls.UIImageComponent_GetEnabled_Native(Entity.ID) != 0;
		set => InternalCalls.UIImageComponent_SetEnabled_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	// A render texture shows nothing here: only texture assets resolve.
	public Texture Texture
	{
		get { ulong handle = InternalCalls.UIImageComponent_GetTexture_Native(Entity.ID); return handle == 0 ? null : new Texture(handle); }
		set => InternalCalls.UIImageComponent_SetTexture_Native(Entity.ID, value?.Handle ?? 0);
	}
}

public sealed unsafe class UITextComponent : Component
{
	public string Text
	{
		get => InternalCalls.UITextComponent_GetText_Native(Entity.ID).TakeOwnership();
		set { fixed (char* text = value) { var host = HostString.Borrow(text, value); InternalCalls.UITextComponent_SetText_Native(Entity.ID, &host); } }
	}

	public Color Color
	{
		get { Color value; InternalCalls.UITextComponent_GetColor_Native(Entity.ID, (Vector4*)&value); return value; }
		set => InternalCalls.UITextComponent_SetColor_Native(Entity.ID, (Vector4*)&value);
	}

	public float Scaling
	{
		get => InternalCalls.UITextComponent_GetScaling_Native(Entity.ID);
		set => InternalCalls.UITextComponent_SetScaling_Native(Entity.ID, value);
	}

	public bool RichText
	{
		get => InternalCalls.UITextComponent_GetRichText_Native(Entity.ID) != 0;
		set => InternalCalls.UITextComponent_SetRichText_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	public TextAnchor Anchor
	{
		get => (TextAnchor)InternalCalls.UITextComponent_GetAnchor_Native(Entity.ID);
		set => InternalCalls.UITextComponent_SetAnchor_Native(Entity.ID, (int)value);
	}
}

public sealed unsafe class UIButtonComponent : Component
{
	public int ListenerCount => InternalCalls.UIButtonComponent_GetListenerCount_Native(Entity.ID);

	// Calls the method on the target's scripts (the button's own with no target) on a click.
	public void AddListener(Entity target, string method)
	{
		fixed (char* text = method)
		{
			var host = HostString.Borrow(text, method);
			InternalCalls.UIButtonComponent_AddListener_Native(Entity.ID, target?.ID ?? 0, &host);
		}
	}

	// argType: 1 int, 2 float, 3 string, 4 bool (intValue not 0), 5 entity; any other calls without an argument.
	public void AddListener(Entity target, string method, int argType, int intValue = 0, float floatValue = 0.0f, string stringValue = null, Entity entityValue = null)
	{
		fixed (char* text = method)
		fixed (char* argument = stringValue)
		{
			var host = HostString.Borrow(text, method);
			var hostArgument = HostString.Borrow(argument, stringValue);
			InternalCalls.UIButtonComponent_AddListenerWithArg_Native(Entity.ID, target?.ID ?? 0, &host, argType, intValue, floatValue, &hostArgument, entityValue?.ID ?? 0);
		}
	}

	public void ClearListeners() => InternalCalls.UIButtonComponent_ClearListeners_Native(Entity.ID);
}

public sealed unsafe class UIDropdownComponent : Component
{
	// Kept inside the options.
	public int Value
	{
		get => InternalCalls.UIDropdownComponent_GetValue_Native(Entity.ID);
		set => InternalCalls.UIDropdownComponent_SetValue_Native(Entity.ID, value);
	}

	public bool Expanded
	{
		get => InternalCalls.UIDropdownComponent_GetExpanded_Native(Entity.ID) != 0;
		set => InternalCalls.UIDropdownComponent_SetExpanded_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	public string[] Options
	{
		get
		{
			string joined = InternalCalls.UIDropdownComponent_GetOptions_Native(Entity.ID).TakeOwnership();
			return joined.Length == 0 ? Array.Empty<string>() : joined.Split('\n');
		}
		set
		{
			string joined = value == null ? string.Empty : string.Join("\n", value);
			fixed (char* text = joined)
			{
				var host = HostString.Borrow(text, joined);
				InternalCalls.UIDropdownComponent_SetOptions_Native(Entity.ID, &host);
			}
		}
	}
}

public sealed unsafe class UIInputFieldComponent : Component
{
	public string Text
	{
		get => InternalCalls.UIInputFieldComponent_GetText_Native(Entity.ID).TakeOwnership();
		set { fixed (char* text = value) { var host = HostString.Borrow(text, value); InternalCalls.UIInputFieldComponent_SetText_Native(Entity.ID, &host); } }
	}

	public string Placeholder
	{
		get => InternalCalls.UIInputFieldComponent_GetPlaceholder_Native(Entity.ID).TakeOwnership();
		set { fixed (char* text = value) { var host = HostString.Borrow(text, value); InternalCalls.UIInputFieldComponent_SetPlaceholder_Native(Entity.ID, &host); } }
	}

	public int CharacterLimit
	{
		get => InternalCalls.UIInputFieldComponent_GetCharacterLimit_Native(Entity.ID);
		set => InternalCalls.UIInputFieldComponent_SetCharacterLimit_Native(Entity.ID, value);
	}

	public bool IsPassword
	{
		get => InternalCalls.UIInputFieldComponent_GetIsPassword_Native(Entity.ID) != 0;
		set => InternalCalls.UIInputFieldComponent_SetIsPassword_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	// At most one field holds the focus.
	public bool IsFocused
	{
		get => InternalCalls.UIInputFieldComponent_GetIsFocused_Native(Entity.ID) != 0;
		set => InternalCalls.UIInputFieldComponent_SetIsFocused_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}
}

public sealed unsafe class UIInteractableComponent : Component
{
	public bool Interactable
	{
		get => InternalCalls.UIInteractableComponent_GetInteractable_Native(Entity.ID) != 0;
		set => InternalCalls.UIInteractableComponent_SetInteractable_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	// state: 0 normal, 1 highlighted, 2 pressed, 3 disabled.
	public Color GetStateColor(int state) { Color value; InternalCalls.UIInteractableComponent_GetStateColor_Native(Entity.ID, state, (Vector4*)&value); return value; }
	public void SetStateColor(int state, Color color) => InternalCalls.UIInteractableComponent_SetStateColor_Native(Entity.ID, state, (Vector4*)&color);
}

public sealed unsafe class UIScrollRectComponent : Component
{
	public Entity Content
	{
		get { ulong id = InternalCalls.UIScrollRectComponent_GetContent_Native(Entity.ID); return id == 0 ? null : new Entity(id); }
		set => InternalCalls.UIScrollRectComponent_SetContent_Native(Entity.ID, value?.ID ?? 0);
	}

	public bool Horizontal
	{
		get => InternalCalls.UIScrollRectComponent_GetHorizontal_Native(Entity.ID) != 0;
		set => InternalCalls.UIScrollRectComponent_SetHorizontal_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	public bool Vertical
	{
		get => InternalCalls.UIScrollRectComponent_GetVertical_Native(Entity.ID) != 0;
		set => InternalCalls.UIScrollRectComponent_SetVertical_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	public float ScrollSensitivity
	{
		get => InternalCalls.UIScrollRectComponent_GetScrollSensitivity_Native(Entity.ID);
		set => InternalCalls.UIScrollRectComponent_SetScrollSensitivity_Native(Entity.ID, value);
	}

	public Entity HorizontalScrollbar
	{
		get { ulong id = InternalCalls.UIScrollRectComponent_GetHorizontalScrollbar_Native(Entity.ID); return id == 0 ? null : new Entity(id); }
		set => InternalCalls.UIScrollRectComponent_SetHorizontalScrollbar_Native(Entity.ID, value?.ID ?? 0);
	}

	public Entity VerticalScrollbar
	{
		get { ulong id = InternalCalls.UIScrollRectComponent_GetVerticalScrollbar_Native(Entity.ID); return id == 0 ? null : new Entity(id); }
		set => InternalCalls.UIScrollRectComponent_SetVerticalScrollbar_Native(Entity.ID, value?.ID ?? 0);
	}
}

public sealed unsafe class UIScrollbarComponent : Component
{
	// Kept inside 0..1, like Size.
	public float Value
	{
		get => InternalCalls.UIScrollbarComponent_GetValue_Native(Entity.ID);
		set => InternalCalls.UIScrollbarComponent_SetValue_Native(Entity.ID, value);
	}

	public float Size
	{
		get => InternalCalls.UIScrollbarComponent_GetSize_Native(Entity.ID);
		set => InternalCalls.UIScrollbarComponent_SetSize_Native(Entity.ID, value);
	}
}

public sealed unsafe class UISliderComponent : Component
{
	// The handle's fraction of the track; scripts may leave it outside 0..1.
	public float Value
	{
		get => InternalCalls.UISliderComponent_GetValue_Native(Entity.ID);
		set => InternalCalls.UISliderComponent_SetValue_Native(Entity.ID, value);
	}

	public float MinValue
	{
		get => InternalCalls.UISliderComponent_GetMinValue_Native(Entity.ID);
		set => InternalCalls.UISliderComponent_SetMinValue_Native(Entity.ID, value);
	}

	public float MaxValue
	{
		get => InternalCalls.UISliderComponent_GetMaxValue_Native(Entity.ID);
		set => InternalCalls.UISliderComponent_SetMaxValue_Native(Entity.ID, value);
	}
}

public sealed unsafe class UIToggleComponent : Component
{
	public bool IsOn
	{
		get => InternalCalls.UIToggleComponent_GetIsOn_Native(Entity.ID) != 0;
		set => InternalCalls.UIToggleComponent_SetIsOn_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}
}
