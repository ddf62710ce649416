// Pack reads against the raw operations they are built on, measured in the same run:
// a 64 MiB mode-0 entry through PackFile::ReadBinary against a plain pread of the same bytes
// (both into a fresh new[] buffer, as ReadBinary must return one), and the unscramble pass
// of modes 1, 2 and 4 against a memcpy of the same bytes.

#include "MedianRatio.h"

#include "Files/PackFile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Zelvane;

namespace {

// EntrySize is 67,108,864 bytes, so DataOffset + EntrySize (67,108,880) still fits the uint32_t
// fields of the pack. DataOffset must stay equal to the header length written by WriteMode0Pack,
// because BM_PlainPread seeks with it.
constexpr uint32_t EntrySize = 64u << 20;
constexpr uint32_t DataOffset = 16;

// Set by main before the benchmarks run; both read benchmarks open this path.
std::string s_PackPath;

void AppendU32(std::string& out, uint32_t value)
{
	out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// Lays the file out as a 16-byte header, the entry's bytes, then the directory, whose position the
// header holds at byte 8. Header bytes 12 to 15 stay zero.
void WriteMode0Pack(const std::string& path)
{
	std::string header(16, '\0');
	const float version = 0.1f;
	std::memcpy(header.data(), "PCKF", 4);
	std::memcpy(header.data() + 4, &version, 4);
	const uint32_t directoryOffset = DataOffset + EntrySize;
	std::memcpy(header.data() + 8, &directoryOffset, 4);

	std::string directory;
	AppendU32(directory, 1);
	// The length of the name that follows; it must change together with "big.bytes".
	AppendU32(directory, 9);
	directory += "big.bytes";
	AppendU32(directory, DataOffset);
	AppendU32(directory, EntrySize);

	std::vector<char> data(EntrySize);
	// 131 is odd, so the bytes run through all 256 values before repeating: 0, 131, 6 (262 - 256),
	// and so on.
	for (size_t i = 0; i < data.size(); i++)
		data[i] = char(i * 131);
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(header.data(), std::streamsize(header.size()));
	out.write(data.data(), std::streamsize(data.size()));
	out.write(directory.data(), std::streamsize(directory.size()));
}

void BM_PlainPread(benchmark::State& state)
{
	for (auto _ : state)
	{
		const int fd = ::open(s_PackPath.c_str(), O_RDONLY | O_CLOEXEC);
		auto* buffer = new uint8_t[EntrySize];
		size_t done = 0;
		// pread may return fewer bytes than asked, so each round continues at done. End of file,
		// or the -1 that a failed open leads to, leaves the loop with done short, which is
		// reported below.
		while (done < EntrySize)
		{
			const ssize_t got = ::pread(fd, buffer + done, EntrySize - done, off_t(DataOffset + done));
			if (got <= 0)
				break;
			done += size_t(got);
		}
		::close(fd);
		benchmark::DoNotOptimize(buffer);
		delete[] buffer;
		if (done != EntrySize)
			state.SkipWithError("short read");
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * EntrySize);
}

void BM_PackReadBinary(benchmark::State& state)
{
	// Built once outside the loop, so its construction is not timed, while the plain side opens
	// and closes the file in every iteration.
	const PackFile pack(s_PackPath);
	for (auto _ : state)
	{
		// Starts at zero so that a read that leaves it untouched fails the size check.
		uint32_t size = 0;
		uint8_t* data = pack.ReadBinary("big.bytes", size);
		benchmark::DoNotOptimize(data);
		delete[] data;
		if (size != EntrySize)
			state.SkipWithError("entry not read");
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * EntrySize);
}

// Both sides work on buffers that are already mapped, so only the pass itself is timed.
std::vector<uint8_t>& Source()
{
	static std::vector<uint8_t> bytes(EntrySize, 0x5A);
	return bytes;
}

void BM_Memcpy(benchmark::State& state)
{
	// Filling with zeros touches the target's pages before the timed loop.
	std::vector<uint8_t> target(EntrySize, 0);
	for (auto _ : state)
	{
		std::memcpy(target.data(), Source().data(), EntrySize);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * EntrySize);
}

void BM_Unscramble(benchmark::State& state)
{
	const auto mode = uint8_t(state.range(0));
	// The pass gets the shared buffer itself, not a copy, so each iteration starts from what the
	// last one left there.
	std::vector<uint8_t>& bytes = Source();
	for (auto _ : state)
	{
		PackFile::Unscramble(bytes.data(), bytes.size(), mode, 0xA5);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * EntrySize);
}

// ReportAggregatesOnly hands the reporter the aggregates of the nine repetitions, among them the
// median that RatioReporter looks for.
BENCHMARK(BM_PlainPread)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PackReadBinary)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Unscramble)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

// Keeps each run's median real time per iteration (reads wait on the kernel as well).
class RatioReporter : public Bench::PlainReporter
{
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		// The adjusted time is in the benchmark's own unit. All are registered in milliseconds, so
		// the ratios need no conversion.
		for (const Run& run : runs)
			if (!run.error_occurred && run.aggregate_name == "median")
				Times[Bench::MedianReporter::RunKey(run.run_name)] = run.GetAdjustedRealTime();
		ConsoleReporter::ReportRuns(runs);
	}

	std::map<std::string, double> Times;
};

// figure is one word, the ratio line's NAME.
void CheckRatio(const RatioReporter& reporter, Bench::Figures& figures, const std::string& figure, const std::string& name, const std::string& reference, double limit)
{
	const auto measured = reporter.Times.find(name);
	const auto base = reporter.Times.find(reference);
	// A benchmark left out by a filter has no entry in Times, so its figure is reported as
	// missing. Otherwise 15 ms over 12 ms gives 1.25.
	if (measured == reporter.Times.end() || base == reporter.Times.end() || base->second <= 0.0)
		figures.Missing(figure, limit);
	else
		figures.Add(figure, measured->second / base->second, limit);
}

}

int main(int argc, char** argv)
{
	std::string folder = (std::filesystem::temp_directory_path() / "zelvane-bench-XXXXXX").string();
	// mkdtemp replaces the X's in place, so folder holds the real path afterwards.
	if (!mkdtemp(folder.data()))
		return 1;
	s_PackPath = folder + "/bench.zpk";
	WriteMode0Pack(s_PackPath);

	Source(); // its pages faulted in before any run
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	Bench::Figures figures;
	CheckRatio(reporter, figures, "pack-read-over-pread", "BM_PackReadBinary", "BM_PlainPread", 1.25);
	// These must match the Arg values registered for BM_Unscramble, as they form the names looked
	// up.
	for (const char* mode : { "1", "2", "4" })
		CheckRatio(reporter, figures, std::string("unscramble-mode-") + mode + "-over-memcpy", std::string("BM_Unscramble/") + mode, "BM_Memcpy", 3.0);

	// With an error_code, a failed removal does not throw and the exit code still comes from the
	// figures.
	std::error_code error;
	std::filesystem::remove_all(folder, error);
	return figures.ExitCode();
}
