#pragma once

// The benchmarks' figures: medians of repeated runs. Each benchmark prints its own closing line
// "ratio NAME: VALUEx (limit LIMITx) ok|over", ending it with Verdict.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Zelvane::Bench {

inline double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

inline const char* Verdict(double ratio, double limit)
{
	return ratio <= limit ? "ok" : "over";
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
				Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
		ConsoleReporter::ReportRuns(runs);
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

	std::map<std::string, std::vector<double>> Counters;
};

}
