// libFuzzer target for the readers of the engine's own asset files. ZELVANE_FUZZ_READER picks
// the reader: registry, stringtable, tile, palette or tilemap. A read must never crash; a read
// that succeeds must give an asset whose saved form reads back to the same asset.

#include "Application/Application.h"
#include "AssetManager/EditorAssetManager.h"
#include "AssetManager/StringTableSerializer.h"
#include "AssetManager/TileSerializers.h"
#include "Window/Window.h"
#include "Core/Log.h"
#include "Platform/Linux/FileSystem.h"
#include "Project/Project.h"
#include "System/File/VFS.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>

using namespace Zelvane;

namespace {

enum class Reader { Registry, StringTable, Tile, Palette, Tilemap };
// Set once in LLVMFuzzerInitialize and only read afterwards, so one process fuzzes one reader.
Reader s_Reader = Reader::Registry;
// Filled for the registry reader alone; the other readers work from memory and leave it null.
std::unique_ptr<Application> s_Application;
// Kept here because the atexit handler can capture nothing and so could not see a local of
// StartProject.
std::filesystem::path s_ProjectFolder;

// Aborts instead of returning, so that libFuzzer takes a broken invariant for a crash and keeps
// the input that caused it.
void Check(bool condition, const char* what)
{
	if (!condition)
	{
		std::fprintf(stderr, "invariant broken: %s\n", what);
		std::abort();
	}
}

// NaN is unequal to itself, so a file holding one would seem changed after a correct round trip;
// two NaNs therefore count as the same.
bool SameFloat(float a, float b)
{
	return a == b || (std::isnan(a) && std::isnan(b));
}

bool SameVector(const glm::vec4& a, const glm::vec4& b)
{
	return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z) && SameFloat(a.w, b.w);
}

// A project in a scratch folder with a few asset files for the registry's relocation walk.
void StartProject()
{
	// The process id gives fuzz workers running side by side a folder each, and the removal clears
	// what an earlier process with the same id left.
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zelvane-registry-fuzz-" + std::to_string(getpid()));
	std::filesystem::remove_all(folder);
	s_ProjectFolder = folder;
	// The error_code overload does not throw on a file system error; an exception leaving an
	// atexit handler would end in std::terminate.
	std::atexit([] {
		std::error_code error;
		std::filesystem::remove_all(s_ProjectFolder, error);
	});
	// Two of the files are called a.png, so a search by file name alone finds more than one
	// candidate.
	for (const char* file : { "Assets/a.png", "Assets/Textures/a.png", "Assets/Textures/b.zvtile", "Assets/Sound/c.wav" })
	{
		std::filesystem::create_directories((folder / file).parent_path());
		FileSystem::WriteReplacing(folder / file, "x");
	}
	Window::SetFactory([](const WindowProps&) { return std::unique_ptr<Window>(); });
	ApplicationSpecification specification;
	specification.IsRuntime = true; // the manager then reads its registry and does no scan
	s_Application = std::make_unique<Application>(specification);
	if (auto logger = Log::GetCoreLogger())
		logger->set_level(spdlog::level::off); // a line per input would slow the run

	// FuzzRegistry takes the registry path from the active project, so one has to be active before
	// the first input.
	Ref<Project> project = Ref<Project>::Create();
	project->GetConfig().ProjectDirectory = folder;
	project->GetConfig().AssetDirectory = "Assets";
	Project::SetActive(project);
}

using RecordSet = std::map<uint64_t, std::tuple<AssetType, std::string>>;

// Collects what a saved registry has to preserve, keyed by handle, so two managers compare equal
// whatever order they list their assets in.
RecordSet Records(EditorAssetManager& manager)
{
	RecordSet records;
	// The kinds are walked by number. One with a value above 22 would go uncompared until this
	// bound is raised.
	for (uint16_t type = 0; type <= 22; type++)
		for (AssetHandle handle : manager.GetAllAssetsOfType(AssetType(type)))
		{
			const AssetMetadata& record = manager.GetMetadata(handle);
			Check(record.Handle != 0 && record.Type != AssetType::None, "a stored record has a handle and a kind");
			std::string path = record.FilePath.string();
			// Makes the separators alike, so that Textures\a.png and Textures/a.png count as one
			// path.
			std::replace(path.begin(), path.end(), '\\', '/');
			if (!path.empty()) // not written, so not compared
				records[handle] = { record.Type, path };
		}
	return records;
}

