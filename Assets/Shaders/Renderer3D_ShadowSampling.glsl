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

// Look-ups start off the surface, along its normal, by this many texels of the map times the sine
// of the light's angle to the normal: a tap of the 3 x 3 filter, up to a texel and a half from the
// point, finds the surface under it at most 1.5 x tan(angle) texels nearer the light, and the point
// then lies 2 x sin / cos = 2 x tan(angle) texels above it along the light's ray.
const float ShadowNormalOffset = 2.0;

// The size in world units of a texel of the map, resolution texels across, at the point: the
// map spans 2 / |x row| units at clip w 1 (an orthographic map everywhere), w times that farther.
float ShadowTexelSize(mat4 lightMatrix, vec3 worldPosition, float resolution)
{
	float w = (lightMatrix * vec4(worldPosition, 1.0)).w;
	vec3 xRow = vec3(lightMatrix[0][0], lightMatrix[1][0], lightMatrix[2][0]);
	return 2.0 * max(w, 0.0) / (length(xRow) * resolution);
}

vec3 ShadowLookupPoint(mat4 lightMatrix, float resolution, vec3 worldPosition, vec3 normal, vec3 toLight)
{
	float cosine = clamp(dot(normal, toLight), 0.0, 1.0);
	float sine = sqrt(1.0 - cosine * cosine);
	return worldPosition + normal * (ShadowNormalOffset * sine * ShadowTexelSize(lightMatrix, worldPosition, resolution));
}

// The light-space position's place in its map (xy), its depth as the map stores it (z) and its
// distance along the map's axis (w, clip w); false outside the map.
bool ShadowCoordinate(mat4 lightMatrix, vec3 worldPosition, out vec4 coordinate)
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
	coordinate.w = clip.w;
	return all(greaterThanEqual(coordinate.xy, vec2(0.0))) && all(lessThanEqual(coordinate.xy, vec2(1.0))) && coordinate.z <= 1.0;
}

// A perspective map's z row is -a times its w row plus (0, 0, 0, b), clip-space correction
// included, so a stored depth's NDC z is b / w - a: (a, b) of the matrix.
vec2 PerspectiveDepthLine(mat4 m)
{
	vec4 zRow = vec4(m[0][2], m[1][2], m[2][2], m[3][2]);
	vec4 wRow = vec4(m[0][3], m[1][3], m[2][3], m[3][3]);
	float a = -dot(zRow.xyz, wRow.xyz) / max(dot(wRow.xyz, wRow.xyz), 1e-12);
	return vec2(a, zRow.w + a * wRow.w);
}

// The distance along the axis at which a perspective map stored its depth.
float StoredDistance(vec2 depthLine, float stored)
{
	float ndc = (stored - u_Scene.ShadowDepthOffset) / u_Scene.ShadowDepthScale;
	return depthLine.y / (ndc + depthLine.x);
}

// 1 lit, 0 wholly shadowed: a 3 x 3 comparison around the texel. Perspective maps compare distances
// (their stored depth crowds towards 1 with distance), the bias then a fraction of the distance.
float FilteredShadow(int map, vec4 coordinate, float texel, bool perspective, vec2 depthLine)
{
	float lit = 0.0;
	for (int y = -1; y <= 1; y++)
		for (int x = -1; x <= 1; x++)
		{
			float stored = StoredDepth(map, coordinate.xy + vec2(x, y) * texel);
			bool shadowed = perspective ? coordinate.w * (1.0 - u_Scene.ShadowBias) > StoredDistance(depthLine, stored)
										: coordinate.z - u_Scene.ShadowBias > stored;
			lit += shadowed ? 0.0 : 1.0;
		}
	return lit / 9.0;
}

// The cascades hold the shadow of the one directional light they were made along: the z row of an
// orthographic light matrix points along its light.
bool CastsTheCascades(vec3 direction)
{
	mat4 m = u_Scene.CascadeMatrices[0];
	return dot(normalize(vec3(m[0][2], m[1][2], m[2][2])), direction) > 0.9999;
}

float DirectionalShadow(vec3 direction, vec3 worldPosition, vec3 normal)
{
	if (u_Scene.DirectionalShadowEnabled < 0.5 || !CastsTheCascades(direction))
		return 1.0;
	vec4 coordinate;
	for (int c = 0; c < 4; c++)
	{
		vec3 point = ShadowLookupPoint(u_Scene.CascadeMatrices[c], 2048.0, worldPosition, normal, -direction);
		if (ShadowCoordinate(u_Scene.CascadeMatrices[c], point, coordinate))
			return FilteredShadow(c, coordinate, 1.0 / 2048.0, false, vec2(0.0));
	}
	return 1.0;
}

float SpotShadow(int slot, vec3 worldPosition, vec3 normal, vec3 toLight)
{
	if (slot < 0 || slot > 3)
		return 1.0;
	mat4 lightMatrix = u_Scene.SpotMatrices[slot];
	vec4 coordinate;
	if (!ShadowCoordinate(lightMatrix, ShadowLookupPoint(lightMatrix, 1024.0, worldPosition, normal, toLight), coordinate))
		return 1.0;
	return FilteredShadow(4 + slot, coordinate, 1.0 / 1024.0, true, PerspectiveDepthLine(lightMatrix));
}

// The face is the one the direction from the light points through most.
int PointFace(vec3 worldPosition)
{
	vec3 d = worldPosition - u_Scene.PointLightPosition;
	vec3 a = abs(d);
	return a.x >= a.y && a.x >= a.z ? (d.x >= 0.0 ? 0 : 1) : (a.y >= a.z ? (d.y >= 0.0 ? 2 : 3) : (d.z >= 0.0 ? 4 : 5));
}

float PointShadow(vec3 worldPosition, vec3 normal, vec3 toLight)
{
	// Every face has the same texel size at a point; the moved point may lie in another face.
	vec3 point = ShadowLookupPoint(u_Scene.PointFaceMatrices[PointFace(worldPosition)], 1024.0, worldPosition, normal, toLight);
	int face = PointFace(point);
	vec4 coordinate;
	if (!ShadowCoordinate(u_Scene.PointFaceMatrices[face], point, coordinate))
		return 1.0;
	return FilteredShadow(8 + face, coordinate, 1.0 / 1024.0, true, PerspectiveDepthLine(u_Scene.PointFaceMatrices[face]));
}

// The shadow of one light of the light block at a surface of the geometric normal, lit from toLight.
// Directional records carry no shadow index: the cascades' flag and direction say which light they
// hold.
float LightShadow(GpuLight light, vec3 worldPosition, vec3 normal, vec3 toLight)
{
	if (light.Type < 0.5)
		return DirectionalShadow(light.Direction, worldPosition, normal);
	if (light.ShadowIndex < -0.5)
		return 1.0;
	if (light.Type < 1.5)
		return PointShadow(worldPosition, normal, toLight);
	return SpotShadow(int(light.ShadowIndex + 0.5), worldPosition, normal, toLight);
}
