// libFuzzer target for the readers of the engine's own asset and project files.
// ZELVANE_FUZZ_READER picks the reader: registry, stringtable, tile, palette, tilemap,
// runtimeregistry, project, settings, material, mixer or image. A read must never crash; a read
// that succeeds must give an asset whose saved form reads back to the same asset (or, for the
// last six, one that reads back at all).

#include "App/Application.h"
#include "Asset/AssetSerializer.h"
#include "AssetManager/EditorAssetManager.h"
#include "AssetManager/RuntimeAssetManager.h"
#include "Audio/AudioMixerSerializer.h"
#include "Content/Material.h"
#include "Content/MaterialSerializer.h"
#include "AssetManager/StringTableSerializer.h"
#include "AssetManager/TileSerializers.h"
#include "Window/Window.h"
#include "Core/Log.h"
#include "OS/FileSystem.h"
#include "Project/ApplicationSettings.h"
#include "Project/Project.h"
#include "Project/ProjectSerializer.h"
#include "Files/VFS.h"
#include "Files/ImageLoad.h"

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

// The order of the values matters: LLVMFuzzerInitialize starts a scratch project for Registry and
// for each value from RuntimeRegistry onwards. StringTable, Tile, Palette and Tilemap work purely
// in memory and must stay between the two, and a new reader that needs files belongs after them.
enum class Reader { Registry, StringTable, Tile, Palette, Tilemap, RuntimeRegistry, Project, Settings, Material, Mixer, Image };
const std::map<std::string, Reader> s_Readers = {
	{ "registry", Reader::Registry }, { "stringtable", Reader::StringTable }, { "tile", Reader::Tile },
	{ "palette", Reader::Palette }, { "tilemap", Reader::Tilemap }, { "runtimeregistry", Reader::RuntimeRegistry },
	{ "project", Reader::Project }, { "settings", Reader::Settings }, { "material", Reader::Material },
	{ "mixer", Reader::Mixer }, { "image", Reader::Image },
};
// Set once in LLVMFuzzerInitialize, which libFuzzer calls before the first input, so one process
// exercises one reader.
Reader s_Reader = Reader::Registry;
// Held for the life of the process, because the inputs after StartProject run against this one
// application.
std::unique_ptr<Application> s_Application;
std::filesystem::path s_ProjectFolder;

// Aborting makes libFuzzer record the current input as a crash, so a broken invariant is reported
// just like a memory error. It also means that code after a Check may rely on its condition, such
// as a pointer not being null.
void Check(bool condition, const char* what)
{
	if (!condition)
	{
		std::fprintf(stderr, "invariant broken: %s\n", what);
		std::abort();
	}
}

// NaN differs from itself under ==, so a file that holds NaN would fail the round trip although
// the value survived. Two NaNs therefore count as the same, whatever their bits; 0 and -0 are
// equal as well.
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
	// The process id in the name keeps fuzzers that run side by side out of each other's files. A
	// folder left behind under the same id is removed first.
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zelvane-registry-fuzz-" + std::to_string(getpid()));
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder);
	// Kept in a static because the exit handler below has to be a lambda without captures to
	// convert to the plain function pointer that atexit takes.
	s_ProjectFolder = folder;
	// The runtime registry, the settings and the VFS reads are relative to the working folder.
	if (chdir(folder.c_str()) != 0)
		std::abort();
	// The project file sets the audio output mode, which starts the process's audio manager.
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	std::atexit([] {
		// With an error code the removal reports failure instead of throwing, and an exception
		// leaving an exit handler would terminate the process.
		std::error_code error;
		std::filesystem::remove_all(s_ProjectFolder, error);
	});
	// Two of the files share the name a.png in different folders, so a lookup by file name alone
	// can meet more than one candidate. Their content is a single letter and is no real image,
	// tile or sound.
	for (const char* file : { "Assets/a.png", "Assets/Textures/a.png", "Assets/Textures/b.zvtile", "Assets/Sound/c.wav" })
	{
		std::filesystem::create_directories((folder / file).parent_path());
		FileSystem::WriteReplacing(folder / file, "x");
	}
	// The factory hands out an empty pointer, so no real window is opened; it has to be set before
	// the Application is created.
	Window::SetFactory([](const WindowProps&) { return std::unique_ptr<Window>(); });
	ApplicationSpecification specification;
	specification.IsRuntime = true; // the manager then reads its registry and does no scan
	s_Application = std::make_unique<Application>(specification);
	if (auto logger = Log::GetCoreLogger())
		logger->set_level(spdlog::level::off); // a line per input would slow the run

	Ref<Project> project = Ref<Project>::Create();
	project->GetConfig().ProjectDirectory = folder;
	project->GetConfig().AssetDirectory = "Assets";
	// FuzzRegistry asks Project for the registry's path without naming a project, so one has to be
	// active before the first input arrives.
	Project::SetActive(project);
}

