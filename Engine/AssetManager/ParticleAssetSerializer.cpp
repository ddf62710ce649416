/*
 * Converts particle effects to and from YAML text held under a single "Particle" map. Saving emits
 * every field and list in a fixed order and hands the text to the asset file writer. Loading
 * starts from a freshly created effect, overlays the keys found in the text, then fills an empty
 * colour gradient or size curve from the start and end values. The key strings are the only link
 * between the two directions, so a field added or renamed on one side needs the same change on the
 * other.
 */
#include "AssetManager/ParticleAssetSerializer.h"

#include "AssetManager/YamlAssetFile.h"
#include "Utils/YamlValues.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>

namespace Zelvane {

namespace {
	// Bounds applied to TrailPoints on reading; the writer emits the field as it stands.
	constexpr int32_t MinTrailPoints = 2;
	constexpr int32_t MaxTrailPoints = 12;

	template<typename T>
	void Emit(YAML::Emitter& out, const char* key, const T& value)
	{
		out << YAML::Key << key << YAML::Value << value;
	}

	// The field's current value doubles as the fallback, so a key missing from the map leaves the
	// default the effect was created with.
	template<typename T>
	void Read(const YAML::Node& map, const char* key, T& field)
	{
		field = Yaml::ReadOr<T>(map[key], field);
	}

	// Element i of a flow item as a float, fallback when it is not a number.
	float Element(const YAML::Node& item, size_t i, float fallback)
	{
		return item[i].as<float>(fallback);
	}

	void EmitBursts(YAML::Emitter& out, const ParticleAsset& effect)
	{
		// Flow applies only to the next sequence, so the outer list stays in block style with one
		// bracketed pair per line, such as "- [1.5, 20]".
		out << YAML::Key << "Bursts" << YAML::Value << YAML::BeginSeq;
		for (const ParticleBurst& burst : effect.Bursts)
			out << YAML::Flow << YAML::BeginSeq << burst.Time << burst.Count << YAML::EndSeq;
		out << YAML::EndSeq;
	}

	// Items are [time, count] pairs, and an item of any other length is skipped. [1.5, 20] gives
	// 20 at time 1.5, while [x, 20] keeps the burst with time 0.
	void ReadBursts(const YAML::Node& node, std::vector<ParticleBurst>& bursts)
	{
		for (const auto& item : node)
			if (item.size() == 2)
				bursts.push_back({ Element(item, 0, 0.0f), item[1].as<int32_t>(0) });
	}

	// Items are [time, r, g, b, a]; any other length is dropped, so a colour without alpha is not
	// accepted. [0.5, 1, 0, 0, 1] is opaque red at time 0.5, and a channel that is not a number
	// becomes 1. Keys keep the order of the file, without sorting.
	void ReadGradient(const YAML::Node& node, std::vector<ParticleColorKey>& keys)
	{
		if (!node.IsSequence())
			return;
		for (const auto& item : node)
			if (item.size() == 5)
				keys.push_back({ Element(item, 0, 0.0f), glm::vec4(Element(item, 1, 1.0f), Element(item, 2, 1.0f), Element(item, 3, 1.0f), Element(item, 4, 1.0f)) });
	}

	void ReadCurve(const YAML::Node& node, std::vector<ParticleSizeKey>& keys)
	{
		if (!node.IsSequence())
			return;
		for (const auto& item : node)
			if (item.size() == 2)
				keys.push_back({ Element(item, 0, 0.0f), Element(item, 1, 1.0f) });
	}

	void ReadSubEmitters(const YAML::Node& node, std::vector<ParticleSubEmitter>& subEmitters)
	{
		for (const auto& item : node)
		{
			// The entry is added before its keys are read, so an item lacking some of them still
			// yields a sub-emitter with the struct's defaults for the rest.
			ParticleSubEmitter& sub = subEmitters.emplace_back();
			Read(item, "On", sub.On);
			Read(item, "Effect", sub.Effect);
			Read(item, "Count", sub.Count);
		}
	}

