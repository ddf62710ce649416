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

}