using RecordSet = std::map<uint64_t, std::tuple<AssetType, std::string>>;

// Takes a copy of what the manager holds, keyed by handle, so two managers can be compared after
// the first is gone. The map's order makes the comparison independent of the order in which the
// manager lists its handles.
RecordSet Records(EditorAssetManager& manager)
{
	RecordSet records;
	for (uint16_t type = 0; type <= 22; type++)
		for (AssetHandle handle : manager.GetAllAssetsOfType(AssetType(type)))
		{
			const AssetMetadata& record = manager.GetMetadata(handle);
			Check(record.Handle != 0 && record.Type != AssetType::None, "a stored record has a handle and a kind");
			std::string path = record.FilePath.string();
			// Both separators are folded into one, so a path written as Textures\b.zvtile equals
			// Textures/b.zvtile when it comes back.
			std::replace(path.begin(), path.end(), '\\', '/');
			if (!path.empty()) // not written, so not compared
				records[handle] = { record.Type, path };
		}
	return records;
}

// The input becomes the registry file, one manager reads it and writes it out, and a second
// manager must then hold the same records. The records are taken before the write, so they show
// what was read from the input.
void FuzzRegistry(const uint8_t* data, size_t size)
{
	const std::filesystem::path file = Project::GetAssetRegistryPath();
	FileSystem::WriteReplacing(file, std::string_view(reinterpret_cast<const char*>(data), size));
	Ref<EditorAssetManager> manager = Ref<EditorAssetManager>::Create();
	const RecordSet records = Records(*manager);
	manager->SerializeAssetRegistry();
	// The first manager is let go before the second is created, so that the second gets its
	// records from the file.
	manager = nullptr;
	// If the bytes on disk still equal the input, a second read would only repeat the first, so
	// there is nothing to compare.
	if (FileSystem::ReadText(file.string()) == std::string(reinterpret_cast<const char*>(data), size))
		return; // left alone as damaged, or written back unchanged

	Ref<EditorAssetManager> again = Ref<EditorAssetManager>::Create();
	Check(Records(*again) == records, "a written registry reads back to the same records");
}

