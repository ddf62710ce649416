using System.Runtime.CompilerServices;

namespace ZelvaneEngine;

// A Color crosses to the engine as the four floats of a Vector4, which it is laid out as.

public sealed unsafe class SpriteComponent : Component
{
	// Multiplies the texture's colours. Inlined into the caller, so that the call into the engine
	// costs no frame of its own.
	public Color Color
	{
		[MethodImpl(MethodImplOptions.AggressiveInlining)]
		get { Color value; InternalCalls.SpriteComponent_GetColor_Native(Entity.ID, (Vector4*)&value); return value; }
		[MethodImpl(MethodImplOptions.AggressiveInlining)]
		set => InternalCalls.SpriteComponent_SetColor_Native(Entity.ID, (Vector4*)&value);
	}

	// Null draws the colour alone.
	public Texture Texture
	{
		get
		{
			ulong handle = InternalCalls.SpriteComponent_GetTexture_Native(Entity.ID);
			return handle == 0 ? null : new Texture(handle);
		}
		set => InternalCalls.SpriteComponent_SetTexture_Native(Entity.ID, value?.Handle ?? 0);
	}

	public float TilingFactor
	{
		get => InternalCalls.SpriteComponent_GetTilingFactor_Native(Entity.ID);
		set => InternalCalls.SpriteComponent_SetTilingFactor_Native(Entity.ID, value);
	}

	// Higher orders draw later, over lower ones.
	public int SortingOrder
	{
		get => InternalCalls.SpriteComponent_GetSortingOrder_Native(Entity.ID);
		set => InternalCalls.SpriteComponent_SetSortingOrder_Native(Entity.ID, value);
	}

	// The part of the texture drawn: (u min, v min, u max, v max). A sprite animation writes it.
	public Vector4 UVRect
	{
		get { Vector4 value; InternalCalls.SpriteComponent_GetUVRect_Native(Entity.ID, &value); return value; }
		set => InternalCalls.SpriteComponent_SetUVRect_Native(Entity.ID, &value);
	}
}

// Plays a sprite sheet of Columns x Rows cells on the entity's sprite, frames row by row from the
// top left. Changing the sheet, the frame count, the start frame or Playing shows the frame that
// results at once; FPS and Loop take effect at the next frame of the scene.
public sealed unsafe class SpriteAnimationComponent : Component
{
	public int Columns
	{
		get => InternalCalls.SpriteAnimationComponent_GetColumns_Native(Entity.ID);
		set => InternalCalls.SpriteAnimationComponent_SetColumns_Native(Entity.ID, value);
	}

	public int Rows
	{
		get => InternalCalls.SpriteAnimationComponent_GetRows_Native(Entity.ID);
		set => InternalCalls.SpriteAnimationComponent_SetRows_Native(Entity.ID, value);
	}

	// 0 or less plays every cell.
	public int FrameCount
	{
		get => InternalCalls.SpriteAnimationComponent_GetFrameCount_Native(Entity.ID);
		set => InternalCalls.SpriteAnimationComponent_SetFrameCount_Native(Entity.ID, value);
	}

	public float FPS
	{
		get => InternalCalls.SpriteAnimationComponent_GetFPS_Native(Entity.ID);
		set => InternalCalls.SpriteAnimationComponent_SetFPS_Native(Entity.ID, value);
	}

