#pragma once

// The benchmarks' figures: medians of repeated runs. Each benchmark closes with one line per
// figure, "ratio NAME: VALUEx (limit LIMITx) ok|over", printed by Figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <time.h>

namespace Zelvane::Bench {

inline double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

// The console reporter of every benchmark: without colour, so that no escape code runs into
// the ratio lines.
class PlainReporter : public benchmark::ConsoleReporter
{
public:
	PlainReporter() : ConsoleReporter(OO_Tabular) {}
};

// Keeps the median CPU time per iteration of each benchmark run with repetitions (CPU time, as
// the machine is shared).
class MedianReporter : public PlainReporter
{
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		for (const Run& run : runs)
			if (!run.error_occurred && run.aggregate_name == "median")
			{
				Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
				RunTimes[RunKey(run.run_name)] = run.GetAdjustedCPUTime();
			}
		ConsoleReporter::ReportRuns(runs);
	}

	// A run's name without its repetition count: "BM_Name/64/threads:4".
	static std::string RunKey(const benchmark::BenchmarkName& name)
	{
		std::string key = name.function_name;
		for (const std::string* part : { &name.args, &name.threads })
			if (!part->empty())
				key += "/" + *part;
		return key;
	}

	// As RatioOf, for runs told apart by their arguments or thread counts (keys as RunKey makes them).
	std::optional<double> RatioOfRuns(const std::string& measured, const std::string& reference) const
	{
		const auto m = RunTimes.find(measured), r = RunTimes.find(reference);
		if (m == RunTimes.end() || r == RunTimes.end() || r->second <= 0.0)
			return std::nullopt;
		return m->second / r->second;
	}

	// Measured over reference; nothing when either run was filtered out.
	std::optional<double> RatioOf(const std::string& measured, const std::string& reference) const
	{
		const auto m = Times.find(measured), r = Times.find(reference);
		if (m == Times.end() || r == Times.end() || r->second <= 0.0)
			return std::nullopt;
		return m->second / r->second;
	}

	std::map<std::string, double> Times;
	std::map<std::string, double> RunTimes;
};

// Keeps every counter of every repetition, by counter name, for benchmarks whose figure is a
// counter they set themselves (a ratio timed in alternation, a count).
class CounterReporter : public PlainReporter
{
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run& run : runs)
			if (!run.error_occurred && run.run_type == Run::RT_Iteration)
				for (const auto& [name, counter] : run.counters)
					Counters[name].push_back(counter.value);
	}

	// The median of a counter over the repetitions; 0 when no run set it.
	double MedianOf(const std::string& name) const
	{
		const auto found = Counters.find(name);
		return found == Counters.end() || found->second.empty() ? 0.0 : Median(found->second);
	}
	// As MedianOf; nothing when no run set it (a filtered or failed run).
	std::optional<double> MedianIfMeasured(const std::string& name) const
	{
		const auto found = Counters.find(name);
		if (found == Counters.end() || found->second.empty())
			return std::nullopt;
		return Median(found->second);
	}

	std::map<std::string, std::vector<double>> Counters;
};

// The CPU time of the whole process, every thread counted: for figures timed by hand on a shared
// machine, where time spent waiting for a core would otherwise fall on either side.
struct ProcessCpuClock
{
	using duration = std::chrono::nanoseconds;
	using rep = duration::rep;
	using period = duration::period;
	using time_point = std::chrono::time_point<ProcessCpuClock>;
	static constexpr bool is_steady = true;
	static time_point now()
	{
		timespec spent{};
		clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
		return time_point(duration(rep(spent.tv_sec) * 1000000000 + spent.tv_nsec));
	}
};

struct AlternatingTimes
{
	std::chrono::steady_clock::duration Measured{};
	std::chrono::steady_clock::duration Reference{};
	uint64_t Iterations = 0;
};

// Runs measured, then reference, in every iteration, so that both see the same machine state;
// their ratio becomes the counter of the given name.
template<typename Measured, typename Reference>
AlternatingTimes TimeAlternatelyAs(benchmark::State& state, const std::string& counter, Measured&& measured, Reference&& reference)
{
	using Clock = std::chrono::steady_clock;
	AlternatingTimes times;
	for (auto _ : state)
	{
		const auto start = Clock::now();
		measured();
		const auto middle = Clock::now();
		reference();
		times.Reference += Clock::now() - middle;
		times.Measured += middle - start;
		times.Iterations++;
	}
	state.counters[counter] = double(times.Measured.count()) / double(times.Reference.count());
	return times;
}

// A program's figures: each printed in the one form as it is added; ExitCode is 1 when any is
// over (or under, for a minimum) or missing.
class Figures
{
public:
	// A maximum: the figure holds when value <= limit.
	bool Add(const std::string& name, double value, double limit)
	{
		const bool ok = value <= limit;
		std::printf("ratio %s: %.3fx (limit %gx) %s\n", name.c_str(), value, limit, ok ? "ok" : "over");
		std::fflush(stdout); // a reader of a pipe has the line even if tear-down goes wrong
		m_Over |= !ok;
		return ok;
	}
	// A figure that could not be measured (a run filtered out or failed) counts as over: a line
	// says so, and its ratio line keeps the one form with 0 for the value it does not have.
	void Missing(const std::string& name, double limit)
	{
		std::printf("%s: not measured\n", name.c_str());
		std::printf("ratio %s: 0x (limit %gx) over\n", name.c_str(), limit);
		std::fflush(stdout);
		m_Over = true;
	}
	// A maximum that a filtered or failed run may have left unmeasured.
	bool Add(const std::string& name, const std::optional<double>& value, double limit)
	{
		if (value)
			return Add(name, *value, limit);
		Missing(name, limit);
		return false;
	}
	int ExitCode() const { return m_Over ? 1 : 0; }

private:
	bool m_Over = false;
};

// The sizes a benchmark runs at: "--sizes=1000,10000" when given (taken out of the arguments,
// before Google Benchmark reads them), the defaults otherwise.
inline std::vector<long> TakeSizes(int& argc, char** argv, std::vector<long> defaults)
{
	constexpr const char* flag = "--sizes=";
	for (int i = 1; i < argc; ++i)
	{
		if (std::strncmp(argv[i], flag, std::strlen(flag)) != 0)
			continue;
		std::vector<long> sizes;
		for (const char* text = argv[i] + std::strlen(flag); *text;)
		{
			char* end = nullptr;
			const long size = std::strtol(text, &end, 10);
			if (end == text || size <= 0)
			{
				std::fprintf(stderr, "--sizes takes positive counts separated by commas\n");
				std::exit(2);
			}
			sizes.push_back(size);
			text = *end == ',' ? end + 1 : end;
		}
		for (int j = i; j + 1 < argc; ++j)
			argv[j] = argv[j + 1];
		--argc;
		std::sort(sizes.begin(), sizes.end());
		return sizes.empty() ? defaults : sizes;
	}
	return defaults;
}

// Cost per unit at the largest size over cost per unit at the smallest: 1 when the cost is linear.
inline double Growth(double smallCost, long smallSize, double largeCost, long largeSize)
{
	return (largeCost / double(largeSize)) / (smallCost / double(smallSize));
}

}
