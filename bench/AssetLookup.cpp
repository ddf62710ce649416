// GetAsset of an already-loaded handle on 1 and on 4 threads at once, in the same run: the
// look-ups per second of all threads together with 4 threads against one thread's. Each thread
// fetches its own loaded asset; the variant where all fetch one asset is shown for comparison
// (every look-up then changes that one object's reference count, which no lock design avoids).
// A counting reader shows that look-ups after the first loads read no file.
#include "MedianRatio.h"

#include "AssetManager/AssetImporter.h"
#include "Asset/AssetSerializer.h"
#include "AssetManager/RuntimeAssetManager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t FirstHandle = 42;
constexpr int MaxThreads = 4;
std::atomic<int> s_FileReads = 0;
Ref<AssetManagerBase> s_Manager;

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

void BM_GetLoadedAsset(benchmark::State& state)
{
	const bool shared = state.range(0) == 1;
	const AssetHandle handle = FirstHandle + (shared ? 0 : state.thread_index());
	for (auto _ : state)
	{
		Ref<Asset> asset = s_Manager->GetAsset(handle);
		benchmark::DoNotOptimize(asset.Raw());
	}
	state.SetItemsProcessed(state.iterations());
}

// The machine's own ceiling in the same run: a look-up in a map private to each thread, with
// nothing shared at all.
void BM_PrivateMapLookup(benchmark::State& state)
{
	std::unordered_map<AssetHandle, Ref<Asset>> map;
	map[AssetHandle(FirstHandle)] = Ref<Clip>::Create();
	for (auto _ : state)
	{
		auto entry = map.find(FirstHandle);
		benchmark::DoNotOptimize(entry->second.Raw());
	}
	state.SetItemsProcessed(state.iterations());
}

class RatioReporter : public Bench::PlainReporter
{
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		// With repetitions the median stands for the benchmark.
		for (const Run& run : runs)
		{
			if (run.error_occurred)
				continue;
			const std::string name = run.run_name.function_name + "/" + run.run_name.args + "/threads:" + std::to_string(run.threads);
			const double rate = run.counters.at("items_per_second");
			if (run.aggregate_name.empty() ? !Rates.contains(name) : run.aggregate_name == "median")
				Rates[name] = rate;
		}
		ConsoleReporter::ReportRuns(runs);
	}
	std::map<std::string, double> Rates;
};

}

BENCHMARK(BM_PrivateMapLookup)->Threads(1)->Threads(MaxThreads)->UseRealTime()->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetLoadedAsset)->ArgName("shared")->Arg(0)->Arg(1)->Threads(1)->Threads(MaxThreads)->UseRealTime()->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
	const fs::path startFolder = fs::current_path();
	std::string scratch = (fs::temp_directory_path() / "zelvane-bench-XXXXXX").string();
	if (!mkdtemp(scratch.data()))
		return 1;
	fs::current_path(scratch);

	{
		std::ofstream registry("zvreg");
		registry << "Assets:\n";
		for (int i = 0; i < MaxThreads; i++)
			registry << "  - Handle: " << FirstHandle + i << "\n    FilePath: zvreg\n    Type: Audio\n";
	}
	s_Manager = Ref<RuntimeAssetManager>::Create();
	AssetImporter::SetSerializer(AssetType::Audio, std::make_unique<CountingSerializer>());
	for (int i = 0; i < MaxThreads; i++)
		if (!s_Manager->GetAsset(FirstHandle + i))
			return 1;

	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);

	int result = 0;
	const double one = reporter.Rates["BM_GetLoadedAsset/shared:0/threads:1"];
	const double four = reporter.Rates["BM_GetLoadedAsset/shared:0/threads:4"];
	const double sharedOne = reporter.Rates["BM_GetLoadedAsset/shared:1/threads:1"];
	const double sharedFour = reporter.Rates["BM_GetLoadedAsset/shared:1/threads:4"];
	const double privateOne = reporter.Rates["BM_PrivateMapLookup//threads:1"];
	const double privateFour = reporter.Rates["BM_PrivateMapLookup//threads:4"];
	if (privateOne > 0.0)
		std::printf("machine ceiling, private map look-up, 4 threads / 1 thread: %.2fx (no limit)\n", privateFour / privateOne);
	if (sharedOne > 0.0)
		std::printf("one asset for all threads, 4 threads / 1 thread: %.2fx (no limit)\n", sharedFour / sharedOne);
	const int lookupReads = s_FileReads - MaxThreads;
	std::printf("file reads during look-ups: %d\n", lookupReads);
	if (one > 0.0 && four > 0.0)
	{
		const double ratio = four / one;
		const bool ok = ratio >= 2.0 && lookupReads == 0;
		std::printf("ratio GetAsset-4-threads-over-1-thread: %.2fx (limit 2x) %s\n", ratio, ok ? "ok" : "over");
		result = ok ? 0 : 2;
	}

	s_Manager = nullptr;
	fs::current_path(startFolder);
	std::error_code error;
	fs::remove_all(scratch, error);
	return result;
}
