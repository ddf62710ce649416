// The editor asset manager's construction scan of 5,000 asset files with an empty registry
// against listing the same tree with one weakly canonical path per file, in the same run.
// The run ends with the figure's line, and exits 1 when it is over or not measured:
// "ratio scan-5000-files-over-listing: VALUEx (limit 3x) ok" (or "over").
#include "MedianRatio.h"
#include "support/HeadlessProject.h"

#include "AssetManager/EditorAssetManager.h"
#include "Core/Log.h"
#include "Project/Project.h"
#include "Files/VFS.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {

constexpr int Folders = 50;
constexpr int FilesPerFolder = 100;
constexpr double Limit = 3.0;
// The root of the generated tree; main sets it before the benchmarks run, and the listing walks
// it.
fs::path s_Assets;

void BM_ConstructionScan(benchmark::State& state)
{
	for (auto _ : state)
	{
		// Deleting the registry is setup, not scan. Without it, a registry left by an earlier
		// manager could spare the next one work. Removing a file that does not exist is no error.
		state.PauseTiming();
		fs::remove(Project::GetAssetRegistryPath());
		state.ResumeTiming();
		Ref<EditorAssetManager> manager = Ref<EditorAssetManager>::Create();
		benchmark::DoNotOptimize(manager.Raw());
		state.PauseTiming();
		// Checks with the timer stopped that the 50 * 100 textures were found, so that an
		// incomplete scan can't pass for a fast one.
		if (manager->GetAllAssetsOfType(AssetType::Texture).size() != size_t(Folders * FilesPerFolder))
			state.SkipWithError("the scan missed files");
		// Releases the manager before the timer resumes, keeping its teardown out of the figure.
		manager = nullptr;
		state.ResumeTiming();
	}
}

void BM_ListWithCanonicalPaths(benchmark::State& state)
{
	for (auto _ : state)
	{
		// Counted for the same reason as in the scan: a short listing would make the reference too
		// fast. Directories are walked but get no canonical path.
		size_t files = 0;
		for (const fs::directory_entry& entry : fs::recursive_directory_iterator(s_Assets))
			if (!entry.is_directory())
			{
				fs::path canonical = fs::weakly_canonical(entry.path());
				benchmark::DoNotOptimize(canonical);
				files++;
			}
		if (files != size_t(Folders * FilesPerFolder))
			state.SkipWithError("the listing missed files");
	}
}

}

BENCHMARK(BM_ConstructionScan)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_ListWithCanonicalPaths)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
	std::string scratch = (fs::temp_directory_path() / "zelvane-bench-XXXXXX").string();
	// mkdtemp replaces the X's in place, so from here on scratch names the new directory.
	if (!mkdtemp(scratch.data()))
		return 1;
	s_Assets = fs::path(scratch) / "Assets";
	for (int folder = 0; folder < Folders; folder++)
	{
		const fs::path directory = s_Assets / ("Folder" + std::to_string(folder));
		fs::create_directories(directory);
		for (int file = 0; file < FilesPerFolder; file++)
			std::ofstream(directory / ("texture_" + std::to_string(file) + ".png")) << "x";
	}

	auto application = std::make_unique<Testing::HeadlessApplication<>>(false);
	Ref<Project> project = Ref<Project>::Create();
	// Together these two settings name the same folder as s_Assets, so the scan and the listing
	// cover one tree.
	project->GetConfig().ProjectDirectory = scratch;
	project->GetConfig().AssetDirectory = "Assets";
	Project::SetActive(project);

	benchmark::Initialize(&argc, argv);
	Bench::MedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Bench::Figures figures;
	// The scan's time over the listing's: 90 ms against 30 ms would be 3, just at the limit.
	figures.Add("scan-5000-files-over-listing", reporter.RatioOf("BM_ConstructionScan", "BM_ListWithCanonicalPaths"), Limit);

	// Undoes the setup in reverse: the project is deactivated while the application still exists,
	// and the files go last.
	Project::SetActive(nullptr);
	application.reset();
	std::error_code error;
	// With an error code the call reports a failed clean-up there instead of throwing, so the exit
	// code still comes from the figure.
	fs::remove_all(scratch, error);
	return figures.ExitCode();
}
