// A frame's 1,000 look-ups in a 5,000-entry string table, each result written into its
// component's text as the localised-text pass does, against the same look-ups in a plain hash map
// from key to the entry's texts (the language's column found by a search of the language list)
// written into the same warm texts, in the same run. Writing the warm texts alone is shown as well.
#include "MedianRatio.h"

#include "Content/StringTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Zelvane;

namespace {

constexpr int Entries = 5000;
constexpr int LookupsPerFrame = 1000;
constexpr double Limit = 2.0;

struct Fixture
{
	Ref<StringTable> Table = Ref<StringTable>::Create();
	std::vector<std::string> Keys;    // the keys the components ask for, spread over the table
	std::vector<std::string> Results; // what the look-ups give
	std::vector<std::string> Texts;   // the components' texts, written every frame
	std::unordered_map<std::string, std::vector<std::string>> Plain; // key -> texts, for the reference
	const std::string Language = "German";

	Fixture()
	{
		Table->Languages = { "English", "French", "German" };
		for (int i = 0; i < Entries; i++)
		{
			const std::string number = std::to_string((i * 7919) % Entries); // not in sorted order
			Table->Entries.push_back({ "menu.item." + number,
				{ "Menu item number " + number, "Article de menu " + number, "Menueeintrag Nummer " + number } });
		}
		Table->IndexKeys();
		for (const auto& entry : Table->Entries)
			Plain[entry.Key] = entry.Values;
		for (int i = 0; i < LookupsPerFrame; i++)
		{
			Keys.push_back(Table->Entries[size_t(i) * Entries / LookupsPerFrame].Key);
			Results.push_back(Table->Lookup(Keys.back(), Language));
		}
		Texts = Results;
	}
};

Fixture& Get()
{
	static Fixture fixture;
	return fixture;
}

void BM_FrameOfLookups(benchmark::State& state)
{
	Fixture& f = Get();
	for (auto _ : state)
	{
		for (int i = 0; i < LookupsPerFrame; i++)
			f.Texts[i] = f.Table->Lookup(f.Keys[i], f.Language);
		benchmark::ClobberMemory();
	}
}

void BM_FrameOfPlainLookups(benchmark::State& state)
{
	Fixture& f = Get();
	for (auto _ : state)
	{
		for (int i = 0; i < LookupsPerFrame; i++)
		{
			const auto& languages = f.Table->Languages;
			const size_t column = size_t(std::find(languages.begin(), languages.end(), f.Language) - languages.begin());
			f.Texts[i] = f.Plain.find(f.Keys[i])->second[column];
		}
		benchmark::ClobberMemory();
	}
}

void BM_FrameOfTextWrites(benchmark::State& state)
{
	Fixture& f = Get();
	for (auto _ : state)
	{
		for (int i = 0; i < LookupsPerFrame; i++)
			f.Texts[i] = f.Results[i];
		benchmark::ClobberMemory();
	}
}

}

BENCHMARK(BM_FrameOfLookups)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameOfPlainLookups)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameOfTextWrites)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Bench::MedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Bench::Figures figures;
	if (const std::optional<double> ratio = reporter.RatioOf("BM_FrameOfLookups", "BM_FrameOfPlainLookups"))
		figures.Add("1000-lookups-in-5000-entry-table-over-plain-map", *ratio, Limit);
	else
		figures.Missing("1000-lookups-in-5000-entry-table-over-plain-map", Limit);
	return figures.ExitCode();
}