// Plants the input as the project's registry file, lets one manager read and save it, then has a
// second manager read the result.
void FuzzRegistry(const uint8_t* data, size_t size)
{
	const std::filesystem::path file = Project::GetAssetRegistryPath();
	FileSystem::WriteReplacing(file, std::string_view(reinterpret_cast<const char*>(data), size));
	Ref<EditorAssetManager> manager = Ref<EditorAssetManager>::Create();
	// Taken before the save, so this is what the input itself gave.
	const RecordSet records = Records(*manager);
	manager->SerializeAssetRegistry();
	// Lets go of the first manager, so that the rest depends on the file alone.
	manager = nullptr;
	if (FileSystem::ReadText(file.string()) == std::string(reinterpret_cast<const char*>(data), size))
		return; // left alone as damaged, or written back unchanged

	// The bytes have changed, so the file now holds the manager's own output, which has to read
	// back without loss.
	Ref<EditorAssetManager> again = Ref<EditorAssetManager>::Create();
	Check(Records(*again) == records, "a written registry reads back to the same records");
}

// Texts that the YAML emitter keeps byte for byte: well-formed UTF-8 without noncharacters.
// Once it quotes a text (for a control character, say) it writes U+FFFD for anything else.
bool IsKeptText(const std::string& text)
{
	// Indexed by sequence length. The bytes C0 80 claim length 2 but decode to 0, which is below
	// 0x80, so they are refused.
	static constexpr uint32_t Least[] = { 0, 0, 0x80, 0x800, 0x10000 }; // shorter forms are overlong
	for (size_t i = 0; i < text.size();)
	{
		const auto lead = uint8_t(text[i]);
		// The top bits of the lead byte give the length: 0xE2 is 1110 0010, so 3. A stray
		// continuation byte such as 0x80 fits no form and gives 0.
		const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
		if (length == 0 || i + length > text.size())
			return false;
		// The mask keeps the payload bits of the lead byte. For E2 82 AC it is 0x0F, leaving 2;
		// the next two bytes add six bits each, giving 0x82 and then 0x20AC.
		uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
		for (size_t k = 1; k < length; k++)
		{
			const auto next = uint8_t(text[i + k]);
			if ((next >> 6) != 0x2)
				return false;
			code = (code << 6) | (next & 0x3Fu);
		}
		const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
		// The masked test catches the last two codes of each plane, for example 0xFFFE and
		// 0x1FFFF.
		const bool noncharacter = (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
		if (code < Least[length] || code > 0x10FFFF || surrogate || noncharacter)
			return false;
		i += length;
	}
	return true;
}

bool AllTextsKept(const StringTable& table)
{
	for (const std::string& language : table.Languages)
		if (!IsKeptText(language))
			return false;
	for (const StringTableEntry& entry : table.Entries)
	{
		if (!IsKeptText(entry.Key))
			return false;
		for (const std::string& value : entry.Values)
			if (!IsKeptText(value))
				return false;
	}
	return true;
}

void FuzzStringTable(const std::string& text)
{
	Ref<StringTable> table = DeserializeStringTable(text, 1, "fuzz");
	if (!table)
		return;
	Check(!table->Languages.empty(), "a table has a language");
	// The results are ignored, as the calls need only survive. The modulo can land one past the
	// last language: with 2 languages and 5 values, 5 % 3 is 2.
	for (const StringTableEntry& entry : table->Entries)
		table->Lookup(entry.Key, entry.Values.size() % (table->Languages.size() + 1));
	// A text the emitter would alter cannot come back equal, so such a table is excused from the
	// round trip but not from the checks above.
	if (!AllTextsKept(*table))
		return;
	Ref<StringTable> again = DeserializeStringTable(SerializeStringTable(*table), 1, "again");
	Check(again != nullptr, "a saved table reads back");
	Check(again->Languages == table->Languages, "languages survive");
	// The sizes must agree before the loop, which uses one index for both lists.
	Check(again->Entries.size() == table->Entries.size(), "entries survive");
	for (size_t i = 0; i < table->Entries.size(); i++)
		Check(again->Entries[i].Key == table->Entries[i].Key && again->Entries[i].Values == table->Entries[i].Values, "texts survive");
}

void FuzzTile(const std::string& text)
{
	Ref<TileAsset> tile = DeserializeTile(text, 1, "fuzz");
	if (!tile)
		return;
	Ref<TileAsset> again = DeserializeTile(SerializeTile(*tile), 1, "again");
	Check(again != nullptr, "a saved tile reads back");
	// The float fields go through SameFloat and SameVector, because a tile may hold NaN and still
	// be read.
	Check(again->Texture == tile->Texture && again->Collides == tile->Collides && SameFloat(again->AnimationFPS, tile->AnimationFPS)
			&& SameVector(again->UVRect, tile->UVRect) && SameVector(again->Color, tile->Color)
			&& again->AnimationFrames == tile->AnimationFrames,
		"tile values survive");
}

void FuzzPalette(const std::string& text)
{
	Ref<TilePaletteAsset> palette = DeserializeTilePalette(text, 1, "fuzz");
	if (!palette)
		return;
	Ref<TilePaletteAsset> again = DeserializeTilePalette(SerializeTilePalette(*palette), 1, "again");
	Check(again != nullptr, "a saved palette reads back");
	Check(again->Tiles == palette->Tiles && again->SourceTexture == palette->SourceTexture && again->CellPixels == palette->CellPixels,
		"palette values survive");
}

void FuzzTilemap(const uint8_t* data, size_t size)
{
	Ref<TilemapAsset> tilemap = DeserializeTilemap(data, size, 1, "fuzz");
	if (!tilemap)
		return;
	// Bounds the cells by the input length: 3 cells need at least 12 + 48 = 60 bytes. A large
	// count in a short input must not produce cells from nothing.
	Check(size >= 12 + 16 * tilemap->Cells.size(), "no more cells than the bytes hold");
	const std::string bytes = SerializeTilemap(*tilemap);
	Ref<TilemapAsset> again = DeserializeTilemap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1, "again");
	Check(again != nullptr && again->Cells == tilemap->Cells, "a saved map reads back");
}

}

