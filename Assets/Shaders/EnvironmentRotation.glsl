// The environment's turn about Y, shared by the sky and the image-based lighting so that both show
// the same environment: where the environment cubes hold what a ray along d sees.
vec3 EnvironmentDirection(vec3 d, float rotation)
{
	float c = cos(rotation), s = sin(rotation);
	return mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c) * d;
}
