// The shadow maps of the scene block's matrices: cascades at 8 to 11, spot slots at 13 to 16 and
// the point light's faces at 17 to 22, each a depth target sampled as one channel.
layout(binding = 8) uniform sampler2D u_Cascade0;
layout(binding = 9) uniform sampler2D u_Cascade1;
layout(binding = 10) uniform sampler2D u_Cascade2;
layout(binding = 11) uniform sampler2D u_Cascade3;
layout(binding = 13) uniform sampler2D u_Spot0;
layout(binding = 14) uniform sampler2D u_Spot1;
layout(binding = 15) uniform sampler2D u_Spot2;
layout(binding = 16) uniform sampler2D u_Spot3;
layout(binding = 17) uniform sampler2D u_PointFace0;
layout(binding = 18) uniform sampler2D u_PointFace1;
layout(binding = 19) uniform sampler2D u_PointFace2;
layout(binding = 20) uniform sampler2D u_PointFace3;
layout(binding = 21) uniform sampler2D u_PointFace4;
layout(binding = 22) uniform sampler2D u_PointFace5;

// Maps 0..3 cascades, 4..7 spot slots, 8..13 point faces.
float StoredDepth(int map, vec2 uv)
{
	switch (map)
	{
		case 0: return texture(u_Cascade0, uv).r;
		case 1: return texture(u_Cascade1, uv).r;
		case 2: return texture(u_Cascade2, uv).r;
		case 3: return texture(u_Cascade3, uv).r;
		case 4: return texture(u_Spot0, uv).r;
		case 5: return texture(u_Spot1, uv).r;
		case 6: return texture(u_Spot2, uv).r;
		case 7: return texture(u_Spot3, uv).r;
		case 8: return texture(u_PointFace0, uv).r;
		case 9: return texture(u_PointFace1, uv).r;
		case 10: return texture(u_PointFace2, uv).r;
		case 11: return texture(u_PointFace3, uv).r;
		case 12: return texture(u_PointFace4, uv).r;
		default: return texture(u_PointFace5, uv).r;
	}
}

// The light-space position's place in its map; false outside it.
bool ShadowCoordinate(mat4 lightMatrix, vec3 worldPosition, out vec3 coordinate)
{
	vec4 clip = lightMatrix * vec4(worldPosition, 1.0);
	if (clip.w <= 0.0)
		return false;
	vec3 ndc = clip.xyz / clip.w;
	coordinate.xy = ndc.xy * 0.5 + 0.5;
#ifdef ZELVANE_DX12
	coordinate.y = 1.0 - coordinate.y; // row 0 is the top
#endif
	coordinate.z = ndc.z * u_Scene.ShadowDepthScale + u_Scene.ShadowDepthOffset;
	return all(greaterThanEqual(coordinate.xy, vec2(0.0))) && all(lessThanEqual(coordinate.xy, vec2(1.0))) && coordinate.z <= 1.0;
}

// 1 lit, 0 wholly shadowed: a 3 x 3 comparison around the texel.
float FilteredShadow(int map, vec3 coordinate, float texel)
{
	float lit = 0.0;
	for (int y = -1; y <= 1; y++)
		for (int x = -1; x <= 1; x++)
			lit += coordinate.z - u_Scene.ShadowBias > StoredDepth(map, coordinate.xy + vec2(x, y) * texel) ? 0.0 : 1.0;
	return lit / 9.0;
}

float DirectionalShadow(vec3 worldPosition)
{
	if (u_Scene.DirectionalShadowEnabled < 0.5)
		return 1.0;
	vec3 coordinate;
	for (int c = 0; c < 4; c++)
		if (ShadowCoordinate(u_Scene.CascadeMatrices[c], worldPosition, coordinate))
			return FilteredShadow(c, coordinate, 1.0 / 2048.0);
	return 1.0;
}

float SpotShadow(int slot, vec3 worldPosition)
{
	vec3 coordinate;
	if (slot < 0 || slot > 3 || !ShadowCoordinate(u_Scene.SpotMatrices[slot], worldPosition, coordinate))
		return 1.0;
	return FilteredShadow(4 + slot, coordinate, 1.0 / 1024.0);
}

// The face is the one the direction from the light points through most.
float PointShadow(vec3 worldPosition)
{
	vec3 d = worldPosition - u_Scene.PointLightPosition;
	vec3 a = abs(d);
	int face = a.x >= a.y && a.x >= a.z ? (d.x >= 0.0 ? 0 : 1) : (a.y >= a.z ? (d.y >= 0.0 ? 2 : 3) : (d.z >= 0.0 ? 4 : 5));
	vec3 coordinate;
	if (!ShadowCoordinate(u_Scene.PointFaceMatrices[face], worldPosition, coordinate))
		return 1.0;
	return FilteredShadow(8 + face, coordinate, 1.0 / 1024.0);
}

// The shadow of one light of the light block at the surface. Directional records carry no shadow
// index: the cascades' own flag says whether they hold the sun's shadow.
float LightShadow(float type, float shadowIndex, vec3 worldPosition)
{
	if (type < 0.5)
		return DirectionalShadow(worldPosition);
	if (shadowIndex < -0.5)
		return 1.0;
	if (type < 1.5)
		return PointShadow(worldPosition);
	return SpotShadow(int(shadowIndex + 0.5), worldPosition);
}