// Runs once, before the first input. A misspelt reader name aborts, since falling back to the
// registry would quietly fuzz the wrong reader; a variable that is not set does mean the registry.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	const char* reader = std::getenv("ZELVANE_FUZZ_READER");
	const std::string name = reader ? reader : "registry";
	if (name == "stringtable")
		s_Reader = Reader::StringTable;
	else if (name == "tile")
		s_Reader = Reader::Tile;
	else if (name == "palette")
		s_Reader = Reader::Palette;
	else if (name == "tilemap")
		s_Reader = Reader::Tilemap;
	else if (name != "registry")
	{
		std::fprintf(stderr, "unknown ZELVANE_FUZZ_READER '%s'\n", name.c_str());
		std::abort();
	}
	if (s_Reader == Reader::Registry)
		StartProject();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// Built from pointer and length, because the data has no terminator and may hold zero bytes.
	const std::string text(reinterpret_cast<const char*>(data), size);
	switch (s_Reader)
	{
		case Reader::Registry: FuzzRegistry(data, size); break;
		case Reader::StringTable: FuzzStringTable(text); break;
		case Reader::Tile: FuzzTile(text); break;
		case Reader::Palette: FuzzPalette(text); break;
		case Reader::Tilemap: FuzzTilemap(data, size); break;
	}
	return 0;
}