// Texts that the YAML emitter keeps byte for byte: well-formed UTF-8 without noncharacters.
// Once it quotes a text (for a control character, say) it writes U+FFFD for anything else.
bool IsKeptText(const std::string& text)
{
	// Indexed by sequence length, with entry 0 unused. The bytes C0 80 decode to 0 in two bytes,
	// which is below 0x80, so the text is rejected.
	static constexpr uint32_t Least[] = { 0, 0, 0x80, 0x800, 0x10000 }; // shorter forms are overlong
	for (size_t i = 0; i < text.size();)
	{
		const auto lead = uint8_t(text[i]);
		// The lead byte's high bits give the length. A stray continuation byte (0x80 to 0xBF) or a
		// lead of 0xF8 and above gets 0 and is rejected below.
		const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
		// This has to come before the inner loop, which reads length - 1 further bytes without a
		// bounds check of its own.
		if (length == 0 || i + length > text.size())
			return false;
		// The mask strips the length bits from the lead byte. For C3 A9 the length is 2, the mask
		// is 0x1F and the code starts as 3; the next byte makes it (3 << 6) | 0x29 = 0xE9.
		uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
		for (size_t k = 1; k < length; k++)
		{
			const auto next = uint8_t(text[i + k]);
			if ((next >> 6) != 0x2)
				return false;
			code = (code << 6) | (next & 0x3Fu);
		}
		const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
		// The second test ignores the plane, so it catches the last two code points of each one,
		// such as 0xFFFE, 0xFFFF and 0x1FFFF.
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
	// The language index runs from 0 up to the number of languages, so it can be one past the
	// last: with two languages and two values, 2 % 3 gives 2. The result is dropped, since only a
	// crash would matter here.
	for (const StringTableEntry& entry : table->Entries)
		table->Lookup(entry.Key, entry.Values.size() % (table->Languages.size() + 1));
	// Texts the emitter would change cannot be compared, so they end here, after the read and the
	// lookups have been exercised.
	if (!AllTextsKept(*table))
		return;
	Ref<StringTable> again = DeserializeStringTable(SerializeStringTable(*table), 1, "again");
	Check(again != nullptr, "a saved table reads back");
	Check(again->Languages == table->Languages, "languages survive");
	// The sizes have to agree before the loop indexes both lists with the same i.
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
	// The floating-point fields go through SameFloat and SameVector, because a plain == would
	// reject a tile that holds NaN.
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
	// A cell count in the data must not produce more cells than the input has bytes for: 44 bytes
	// allow at most two, as 12 + 16 * 2 = 44.
	Check(size >= 12 + 16 * tilemap->Cells.size(), "no more cells than the bytes hold");
	const std::string bytes = SerializeTilemap(*tilemap);
	Ref<TilemapAsset> again = DeserializeTilemap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1, "again");
	Check(again != nullptr && again->Cells == tilemap->Cells, "a saved map reads back");
}

void WriteInput(const std::filesystem::path& file, const uint8_t* data, size_t size)
{
	// A bare name such as "zvreg" has no parent folder to create.
	if (file.has_parent_path())
		std::filesystem::create_directories(file.parent_path());
	FileSystem::WriteReplacing(file, std::string_view(reinterpret_cast<const char*>(data), size));
}

// The runtime registry ("zvreg" in the working folder): records of usable kinds with handles.
void FuzzRuntimeRegistry(const uint8_t* data, size_t size)
{
	WriteInput("zvreg", data, size);
	Ref<RuntimeAssetManager> manager = Ref<RuntimeAssetManager>::Create();
	for (uint16_t type = 0; type <= 22; type++)
		for (AssetHandle handle : manager->GetAllAssetsOfType(AssetType(type)))
			Check(handle != 0 && manager->GetAssetType(handle) == AssetType(type) && manager->IsValidAssetHandle(handle),
				"a runtime record has its handle and kind");
}

// The file is read into a fresh Project, so values from one input do not linger in the object that
// receives the next. The outcome is not checked; the run only has to survive.
void FuzzProject(const uint8_t* data, size_t size)
{
	WriteInput("gameproj", data, size);
	Ref<Project> project = Ref<Project>::Create();
	ProjectSerializer(project).Deserialize("gameproj");
}

// Load takes no arguments, so the input has to reach it through the file at this path in the
// working folder.
void FuzzSettings(const uint8_t* data, size_t size)
{
	WriteInput("Config/ApplicationSettings.yaml", data, size);
	ApplicationSettings::Load();
}

// A material file under the project's asset folder; a loaded one is saved and must load again.
void FuzzMaterial(const uint8_t* data, size_t size)
{
	const AssetMetadata metadata{ 7, AssetType::Material, "Fuzz.zvmaterial" };
	WriteInput(ResolveAssetPath(metadata), data, size);
	const MaterialAssetSerializer serializer;
	Ref<Asset> asset;
	if (!serializer.Load(metadata, asset))
		return;
	Check(asset && asset->GetAssetType() == AssetType::Material, "a loaded material is a material");
	// The same metadata is used to load, save and load again, so the second load reads the saved
	// form and no longer the input.
	serializer.Serialize(metadata, asset);
	Ref<Asset> again;
	Check(serializer.Load(metadata, again) && again, "a saved material loads again");
}