	void ReadEffect(const YAML::Node& map, ParticleAsset& effect)
	{
		Read(map, "Duration", effect.Duration);
		Read(map, "Looping", effect.Looping);
		Read(map, "PlayOnAwake", effect.PlayOnAwake);
		Read(map, "MaxParticles", effect.MaxParticles);
		Read(map, "Space", effect.Space);
		Read(map, "GravityModifier", effect.GravityModifier);
		Read(map, "GpuSimulate", effect.GpuSimulate);
		Read(map, "StartLifetime", effect.StartLifetime);
		Read(map, "StartSpeed", effect.StartSpeed);
		Read(map, "StartSize", effect.StartSize);
		Read(map, "StartRotation", effect.StartRotation);
		Read(map, "StartColor", effect.StartColor);
		Read(map, "RateOverTime", effect.RateOverTime);
		// The map is const, so looking up an absent key gives a node that tests false and adds
		// nothing to the map.
		if (const YAML::Node bursts = map["Bursts"])
			ReadBursts(bursts, effect.Bursts);
		Read(map, "EmitterShape", effect.EmitterShape);
		Read(map, "ShapeRadius", effect.ShapeRadius);
		Read(map, "ConeAngle", effect.ConeAngle);
		Read(map, "ColorOverLifetime", effect.ColorOverLifetime);
		Read(map, "ColorStart", effect.ColorStart);
		Read(map, "ColorEnd", effect.ColorEnd);
		if (const YAML::Node gradient = map["ColorGradient"])
			ReadGradient(gradient, effect.ColorGradient);
		Read(map, "SizeOverLifetime", effect.SizeOverLifetime);
		Read(map, "SizeStartMul", effect.SizeStartMul);
		Read(map, "SizeEndMul", effect.SizeEndMul);
		if (const YAML::Node curve = map["SizeCurve"])
			ReadCurve(curve, effect.SizeCurve);
		Read(map, "VelocityOverLifetime", effect.VelocityOverLifetime);
		Read(map, "VelocityAccel", effect.VelocityAccel);
		Read(map, "Damping", effect.Damping);
		Read(map, "Texture", effect.Texture);
		Read(map, "Blend", effect.Blend);
		Read(map, "SortingOrder", effect.SortingOrder);
		Read(map, "RenderAlign", effect.RenderAlign);
		Read(map, "StretchScale", effect.StretchScale);
		Read(map, "Trails", effect.Trails);
		Read(map, "TrailPoints", effect.TrailPoints);
		// Clamped after reading, so a hand-edited 1 becomes 2 and 40 becomes 12; a default kept
		// for a missing key passes through the same limits.
		effect.TrailPoints = std::clamp(effect.TrailPoints, MinTrailPoints, MaxTrailPoints);
		Read(map, "TrailWidth", effect.TrailWidth);
		Read(map, "TrailColor", effect.TrailColor);
		if (const YAML::Node subEmitters = map["SubEmitters"])
			ReadSubEmitters(subEmitters, effect.SubEmitters);
	}

