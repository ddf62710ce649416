// GetAsset of already-loaded handles on 1 and on 4 threads at once, in the same run, at several
// registry sizes (--sizes=10,1000,100000 assets): the look-ups per second of all threads together
// with 4 threads against one thread's, at least 2x at every size. One thread walks a fixed random
// sequence of all the registry's handles; each of the 4 threads walks one of its own quarter, as a
// game's loader threads mostly fetch different assets. The same 4 threads all walking sequences of
// the whole registry (so that they pass the same assets' counts between their caches) are reported
// without a limit. The same sequences in a plain map private to each thread are the machine's own
// ceiling and the growth reference: the cost per look-up from the smallest registry to the largest
// grows at most 1.5x the plain map's own growth. A counting reader shows that look-ups after the
// first loads read no file.
// The run ends with one line per figure, and exits 1 when one is over or not measured:
// "ratio GetAsset-1-thread-throughput-over-4-threads-SIZE-assets: VALUEx (limit 0.5x) ok" (or "over"),
// one per size; "ratio GetAsset-growth-over-private-map-growth: VALUEx (limit 1.5x) ok" (or "over").
#include "MedianRatio.h"

#include "AssetManager/AssetImporter.h"
#include "Asset/AssetSerializer.h"
#include "AssetManager/RuntimeAssetManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t FirstHandle = 42;
constexpr int MaxThreads = 4;
constexpr size_t QueryCount = 4096;
constexpr double SpeedupLimit = 2.0;
constexpr double GrowthLimit = 1.5;
std::atomic<int> s_FileReads = 0;
int s_FirstLoads = 0;    // the reads of the registries' first loads
bool s_AllLoaded = true;

// Sized like a real asset, so that two threads' assets never share a cache line.
class Clip : public Asset
{
public:
	AssetType GetAssetType() const override { return AssetType::Audio; }
	char Payload[128] = {};
};

// Stands for a reader: every call is one read of the asset's file.
class CountingSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata&, const Ref<Asset>&) const override {}
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override
	{
		s_FileReads++;
		asset = Ref<Clip>::Create();
		asset->Handle = metadata.Handle;
		return true;
	}
};

// A registry of the size with every asset loaded, each thread's random sequence of all its handles,
// and each of 4 threads' random sequence of its own quarter of them.
struct Registry
{
	explicit Registry(long size)
	{
		{
			std::ofstream registry("zvreg");
			registry << "Assets:\n";
			for (long i = 0; i < size; i++)
				registry << "  - Handle: " << FirstHandle + i << "\n    FilePath: zvreg\n    Type: Audio\n";
		}
		Manager = Ref<RuntimeAssetManager>::Create();
		const int readsBefore = s_FileReads;
		for (long i = 0; i < size; i++)
			s_AllLoaded &= bool(Manager->GetAsset(FirstHandle + i));
		s_FirstLoads += s_FileReads - readsBefore;
		for (int thread = 0; thread < MaxThreads; ++thread)
		{
			std::mt19937 random(uint32_t(thread + 1));
			std::uniform_int_distribution<long> pick(0, size - 1);
			const long ownFirst = size * thread / MaxThreads; // a registry under 4 assets shares some
			std::uniform_int_distribution<long> pickOwn(ownFirst, std::max(ownFirst, size * (thread + 1) / MaxThreads - 1));
			for (size_t i = 0; i < QueryCount; ++i)
			{
				Queries[thread].push_back(FirstHandle + pick(random));
				OwnQueries[thread].push_back(FirstHandle + pickOwn(random));
			}
		}
	}

	Ref<AssetManagerBase> Manager;
	std::vector<AssetHandle> Queries[MaxThreads];
	std::vector<AssetHandle> OwnQueries[MaxThreads];
};

std::unique_ptr<Registry> s_Registry;
long s_RegistrySize = 0;

Registry& RegistryOf(long size)
{
	if (s_RegistrySize != size)
	{
		s_Registry = std::make_unique<Registry>(size);
		s_RegistrySize = size;
	}
	return *s_Registry;
}

// The registry is made before the threads start (the main thread runs the setup).
void Prepare(const benchmark::State& state) { RegistryOf(state.range(0)); }

void FetchEach(benchmark::State& state, const std::vector<AssetHandle>& queries)
{
	AssetManagerBase& manager = *s_Registry->Manager;
	size_t next = 0;
	for (auto _ : state)
	{
		Ref<Asset> asset = manager.GetAsset(queries[next++ % QueryCount]);
		benchmark::DoNotOptimize(asset.Raw());
	}
	state.SetItemsProcessed(state.iterations());
}

// Every thread over the whole registry.
void BM_GetLoadedAsset(benchmark::State& state) { FetchEach(state, s_Registry->Queries[state.thread_index()]); }

// Each of 4 threads over its own quarter of the registry.
void BM_GetOwnQuarter(benchmark::State& state) { FetchEach(state, s_Registry->OwnQueries[state.thread_index()]); }