	public bool Loop
	{
		get => InternalCalls.SpriteAnimationComponent_GetLoop_Native(Entity.ID) != 0;
		set => InternalCalls.SpriteAnimationComponent_SetLoop_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	// Stopping shows StartFrame and keeps Time; playing again goes on from there.
	public bool Playing
	{
		get => InternalCalls.SpriteAnimationComponent_GetPlaying_Native(Entity.ID) != 0;
		set => InternalCalls.SpriteAnimationComponent_SetPlaying_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	// The frame shown while not playing.
	public int StartFrame
	{
		get => InternalCalls.SpriteAnimationComponent_GetStartFrame_Native(Entity.ID);
		set => InternalCalls.SpriteAnimationComponent_SetStartFrame_Native(Entity.ID, value);
	}

	// Seconds played.
	public float Time => InternalCalls.SpriteAnimationComponent_GetTime_Native(Entity.ID);

	// Plays from the first frame.
	public void Restart() => InternalCalls.SpriteAnimationComponent_Restart_Native(Entity.ID);
}

public sealed unsafe class CircleComponent : Component
{
	public Color Color
	{
		get { Color value; InternalCalls.CircleComponent_GetColor_Native(Entity.ID, (Vector4*)&value); return value; }
		set => InternalCalls.CircleComponent_SetColor_Native(Entity.ID, (Vector4*)&value);
	}

	// 1 fills the disc; smaller values leave a ring.
	public float Thickness
	{
		get => InternalCalls.CircleComponent_GetThickness_Native(Entity.ID);
		set => InternalCalls.CircleComponent_SetThickness_Native(Entity.ID, value);
	}

	// The softness of the edges.
	public float Fade
	{
		get => InternalCalls.CircleComponent_GetFade_Native(Entity.ID);
		set => InternalCalls.CircleComponent_SetFade_Native(Entity.ID, value);
	}
}

// A polyline through its points, in world space or the entity's own.
public sealed unsafe class LineRendererComponent : Component
{
	public int PositionCount => InternalCalls.LineRendererComponent_GetPositionCount_Native(Entity.ID);

	// Zero outside the list.
	public Vector3 GetPosition(int index)
	{
		Vector3 value;
		InternalCalls.LineRendererComponent_GetPosition_Native(Entity.ID, index, &value);
		return value;
	}

	// Replaces a point of the list; an index outside it changes nothing.
	public void SetPosition(int index, Vector3 position) => InternalCalls.LineRendererComponent_SetPosition_Native(Entity.ID, index, &position);

	// Replaces the whole list; null or empty leaves no points.
	public void SetPositions(Vector3[] positions)
	{
		fixed (Vector3* points = positions)
			InternalCalls.LineRendererComponent_SetPositions_Native(Entity.ID, points, positions?.Length ?? 0);
	}

	public float StartWidth
	{
		get => Widths.X;
		set => Widths = new Vector2(value, Widths.Y);
	}

	public float EndWidth
	{
		get => Widths.Y;
		set => Widths = new Vector2(Widths.X, value);
	}

	private Vector2 Widths
	{
		get { Vector2 value; InternalCalls.LineRendererComponent_GetWidths_Native(Entity.ID, &value); return value; }
		set => InternalCalls.LineRendererComponent_SetWidths_Native(Entity.ID, &value);
	}

	public Color StartColor
	{
		get { Color value; InternalCalls.LineRendererComponent_GetStartColor_Native(Entity.ID, (Vector4*)&value); return value; }
		set => InternalCalls.LineRendererComponent_SetStartColor_Native(Entity.ID, (Vector4*)&value);
	}

	public Color EndColor
	{
		get { Color value; InternalCalls.LineRendererComponent_GetEndColor_Native(Entity.ID, (Vector4*)&value); return value; }
		set => InternalCalls.LineRendererComponent_SetEndColor_Native(Entity.ID, (Vector4*)&value);
	}

	// Joins the last point to the first.
	public bool Loop
	{
		get => InternalCalls.LineRendererComponent_GetLoop_Native(Entity.ID) != 0;
		set => InternalCalls.LineRendererComponent_SetLoop_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	public bool UseWorldSpace
	{
		get => InternalCalls.LineRendererComponent_GetUseWorldSpace_Native(Entity.ID) != 0;
		set => InternalCalls.LineRendererComponent_SetUseWorldSpace_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}
}

public enum TextAnchor
{
	TopLeft = 0, TopCenter = 1, TopRight = 2,
	MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
	BottomLeft = 6, BottomCenter = 7, BottomRight = 8,
}

// Text drawn in the scene with the component's font.
public sealed unsafe class TextComponent : Component
{
	public string Text
	{
		get => InternalCalls.TextComponent_GetText_Native(Entity.ID).TakeOwnership();
		set { fixed (char* text = value) { var host = HostString.Borrow(text, value); InternalCalls.TextComponent_SetText_Native(Entity.ID, &host); } }
	}

	public Color Color
	{
		get { Color value; InternalCalls.TextComponent_GetColor_Native(Entity.ID, (Vector4*)&value); return value; }
		set => InternalCalls.TextComponent_SetColor_Native(Entity.ID, (Vector4*)&value);
	}

	public float Scaling
	{
		get => InternalCalls.TextComponent_GetScaling_Native(Entity.ID);
		set => InternalCalls.TextComponent_SetScaling_Native(Entity.ID, value);
	}

	// Lines wrap at this width.
	public float MaxWidth
	{
		get => InternalCalls.TextComponent_GetMaxWidth_Native(Entity.ID);
		set => InternalCalls.TextComponent_SetMaxWidth_Native(Entity.ID, value);
	}

	public float Kerning
	{
		get => InternalCalls.TextComponent_GetKerning_Native(Entity.ID);
		set => InternalCalls.TextComponent_SetKerning_Native(Entity.ID, value);
	}

	public float ExtraLineSpacing
	{
		get => InternalCalls.TextComponent_GetExtraLineSpacing_Native(Entity.ID);
		set => InternalCalls.TextComponent_SetExtraLineSpacing_Native(Entity.ID, value);
	}

	public TextAnchor Anchor
	{
		get => (TextAnchor)InternalCalls.TextComponent_GetTextAnchor_Native(Entity.ID);
		set => InternalCalls.TextComponent_SetTextAnchor_Native(Entity.ID, (int)value);
	}

	// Tags in the text change its colour and style while set.
	public bool RichText
	{
		get => InternalCalls.TextComponent_GetRichText_Native(Entity.ID) != 0;
		set => InternalCalls.TextComponent_SetRichText_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}
}

// Cells hold tiles named by their position in the component's palette. Changes go into the loaded
// tilemap, which every entity drawing it shows; they are not saved.
public sealed unsafe class TilemapComponent : Component
{
	// -1 for an empty cell and for a tile the palette does not hold.
	public int GetTile(int x, int y) => InternalCalls.TilemapComponent_GetTile_Native(Entity.ID, x, y);

	// A negative index empties the cell; an index past the palette changes nothing.
	public void SetTile(int x, int y, int index) => InternalCalls.TilemapComponent_SetTile_Native(Entity.ID, x, y, index);

	public void Clear() => InternalCalls.TilemapComponent_Clear_Native(Entity.ID);
}
