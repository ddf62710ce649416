/*
 * Reduces a bone name to a key by steps whose order matters: the side suffix is cut while its
 * separator is still there, and aliases are looked up on the bare name. For example,
 * "rig:UpperArm_L" becomes "upperarm_l", then "upperarm", then "shoulder", and ends as
 * "shoulderl".
 */
#include "Content/BoneNames.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>

namespace Zelvane {

namespace {
	struct SideSuffix
	{
		std::string_view Suffix;
		char Side;
	};
	constexpr SideSuffix SideSuffixTable[] = {
		{ "_left", 'l' }, { "_right", 'r' }, { "_l", 'l' }, { "_r", 'r' }, { ".l", 'l' }, { ".r", 'r' },
	};

	const std::unordered_map<std::string, std::string>& BoneAliasTable()
	{
		static const std::unordered_map<std::string, std::string> table = {
			{ "pelvis", "hips" }, { "upperarm", "shoulder" }, { "lowerarm", "elbow" }, { "forearm", "elbow" },
			{ "thigh", "upperleg" }, { "upleg", "upperleg" }, { "calf", "lowerleg" }, { "shin", "lowerleg" },
			{ "leg", "lowerleg" }, { "neck01", "neck" }, { "foot", "foot" }, { "ankle", "foot" },
		};
		return table;
	}
}

std::string NormalizeBoneName(std::string name)
{
	for (char& c : name)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

	if (const size_t colon = name.rfind(':'); colon != std::string::npos)
		name.erase(0, colon + 1);

	char side = 0;
	for (const SideSuffix& row : SideSuffixTable)
	{
		if (name.ends_with(row.Suffix))
		{
			name.resize(name.size() - row.Suffix.size());
			side = row.Side;
			break;
		}
	}

	std::erase_if(name, [](char c) { return c == ' ' || c == '-' || c == '.' || c == '_'; });

	const auto& aliases = BoneAliasTable();
	// The alias has to match the whole name, so "leg" becomes "lowerleg" while "upperleg" stays as
	// it is.
	if (const auto alias = aliases.find(name); alias != aliases.end())
		name = alias->second;
	// Added after the alias lookup, since the table holds no sided names.
	if (side)
		name += side;
	return name;
}

}
