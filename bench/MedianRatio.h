#pragma once

// The benchmarks' figures: medians of repeated runs, printed as
// "ratio NAME: VALUEx (limit LIMITx) ok|over".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Zelvane::Bench {

inline double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

// name is one word; true when the ratio is within its limit.
inline bool PrintRatio(const char* name, double ratio, double limit)
{
	const bool ok = ratio <= limit;
	std::printf("ratio %s: %.2fx (limit %gx) %s\n", name, ratio, limit, ok ? "ok" : "over");
	return ok;
}

// Keeps the median CPU time per iteration of each benchmark run with repetitions (CPU time, as
// the machine is shared).

class MedianReporter : public benchmark::ConsoleReporter
{
public:
	// Without colour, so that no escape code runs into the ratio lines.
	MedianReporter() : ConsoleReporter(OO_Tabular) {}

	void ReportRuns(const std::vector<Run>& runs) override
	{
		for (const Run& run : runs)
			if (!run.error_occurred && run.aggregate_name == "median")
				Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
		ConsoleReporter::ReportRuns(runs);
	}

	// False when the ratio is over its limit; true when either run was filtered out. figure is
	// one word, as the ratio line's NAME.
	bool Ratio(const char* figure, const std::string& measured, const std::string& reference, double limit) const
	{
		const auto m = Times.find(measured), r = Times.find(reference);
		if (m == Times.end() || r == Times.end() || r->second <= 0.0)
			return true;
		return PrintRatio(figure, m->second / r->second, limit);
	}

	std::map<std::string, double> Times;
};

// Keeps every counter of every repetition, by counter name, for benchmarks whose figure is a
// counter they set themselves (a ratio timed in alternation, a count).
class CounterReporter : public benchmark::ConsoleReporter
{
public:
	CounterReporter() : ConsoleReporter(OO_Tabular) {}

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