void FuzzMixer(const std::string& text)
{
	Ref<AudioMixer> mixer = DeserializeAudioMixer(text, 1);
	if (!mixer)
		return;
	Check(!mixer->Groups.empty(), "a mixer has a group");
	Ref<AudioMixer> again = DeserializeAudioMixer(SerializeAudioMixer(*mixer), 1);
	// Only the counts are compared, so a value that changes inside a group, parameter or snapshot
	// goes unnoticed here.
	Check(again && again->Groups.size() == mixer->Groups.size() && again->ExposedParameters.size() == mixer->ExposedParameters.size()
			&& again->Snapshots.size() == mixer->Snapshots.size(),
		"a saved mixer reads back with its groups, parameters and snapshots");
}

// Decoded pixels cover the whole image: the last texel is read, so a short buffer shows.
void FuzzImage(const uint8_t* data, size_t size)
{
	WriteInput("Fuzz.image", data, size);
	uint32_t width = 0, height = 0, bits = 0;
	// Both decoders get the same file, and either may turn it down without that being a failure.
	if (uint8_t* pixels = ImageLoad::LoadImage("Fuzz.image", &width, &height, &bits, true))
	{
		Check(width > 0 && height > 0 && bits == 32, "an image has a size and 32 bits a pixel");
		// The read goes through a volatile so that the compiler cannot drop it. Widening to size_t
		// comes first, because 65536 * 65536 * 4 would wrap to 0 in 32 bits. A 2 by 3 image has
		// its last byte at 2 * 3 * 4 - 1 = 23.
		volatile uint8_t last = pixels[size_t(width) * height * 4 - 1];
		(void)last;
		// The caller owns the pixels and frees them here; otherwise memory would grow with each
		// decoded input.
		delete[] pixels;
	}
	if (float* pixels = ImageLoad::LoadImageHDR("Fuzz.image", &width, &height, false))
	{
		Check(width > 0 && height > 0, "an HDR image has a size");
		// Here the index counts floats, four to a pixel.
		volatile float last = pixels[size_t(width) * height * 4 - 1];
		(void)last;
		delete[] pixels;
	}
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	const char* reader = std::getenv("ZELVANE_FUZZ_READER");
	const std::string name = reader ? reader : "registry";
	const auto found = s_Readers.find(name);
	// An unknown name stops the run, since falling back to the default would quietly fuzz the
	// wrong reader.
	if (found == s_Readers.end())
	{
		std::fprintf(stderr, "unknown ZELVANE_FUZZ_READER '%s'\n", name.c_str());
		std::abort();
	}
	s_Reader = found->second;
	if (s_Reader == Reader::Registry || s_Reader >= Reader::RuntimeRegistry)
		StartProject();
	// Runs after StartProject has changed the working folder, as the settings path is relative to
	// it.
	if (s_Reader == Reader::Settings)
		ApplicationSettings::Init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// Built from pointer and size, so zero bytes inside the input stay part of the text.
	const std::string text(reinterpret_cast<const char*>(data), size);
	switch (s_Reader)
	{
		case Reader::Registry: FuzzRegistry(data, size); break;
		case Reader::StringTable: FuzzStringTable(text); break;
		case Reader::Tile: FuzzTile(text); break;
		case Reader::Palette: FuzzPalette(text); break;
		case Reader::Tilemap: FuzzTilemap(data, size); break;
		case Reader::RuntimeRegistry: FuzzRuntimeRegistry(data, size); break;
		case Reader::Project: FuzzProject(data, size); break;
		case Reader::Settings: FuzzSettings(data, size); break;
		case Reader::Material: FuzzMaterial(data, size); break;
		case Reader::Mixer: FuzzMixer(text); break;
		case Reader::Image: FuzzImage(data, size); break;
	}
	return 0;
}
