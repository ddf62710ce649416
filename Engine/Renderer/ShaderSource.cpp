/*
 * Handles shader files as text, before any compiler sees them: it takes paths apart and joins
 * them, splits a source into its stage sections, gathers included text and hashes it.
 * SplitShaderStages keys the sections through ShaderStageKey, and ShaderStageFromKey reverses that
 * mapping. CollectShaderIncludes appends to the string that HashShaderSource can then reduce to a
 * cache key, so a change in an included file changes the hash input too.
 */
#include "Renderer/ShaderSource.h"

#include "Core/Log.h"
#include "Files/VFS.h"

#include <cctype>

namespace Zelvane {

namespace {
	constexpr std::string_view Separators = "/\\";
	constexpr int MaxIncludeDepth = 8;
	// Files read for one shader's hash at most: the depth alone would let a file that names
	// itself ten times cost 10^9 reads.
	constexpr int MaxIncludeReads = 1024;

	bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}

std::string_view ShaderFileName(std::string_view filePath)
{
	// The result is a view into the caller's characters. A path that ends in a separator gives an
	// empty name.
	const size_t slash = filePath.find_last_of(Separators);
	return slash == std::string_view::npos ? filePath : filePath.substr(slash + 1);
}

std::string ShaderNameFromPath(std::string_view filePath)
{
	const std::string_view fileName = ShaderFileName(filePath);
	const size_t dot = fileName.rfind('.');
	// Only the last extension goes: "Lit.v2.glsl" becomes "Lit.v2". A name whose only dot comes
	// first, such as ".glsl", stays whole.
	return std::string(dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot));
}

std::string ShaderSourceFolder(std::string_view filePath)
{
	size_t slash = filePath.find_last_of(Separators);
	if (slash == std::string_view::npos)
		return {};
	// "a//b" has the folder "a"; a root stays a root.
	while (slash > 0 && IsSeparator(filePath[slash - 1]))
		--slash;
	// For "/a.glsl" the separator is at 0, so one character is kept and the folder is "/" instead
	// of empty.
	return std::string(filePath.substr(0, slash == 0 ? 1 : slash));
}

std::string JoinShaderPath(std::string_view folder, std::string_view name)
{
	const bool hasDrive = name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
	if (folder.empty() || hasDrive || (!name.empty() && IsSeparator(name[0])))
		return std::string(name);
	std::string joined(folder);
	// A root folder already ends in a separator: "/" and "a.glsl" join to "/a.glsl".
	if (!IsSeparator(joined.back()))
		joined += '/';
	joined += name;
	return joined;
}

namespace {
	// The walk behind CollectShaderIncludes; reads counts the files read so far.
	void CollectIncludes(const std::string& text, const std::string& folder, std::string& hashText, int depth, int& reads)
	{
		if (depth > MaxIncludeDepth)
			return;

		constexpr std::string_view Directive = "#include";
		size_t pos = 0;
		while ((pos = text.find(Directive, pos)) != std::string::npos)
		{
			const size_t lineEnd = text.find('\n', pos);
			const size_t open = text.find('"', pos);
			// The quote must be on the directive's line; otherwise the search goes on after the
			// directive. On a last line without a newline, lineEnd is npos and no quote lies
			// beyond it.
			if (open == std::string::npos || lineEnd < open)
			{
				pos += Directive.size();
				continue;
			}
			const size_t close = text.find('"', open + 1);
			// The count goes one past the limit before the walk stops, which is how
			// CollectShaderIncludes tells a cut-off walk from one that used exactly 1024 reads.
			if (close == std::string::npos || ++reads > MaxIncludeReads)
				return;

			const std::string content = VFS::Get().ReadText(JoinShaderPath(folder, std::string_view(text).substr(open + 1, close - open - 1)));
			hashText += content;
			CollectIncludes(content, folder, hashText, depth + 1, reads);
			pos = close + 1;
		}
	}
}

