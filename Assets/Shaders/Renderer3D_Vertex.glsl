// What the 3D vertex stages hand to the shading stage.
layout(location = 0) out vec3 v_WorldPosition;
layout(location = 1) out vec3 v_Normal;
layout(location = 2) out vec3 v_Tangent;
layout(location = 3) out vec2 v_TexCoord;
layout(location = 4) out vec2 v_TexCoord1;
layout(location = 5) out flat int v_EntityID;

void EmitVertex3D(mat4 model, vec3 position, vec3 normal, vec3 tangent, vec2 texCoord, vec2 texCoord1, int entityID)
{
	vec4 world = model * vec4(position, 1.0);
	mat3 normalMatrix = transpose(inverse(mat3(model)));
	v_WorldPosition = world.xyz;
	v_Normal = normalMatrix * normal;
	v_Tangent = mat3(model) * tangent;
	v_TexCoord = texCoord;
	v_TexCoord1 = texCoord1;
	v_EntityID = entityID;
	gl_Position = u_Camera.ViewProjection * world;
}
