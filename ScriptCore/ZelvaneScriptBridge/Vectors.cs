using System;
using System.Runtime.InteropServices;

namespace ZelvaneEngine;

[StructLayout(LayoutKind.Sequential)]
public struct Vector2 : IEquatable<Vector2>
{
	public float X, Y;

	public Vector2(float scalar) : this(scalar, scalar) { }
	public Vector2(float x, float y) { X = x; Y = y; }

	public static Vector2 Zero => new(0.0f);
	public static Vector2 One => new(1.0f);

	public float Length => MathF.Sqrt(X * X + Y * Y);
	public Vector2 Normalized => Length > 0.0f ? this / Length : Zero;
	public static float Dot(Vector2 a, Vector2 b) => a.X * b.X + a.Y * b.Y;
	public static float Distance(Vector2 a, Vector2 b) => (a - b).Length;
	public static Vector2 Lerp(Vector2 a, Vector2 b, float t) => a + (b - a) * t;

	public static Vector2 operator +(Vector2 a, Vector2 b) => new(a.X + b.X, a.Y + b.Y);
	public static Vector2 operator -(Vector2 a, Vector2 b) => new(a.X - b.X, a.Y - b.Y);
	public static Vector2 operator -(Vector2 v) => new(-v.X, -v.Y);
	public static Vector2 operator *(Vector2 v, float s) => new(v.X * s, v.Y * s);
	public static Vector2 operator *(float s, Vector2 v) => v * s;
	public static Vector2 operator /(Vector2 v, float s) => new(v.X / s, v.Y / s);
	public static bool operator ==(Vector2 a, Vector2 b) => a.Equals(b);
	public static bool operator !=(Vector2 a, Vector2 b) => !a.Equals(b);

	public bool Equals(Vector2 other) => X == other.X && Y == other.Y;
	public override bool Equals(object other) => other is Vector2 v && Equals(v);
	public override int GetHashCode() => HashCode.Combine(X, Y);
	public override string ToString() => $"({X}, {Y})";
}

[StructLayout(LayoutKind.Sequential)]
public struct Vector3 : IEquatable<Vector3>
{
	public float X, Y, Z;

	public Vector3(float scalar) : this(scalar, scalar, scalar) { }
	public Vector3(float x, float y, float z) { X = x; Y = y; Z = z; }
	public Vector3(Vector2 xy, float z) : this(xy.X, xy.Y, z) { }

	public static Vector3 Zero => new(0.0f);
	public static Vector3 One => new(1.0f);
	public static Vector3 Up => new(0.0f, 1.0f, 0.0f);
	public static Vector3 Right => new(1.0f, 0.0f, 0.0f);
	public static Vector3 Forward => new(0.0f, 0.0f, -1.0f);

	public Vector2 XY => new(X, Y);
	public float Length => MathF.Sqrt(X * X + Y * Y + Z * Z);
	public Vector3 Normalized => Length > 0.0f ? this / Length : Zero;
	public static float Dot(Vector3 a, Vector3 b) => a.X * b.X + a.Y * b.Y + a.Z * b.Z;
	public static Vector3 Cross(Vector3 a, Vector3 b) => new(a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X);
	public static float Distance(Vector3 a, Vector3 b) => (a - b).Length;
	public static Vector3 Lerp(Vector3 a, Vector3 b, float t) => a + (b - a) * t;

	public static Vector3 operator +(Vector3 a, Vector3 b) => new(a.X + b.X, a.Y + b.Y, a.Z + b.Z);
	public static Vector3 operator -(Vector3 a, Vector3 b) => new(a.X - b.X, a.Y - b.Y, a.Z - b.Z);
	public static Vector3 operator -(Vector3 v) => new(-v.X, -v.Y, -v.Z);
	public static Vector3 operator *(Vector3 v, float s) => new(v.X * s, v.Y * s, v.Z * s);
	public static Vector3 operator *(float s, Vector3 v) => v * s;
	public static Vector3 operator /(Vector3 v, float s) => new(v.X / s, v.Y / s, v.Z / s);
	public static bool operator ==(Vector3 a, Vector3 b) => a.Equals(b);
	public static bool operator !=(Vector3 a, Vector3 b) => !a.Equals(b);

	public bool Equals(Vector3 other) => X == other.X && Y == other.Y && Z == other.Z;
	public override bool Equals(object other) => other is Vector3 v && Equals(v);
	public override int GetHashCode() => HashCode.Combine(X, Y, Z);
	public override string ToString() => $"({X}, {Y}, {Z})";
}

[StructLayout(LayoutKind.Sequential)]
public struct Vector4 : IEquatable<Vector4>
{
	public float X, Y, Z, W;

