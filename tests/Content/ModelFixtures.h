#pragma once

// Small model files that the import tests write.
#include <fmt/format.h>
#include <yaml-cpp/binary.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace Zelvane::Testing {

inline void Write(const std::filesystem::path& path, const std::string& text)
{
	if (path.has_parent_path())
		std::filesystem::create_directories(path.parent_path());
	std::ofstream(path, std::ios::binary) << text;
}

// A quad and a triangle one unit up, the triangle's object also holding a line.
inline constexpr const char* QuadAndTriangle = R"(mtllib shapes.mtl
o Quad
usemtl Red
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
f 1 2 3 4
o Tri
usemtl Blue
v 0 0 5
v 1 0 5
v 0 1 5
v 3 3 3
v 4 4 4
f 5 6 7
l 8 9
)";

template<typename T>
void AppendValues(std::vector<uint8_t>& bytes, std::initializer_list<T> values)
{
	for (T value : values)
	{
		const size_t at = bytes.size();
		bytes.resize(at + sizeof(T));
		std::memcpy(bytes.data() + at, &value, sizeof(T));
	}
}

// Root holds Arm (one up) holding Hand (one up), and Body (two along x), which draws a
// triangle. Skinned: Body's triangle is weighted 0.25 to Arm and 0.25 to Hand, and a clip
// "Wave" turns Arm. Otherwise Hand draws the triangle too. Without a mesh: the nodes and the clip.
inline std::string ArmModel(bool skinned, bool withMesh = true)
{
	std::vector<uint8_t> bytes;
	AppendValues<float>(bytes, { 0, 0, 0, 1, 0, 0, 0, 1, 0 });                               // 0: positions
	AppendValues<uint8_t>(bytes, { 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0 });                    // 36: joints
	AppendValues<float>(bytes, { 0.25f, 0.25f, 0, 0, 0.25f, 0.25f, 0, 0, 0.25f, 0.25f, 0, 0 }); // 48: weights
	AppendValues<float>(bytes, { 0, 1 });                                                    // 96: times
	AppendValues<float>(bytes, { 0, 0, 0, 1, 0, 0, 0.7071068f, 0.7071068f });                // 104: rotations
	for (int matrix = 0; matrix < 2; matrix++)                                               // 136: inverse binds
		AppendValues<float>(bytes, { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 });
	const std::string uri = "data:application/octet-stream;base64," + YAML::EncodeBase64(bytes.data(), bytes.size());

	const bool clip = skinned || !withMesh;
	const std::string attributes = skinned ? R"("POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2)" : R"("POSITION": 0)";
	const std::string bodyMesh = !withMesh ? "" : skinned ? R"(, "mesh": 0, "skin": 0)" : R"(, "mesh": 0)";
	const std::string handMesh = withMesh && !skinned ? R"(, "mesh": 0)" : "";
	const std::string mesh = withMesh
		? fmt::format(R"("meshes": [{{ "name": "Triangle", "primitives": [{{ "attributes": {{ {} }} }}] }}],)", attributes)
		: "";
	const std::string skin = skinned ? R"("skins": [{ "joints": [1, 2], "inverseBindMatrices": 5 }],)" : "";
	const std::string animation = clip ? R"("animations": [{ "name": "Wave",
    "channels": [{ "sampler": 0, "target": { "node": 1, "path": "rotation" } }],
    "samplers": [{ "input": 3, "output": 4 }] }],)"
									   : "";
	return fmt::format(R"({{
  "asset": {{ "version": "2.0" }},
  "scene": 0,
  "scenes": [{{ "nodes": [0] }}],
  "nodes": [
    {{ "name": "Root", "children": [1, 3] }},
    {{ "name": "Arm", "translation": [0, 1, 0], "children": [2] }},
    {{ "name": "Hand", "translation": [0, 1, 0]{handMesh} }},
    {{ "name": "Body", "translation": [2, 0, 0]{bodyMesh} }}
  ],
  {mesh}
  {skin}
  {animation}
  "buffers": [{{ "byteLength": {length}, "uri": "{uri}" }}],
  "bufferViews": [
    {{ "buffer": 0, "byteOffset": 0, "byteLength": 36 }},
    {{ "buffer": 0, "byteOffset": 36, "byteLength": 12 }},
    {{ "buffer": 0, "byteOffset": 48, "byteLength": 48 }},
    {{ "buffer": 0, "byteOffset": 96, "byteLength": 8 }},
    {{ "buffer": 0, "byteOffset": 104, "byteLength": 32 }},
    {{ "buffer": 0, "byteOffset": 136, "byteLength": 128 }}
  ],
  "accessors": [
    {{ "bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0] }},
    {{ "bufferView": 1, "componentType": 5121, "count": 3, "type": "VEC4" }},
    {{ "bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC4" }},
    {{ "bufferView": 3, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1] }},
    {{ "bufferView": 4, "componentType": 5126, "count": 2, "type": "VEC4" }},
    {{ "bufferView": 5, "componentType": 5126, "count": 2, "type": "MAT4" }}
  ]
}})",
		fmt::arg("handMesh", handMesh), fmt::arg("bodyMesh", bodyMesh), fmt::arg("mesh", mesh), fmt::arg("skin", skin),
		fmt::arg("animation", animation), fmt::arg("length", bytes.size()), fmt::arg("uri", uri));
}

// A triangle along x and z in an ASCII FBX file whose settings say z is up and y is to the front.
inline constexpr const char* ZUpTriangle = R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
GlobalSettings:  {
	Version: 1000
	Properties70:  {
		P: "UpAxis", "int", "Integer", "",2
		P: "UpAxisSign", "int", "Integer", "",1
		P: "FrontAxis", "int", "Integer", "",1
		P: "FrontAxisSign", "int", "Integer", "",1
		P: "CoordAxis", "int", "Integer", "",0
		P: "CoordAxisSign", "int", "Integer", "",1
		P: "UnitScaleFactor", "double", "Number", "",1
	}
}
Objects:  {
	Geometry: 1000, "Geometry::Tri", "Mesh" {
		Vertices: *9 {
			a: 0,0,0,1,0,0,0,0,1
		}
		PolygonVertexIndex: *3 {
			a: 0,1,-3
		}
		GeometryVersion: 124
	}
	Model: 2000, "Model::Tri", "Mesh" {
		Version: 232
	}
}
Connections:  {
	C: "OO",1000,2000
	C: "OO",2000,0
}
)";

inline constexpr const char* ShapesMaterials = "newmtl Red\nKd 1 0 0\nnewmtl Blue\nKd 0 0 1\n";

}