void CollectShaderIncludes(const std::string& text, const std::string& folder, std::string& hashText, int depth)
{
	int reads = 0;
	CollectIncludes(text, folder, hashText, depth, reads);
	if (reads > MaxIncludeReads)
		ZV_CORE_WARN("[Shader] More than {0} includes below '{1}'; the rest is left out of the source hash", MaxIncludeReads, folder);
}

uint32_t HashShaderSource(std::string_view hashText)
{
	constexpr uint32_t Prime = 0x01000193;
	uint32_t hash = 0x811C9DC5;
	for (const char c : hashText)
	{
		// Sign extension makes bytes from 0x80 up flip the upper 24 bits as well: 0xE9 enters as
		// 0xFFFFFFE9. Hashing unsigned bytes would give other keys for non-ASCII text.
		hash ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
		hash *= Prime;
	}
	return hash * Prime;
}

uint32_t ShaderStageKey(std::string_view stageName, ShaderStageKeys keys)
{
	uint32_t stage = 0;
	if (stageName == "vertex")
		stage = ShaderStage::Vertex;
	else if (stageName == "fragment" || stageName == "pixel")
		stage = ShaderStage::Fragment;
	else if (stageName == "compute")
		stage = ShaderStage::Compute;

	switch (keys)
	{
	case ShaderStageKeys::OpenGL:
		return stage == ShaderStage::Vertex ? 0x8B31 : stage == ShaderStage::Fragment ? 0x8B30 : stage == ShaderStage::Compute ? 0x91B9 : 0;
	case ShaderStageKeys::Vulkan:
		return stage == ShaderStage::Fragment ? 16 : stage == ShaderStage::Compute ? 32 : 1;
	case ShaderStageKeys::DirectX12:
		return stage == ShaderStage::Fragment ? 1 : stage == ShaderStage::Compute ? 2 : 0;
	}
	return 0;
}

uint32_t ShaderStageFromKey(uint32_t key, ShaderStageKeys keys)
{
	for (const uint32_t stage : { uint32_t(ShaderStage::Vertex), uint32_t(ShaderStage::Fragment), uint32_t(ShaderStage::Compute) })
	{
		// Tries the stages in turn and compares their keys, so the numbers live in ShaderStageKey
		// alone. Key 0 means vertex for DirectX12 but no stage for OpenGL.
		if (ShaderStageKey(ShaderStageWord(stage), keys) == key)
			return stage;
	}
	return 0;
}

const char* ShaderStageWord(uint32_t stage)
{
	switch (stage)
	{
	case ShaderStage::Vertex: return "vertex";
	case ShaderStage::Fragment: return "fragment";
	case ShaderStage::Compute: return "compute";
	default: return "unknown";
	}
}

ShaderStageMap SplitShaderStages(const std::string& source, ShaderStageKeys keys)
{
	constexpr std::string_view TypeToken = "#type";
	ShaderStageMap sections;
	size_t pos = source.find(TypeToken);
	while (pos != std::string::npos)
	{
		size_t eol = source.find_first_of("\r\n", pos);
		if (eol == std::string::npos)
			eol = source.size();
		// Exactly one character after "#type" is skipped; the name is not trimmed.
		const size_t nameStart = pos + TypeToken.size() + 1;
		const std::string_view name = nameStart < eol ? std::string_view(source).substr(nameStart, eol - nameStart) : std::string_view();

		// Blank lines after the "#type" line are skipped and do not enter the section.
		const size_t next = source.find_first_not_of("\r\n", eol);
		// A "#type" line that ends the text has no section to store.
		if (next == std::string::npos)
			break;
		pos = source.find(TypeToken, next);
		// The section runs up to the next "#type" or the end of the text. When two names map to
		// the same key, the later section replaces the earlier one.
		sections[ShaderStageKey(name, keys)] = source.substr(next, pos == std::string::npos ? std::string::npos : pos - next);
	}
	return sections;
}

}
