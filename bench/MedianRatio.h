#pragma once

// Keeps the median CPU time per iteration of each benchmark run with repetitions (CPU time, as
// the machine is shared) and prints the figures as "ratio NAME: VALUEx (limit LIMITx) ok|over".

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Zelvane::Bench {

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
		const double ratio = m->second / r->second;
		const bool ok = ratio <= limit;
		std::printf("ratio %s: %.2fx (limit %gx) %s\n", figure, ratio, limit, ok ? "ok" : "over");
		return ok;
	}

	std::map<std::string, double> Times;
};

}