	public Vector4(float scalar) : this(scalar, scalar, scalar, scalar) { }
	public Vector4(float x, float y, float z, float w) { X = x; Y = y; Z = z; W = w; }
	public Vector4(Vector3 xyz, float w) : this(xyz.X, xyz.Y, xyz.Z, w) { }

	public static Vector4 Zero => new(0.0f);
	public static Vector4 One => new(1.0f);

	public Vector3 XYZ => new(X, Y, Z);
	public float Length => MathF.Sqrt(X * X + Y * Y + Z * Z + W * W);
	public static float Dot(Vector4 a, Vector4 b) => a.X * b.X + a.Y * b.Y + a.Z * b.Z + a.W * b.W;
	public static Vector4 Lerp(Vector4 a, Vector4 b, float t) => a + (b - a) * t;

	public static Vector4 operator +(Vector4 a, Vector4 b) => new(a.X + b.X, a.Y + b.Y, a.Z + b.Z, a.W + b.W);
	public static Vector4 operator -(Vector4 a, Vector4 b) => new(a.X - b.X, a.Y - b.Y, a.Z - b.Z, a.W - b.W);
	public static Vector4 operator -(Vector4 v) => new(-v.X, -v.Y, -v.Z, -v.W);
	public static Vector4 operator *(Vector4 v, float s) => new(v.X * s, v.Y * s, v.Z * s, v.W * s);
	public static Vector4 operator *(float s, Vector4 v) => v * s;
	public static Vector4 operator /(Vector4 v, float s) => new(v.X / s, v.Y / s, v.Z / s, v.W / s);
	public static bool operator ==(Vector4 a, Vector4 b) => a.Equals(b);
	public static bool operator !=(Vector4 a, Vector4 b) => !a.Equals(b);

	public bool Equals(Vector4 other) => X == other.X && Y == other.Y && Z == other.Z && W == other.W;
	public override bool Equals(object other) => other is Vector4 v && Equals(v);
	public override int GetHashCode() => HashCode.Combine(X, Y, Z, W);
	public override string ToString() => $"({X}, {Y}, {Z}, {W})";
}

[StructLayout(LayoutKind.Sequential)]
public struct Color : IEquatable<Color>
{
	public float R, G, B, A;

	public Color(float r, float g, float b, float a = 1.0f) { R = r; G = g; B = b; A = a; }

	public static Color White => new(1.0f, 1.0f, 1.0f);
	public static Color Black => new(0.0f, 0.0f, 0.0f);
	public static Color Red => new(1.0f, 0.0f, 0.0f);
	public static Color Green => new(0.0f, 1.0f, 0.0f);
	public static Color Blue => new(0.0f, 0.0f, 1.0f);
	public static Color Clear => new(0.0f, 0.0f, 0.0f, 0.0f);

	public static Color Lerp(Color a, Color b, float t) => new(a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t);
	public static Color operator *(Color c, float s) => new(c.R * s, c.G * s, c.B * s, c.A * s);
	public static implicit operator Vector4(Color c) => new(c.R, c.G, c.B, c.A);
	public static implicit operator Color(Vector4 v) => new(v.X, v.Y, v.Z, v.W);
	public static bool operator ==(Color a, Color b) => a.Equals(b);
	public static bool operator !=(Color a, Color b) => !a.Equals(b);

	public bool Equals(Color other) => R == other.R && G == other.G && B == other.B && A == other.A;
	public override bool Equals(object other) => other is Color c && Equals(c);
	public override int GetHashCode() => HashCode.Combine(R, G, B, A);
	public override string ToString() => $"({R}, {G}, {B}, {A})";
}

// A rotation as x, y, z, w, the order in which it crosses to the engine.
[StructLayout(LayoutKind.Sequential)]
public struct Quaternion : IEquatable<Quaternion>
{
	public float X, Y, Z, W;

	public Quaternion(float x, float y, float z, float w) { X = x; Y = y; Z = z; W = w; }

	public static Quaternion Identity => new(0.0f, 0.0f, 0.0f, 1.0f);

	public static bool operator ==(Quaternion a, Quaternion b) => a.Equals(b);
	public static bool operator !=(Quaternion a, Quaternion b) => !a.Equals(b);

	public bool Equals(Quaternion other) => X == other.X && Y == other.Y && Z == other.Z && W == other.W;
	public override bool Equals(object other) => other is Quaternion q && Equals(q);
	public override int GetHashCode() => HashCode.Combine(X, Y, Z, W);
	public override string ToString() => $"({X}, {Y}, {Z}, {W})";
}