	// Must run after the whole map is read, because it depends on the final start and end values.
	// With SizeStartMul 1 and SizeEndMul 0 an empty curve becomes the keys (0, 1) and (1, 0). Once
	// such an effect is saved, the keys are in the file, and changing only the start or end value
	// there no longer alters the list.
	void BuildDefaultLists(ParticleAsset& effect)
	{
		if (effect.ColorGradient.empty())
			effect.ColorGradient = { { 0.0f, effect.ColorStart }, { 1.0f, effect.ColorEnd } };
		if (effect.SizeCurve.empty())
			effect.SizeCurve = { { 0.0f, effect.SizeStartMul }, { 1.0f, effect.SizeEndMul } };
	}
}

std::string SerializeParticleAsset(const ParticleAsset& effect)
{
	YAML::Emitter out;
	out << YAML::BeginMap << YAML::Key << "Particle" << YAML::Value << YAML::BeginMap;
	Emit(out, "Duration", effect.Duration);
	Emit(out, "Looping", effect.Looping);
	Emit(out, "PlayOnAwake", effect.PlayOnAwake);
	Emit(out, "MaxParticles", effect.MaxParticles);
	Emit(out, "Space", effect.Space);
	Emit(out, "GravityModifier", effect.GravityModifier);
	Emit(out, "GpuSimulate", effect.GpuSimulate);
	Emit(out, "StartLifetime", effect.StartLifetime);
	Emit(out, "StartSpeed", effect.StartSpeed);
	Emit(out, "StartSize", effect.StartSize);
	Emit(out, "StartRotation", effect.StartRotation);
	Emit(out, "StartColor", effect.StartColor);
	Emit(out, "RateOverTime", effect.RateOverTime);
	EmitBursts(out, effect);
	Emit(out, "EmitterShape", effect.EmitterShape);
	Emit(out, "ShapeRadius", effect.ShapeRadius);
	Emit(out, "ConeAngle", effect.ConeAngle);
	Emit(out, "ColorOverLifetime", effect.ColorOverLifetime);
	Emit(out, "ColorStart", effect.ColorStart);
	Emit(out, "ColorEnd", effect.ColorEnd);
	out << YAML::Key << "ColorGradient" << YAML::Value << YAML::BeginSeq;
	for (const ParticleColorKey& key : effect.ColorGradient)
		out << YAML::Flow << YAML::BeginSeq << key.Time << key.Color.r << key.Color.g << key.Color.b << key.Color.a << YAML::EndSeq;
	out << YAML::EndSeq;
	Emit(out, "SizeOverLifetime", effect.SizeOverLifetime);
	Emit(out, "SizeStartMul", effect.SizeStartMul);
	Emit(out, "SizeEndMul", effect.SizeEndMul);
	out << YAML::Key << "SizeCurve" << YAML::Value << YAML::BeginSeq;
	for (const ParticleSizeKey& key : effect.SizeCurve)
		out << YAML::Flow << YAML::BeginSeq << key.Time << key.Value << YAML::EndSeq;
	out << YAML::EndSeq;
	Emit(out, "VelocityOverLifetime", effect.VelocityOverLifetime);
	Emit(out, "VelocityAccel", effect.VelocityAccel);
	Emit(out, "Damping", effect.Damping);
	// Handles are written as plain 64-bit numbers, here and for each sub-emitter's effect.
	Emit(out, "Texture", uint64_t(effect.Texture));
	Emit(out, "Blend", effect.Blend);
	Emit(out, "SortingOrder", effect.SortingOrder);
	Emit(out, "RenderAlign", effect.RenderAlign);
	Emit(out, "StretchScale", effect.StretchScale);
	Emit(out, "Trails", effect.Trails);
	Emit(out, "TrailPoints", effect.TrailPoints);
	Emit(out, "TrailWidth", effect.TrailWidth);
	Emit(out, "TrailColor", effect.TrailColor);
	out << YAML::Key << "SubEmitters" << YAML::Value << YAML::BeginSeq;
	for (const ParticleSubEmitter& sub : effect.SubEmitters)
	{
		out << YAML::BeginMap;
		Emit(out, "On", sub.On);
		Emit(out, "Effect", uint64_t(sub.Effect));
		Emit(out, "Count", sub.Count);
		out << YAML::EndMap;
	}
	out << YAML::EndSeq;
	out << YAML::EndMap << YAML::EndMap;
	// The emitter's text has no line break at its end, so one is added.
	return std::string(out.c_str()) + "\n";
}

// Returns null when the text cannot be read as a "Particle" map, discarding anything already
// filled in. The source string is passed along to the YAML reader to identify the text.
Ref<ParticleAsset> DeserializeParticleAsset(const std::string& text, AssetHandle handle, std::string_view source)
{
	Ref<ParticleAsset> effect = CreateParticleAsset();
	effect->Handle = handle;
	if (!ReadYamlAssetText(text, "Particle", source, [&](const YAML::Node& map) { ReadEffect(map, *effect); }))
		return nullptr;
	BuildDefaultLists(*effect);
	return effect;
}

void ParticleAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	// The type test guards the cast below; a null asset or one of another type writes nothing and
	// leaves the file as it was.
	if (asset && asset->GetAssetType() == AssetType::Particle)
		WriteAssetFile(metadata, SerializeParticleAsset(*asset.As<ParticleAsset>()));
}

bool ParticleAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	Ref<ParticleAsset> effect = DeserializeParticleAsset(ReadAssetFileText(metadata), metadata.Handle, metadata.FilePath.string());
	// On failure the caller's reference keeps its previous value.
	if (!effect)
		return false;
	asset = effect;
	return true;
}

}