// The same look-ups in a map of the same assets private to each thread, with nothing shared at all.
void BM_PrivateMapLookup(benchmark::State& state)
{
	const long size = state.range(0);
	std::unordered_map<AssetHandle, Ref<Asset>> map;
	for (long i = 0; i < size; i++)
		map[AssetHandle(FirstHandle + i)] = Ref<Clip>::Create();
	const std::vector<AssetHandle>& queries = s_Registry->Queries[state.thread_index()];
	size_t next = 0;
	for (auto _ : state)
	{
		auto entry = map.find(queries[next++ % QueryCount]);
		benchmark::DoNotOptimize(entry->second.Raw());
	}
	state.SetItemsProcessed(state.iterations());
}

class RatioReporter : public Bench::PlainReporter
{
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		for (const Run& run : runs)
			if (!run.error_occurred && run.aggregate_name == "median")
				Rates[Bench::MedianReporter::RunKey(run.run_name)] = run.counters.at("items_per_second");
		ConsoleReporter::ReportRuns(runs);
	}
	double Rate(const char* name, long size, int threads) const
	{
		const auto found = Rates.find(std::string(name) + "/" + std::to_string(size) + "/threads:" + std::to_string(threads));
		return found == Rates.end() ? 0.0 : found->second;
	}
	std::map<std::string, double> Rates;
};

}

int main(int argc, char** argv)
{
	const fs::path startFolder = fs::current_path();
	std::string scratch = (fs::temp_directory_path() / "zelvane-bench-XXXXXX").string();
	if (!mkdtemp(scratch.data()))
		return 1;
	fs::current_path(scratch);

	const std::vector<long> sizes = Bench::TakeSizes(argc, argv, { 10, 1000, 100000 });
	AssetImporter::SetSerializer(AssetType::Audio, std::make_unique<CountingSerializer>());
	for (long size : sizes)
	{
		for (auto* function : { &BM_GetLoadedAsset, &BM_PrivateMapLookup })
			benchmark::RegisterBenchmark(function == &BM_GetLoadedAsset ? "BM_GetLoadedAsset" : "BM_PrivateMapLookup", function)
				->Arg(size)->Setup(Prepare)->Threads(1)->Threads(MaxThreads)->UseRealTime()->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);
		benchmark::RegisterBenchmark("BM_GetOwnQuarter", BM_GetOwnQuarter)
			->Arg(size)->Setup(Prepare)->Threads(MaxThreads)->UseRealTime()->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);
	}
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	const int lookupReads = s_FileReads - s_FirstLoads;
	std::printf("file reads during look-ups: %d\n", lookupReads);
	// Looking up a loaded asset never reads its file again; a read fails the run.
	const bool readsFree = s_AllLoaded && lookupReads == 0;
	if (!readsFree)
		std::printf("look-ups of loaded assets read their files: the registry did not keep them\n");

	for (long size : sizes)
	{
		const double privateOne = reporter.Rate("BM_PrivateMapLookup", size, 1), privateFour = reporter.Rate("BM_PrivateMapLookup", size, MaxThreads);
		if (privateOne > 0.0)
			std::printf("machine ceiling at %ld assets, private map look-up, 4 threads / 1 thread: %.2fx (no limit)\n", size, privateFour / privateOne);
		const double sharedOne = reporter.Rate("BM_GetLoadedAsset", size, 1), sharedFour = reporter.Rate("BM_GetLoadedAsset", size, MaxThreads);
		if (sharedOne > 0.0)
			std::printf("GetAsset at %ld assets, 4 threads all over the registry / 1 thread: %.2fx (no limit)\n", size, sharedFour / sharedOne);
	}
	Bench::Figures figures;
	for (long size : sizes)
	{
		const std::string name = "GetAsset-1-thread-throughput-over-4-threads-" + std::to_string(size) + "-assets";
		const double one = reporter.Rate("BM_GetLoadedAsset", size, 1), four = reporter.Rate("BM_GetOwnQuarter", size, MaxThreads);
		if (one > 0.0 && four > 0.0)
			figures.Add(name, one / four, 1.0 / SpeedupLimit);
		else
			figures.Missing(name, 1.0 / SpeedupLimit);
	}
	if (sizes.size() > 1)
	{
		const long small = sizes.front(), large = sizes.back();
		// Rates: the cost per look-up is the inverse.
		const double asset = reporter.Rate("BM_GetLoadedAsset", small, 1) / reporter.Rate("BM_GetLoadedAsset", large, 1);
		const double plain = reporter.Rate("BM_PrivateMapLookup", small, 1) / reporter.Rate("BM_PrivateMapLookup", large, 1);
		const std::string name = "GetAsset-growth-over-private-map-growth";
		if (asset > 0.0 && plain > 0.0 && std::isfinite(asset / plain))
			figures.Add(name, asset / plain, GrowthLimit);
		else
			figures.Missing(name, GrowthLimit);
	}
	const int result = readsFree ? figures.ExitCode() : 1;

	s_Registry.reset();
	fs::current_path(startFolder);
	std::error_code error;
	fs::remove_all(scratch, error);
	return result;
}
