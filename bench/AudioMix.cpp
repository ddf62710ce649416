// Mixing 64 looping 3D sources that move every frame through two mixer groups with echoes for
// 10 s of audio, measured against FAudio mixing the same voices on its own (static pans,
// looping buffers, no echo, no 3D placement), both on one lockstep engine thread in the same run.

#include "MedianRatio.h"

#include "Audio/AudioManager.h"
#include "Core/Log.h"

#include <FAudio.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t Rate = 48000;
constexpr uint32_t Sources = 64;
// One quantum is 10 ms, so 1000 of them last 10 s. Keep SecondsMixed in step with this, since main
// divides the measured CPU time by it.
constexpr uint32_t Quanta = 1000; // 10 s
constexpr double SecondsMixed = 10.0;

// One second of a sine at a whole number of hertz (index 0 gives 200, index 63 gives 2531), so the
// buffer holds whole cycles and loops without a jump at the seam. Both benchmarks play these same
// samples.
std::vector<float> Tone(uint32_t index)
{
	std::vector<float> samples(Rate);
	const float frequency = 200.0f + 37.0f * index;
	for (uint32_t n = 0; n < Rate; ++n)
		samples[n] = 0.2f * std::sin(2.0f * 3.14159265f * frequency * n / Rate);
	return samples;
}

// Writes the tone under a relative name, so it lands in the working directory, which main has set
// to the scratch folder.
std::string WriteTone(uint32_t index)
{
	const std::string path = "tone" + std::to_string(index) + ".wav";
	const std::vector<float> samples = Tone(index);
	SF_INFO info{};
	info.samplerate = Rate;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
	sf_writef_float(file, samples.data(), Rate);
	sf_close(file);
	return path;
}

// Spaces the sources evenly on a circle of radius 8, at heights 0 to 2 in steps of 0.5. Index 16
// is a quarter turn: about (0, 0.5, 8).
glm::vec3 PlaceOf(uint32_t index)
{
	const float angle = 6.2831853f * index / Sources;
	return { 8.0f * std::cos(angle), 0.5f * (index % 5), 8.0f * std::sin(angle) };
}

// CPU time of the mixing thread (SDL's audio thread) from the scheduler's per-thread runtime,
// so a busy machine's waiting time does not count as mixing.
double MixingThreadSeconds()
{
	// The runtimes count from each thread's start, so callers subtract two readings. With no
	// matching thread the result is 0, which main treats as not measured.
	double seconds = 0.0;
	for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task"))
	{
		std::string name;
		std::getline(std::ifstream(task.path() / "comm"), name);
		if (!name.starts_with("SDLAudio"))
			continue;
		uint64_t nanoseconds = 0;
		std::ifstream(task.path() / "schedstat") >> nanoseconds;
		seconds += nanoseconds * 1e-9;
	}
	return seconds;
}

AudioManagerConfig LockstepConfig()
{
	AudioManagerConfig config;
	config.Engine = { 2, Rate, true };
	config.UseHrtf = false;
	return config;
}

void BM_MixThroughTheEngine(benchmark::State& state)
{
	AudioManager manager(LockstepConfig());
	manager.SetOutputMode(1);
	Ref<AudioMixer> mixer = Ref<AudioMixer>::Create();
	mixer->Handle = 1;
	AudioMixerGroup music = MakeDefaultMixerGroup();
	music.ID = 10;
	music.LowpassEnabled = music.EchoEnabled = true;
	music.LowpassCutoff = 4000.0f;
	// Copied after the echo was switched on, so this group keeps it and only the filter changes.
	// The 4000 and 300 cutoffs are the ones the plain benchmark uses.
	AudioMixerGroup effects = music;
	effects.ID = 11;
	effects.LowpassEnabled = false;
	effects.HighpassEnabled = true;
	effects.HighpassCutoff = 300.0f;
	mixer->Groups = { music, effects };
	manager.EnsureMixer(mixer);
	manager.SetListener(glm::vec3(0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0), glm::vec3(0));
	for (uint32_t i = 0; i < Sources; ++i)
	{
		// Odd indices go to group 11 and even ones to group 10, 32 each. The mixer must already be
		// registered through EnsureMixer for its group nodes to be looked up.
		Ref<Sound> sound = manager.CreateSource(i + 1, WriteTone(i), 0, manager.GetMixerGroupNode(1, i % 2 ? 11 : 10));
		sound->SetPosition(PlaceOf(i));
		sound->SetVelocity({ 1.0f, 0.0f, 0.0f });
		sound->SetLooping(true);
		sound->Play();
	}
	std::vector<Sound*> sounds;
	for (uint32_t i = 0; i < Sources; ++i)
		sounds.push_back(manager.FindSource(i + 1));
	for (auto _ : state)
	{
		const double start = MixingThreadSeconds();
		// As in a game at 50 frames a second: every frame moves the listener and every source.
		for (uint32_t frame = 0; frame < Quanta / 2; ++frame)
		{
			// Runs from 0 to 9.98 s. Positions are computed from the start, not accumulated, and
			// move at the velocities given: 1 unit a second for sources, 0.1 for the listener.
			const float t = frame * 0.02f;
			manager.SetListener(glm::vec3(0.1f * t, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0), glm::vec3(0.1f, 0, 0));
			for (uint32_t i = 0; i < Sources; ++i)
				sounds[i]->SetPosition(PlaceOf(i) + glm::vec3(t, 0, 0));
			// Two quanta make one 20 ms frame, and 500 frames make the same 1000 quanta as the
			// plain side.
			manager.GetEngine().Render(2);
		}
		state.SetIterationTime(MixingThreadSeconds() - start);
	}
}

FAudioFilterParameters Filter(FAudioFilterType type, float cutoff)
{
	// FAudio takes the cutoff as 2 sin(pi * cutoff / rate), at most 1: 4000 Hz gives about 0.518,
	// and 8000 Hz already reaches the cap. The last value is 1/Q, here the square root of 2.
	return { type, std::min(2.0f * std::sin(3.14159265f * cutoff / Rate), 1.0f), 1.4142135f };
}

void BM_MixPlainFAudio(benchmark::State& state)
{
	AudioEngine engine;
	if (!engine.Init({ 2, Rate, true }))
	{
		state.SkipWithError("no engine");
		return;
	}
	FAudio* audio = engine.GetAudio();
	FAudioSubmixVoice* groups[2] = {};
	FAudioSendDescriptor toMaster{ 0, engine.GetEndpoint() };
	FAudioVoiceSends masterSends{ 1, &toMaster };
	FAudio_CreateSubmixVoice(audio, &groups[0], 2, Rate, FAUDIO_VOICE_USEFILTER, 1, &masterSends, nullptr);
	const FAudioFilterParameters lowPass = Filter(FAudioLowPassFilter, 4000.0f);
	FAudioVoice_SetFilterParameters(groups[0], &lowPass, 0);
	// This group filters on its send, not on the voice, so the flag belongs to the send descriptor
	// and the parameters are set per destination.
	FAudioSendDescriptor filtered{ FAUDIO_SEND_USEFILTER, engine.GetEndpoint() };
	FAudioVoiceSends filteredSends{ 1, &filtered };
	FAudio_CreateSubmixVoice(audio, &groups[1], 2, Rate, 0, 1, &filteredSends, nullptr);
	const FAudioFilterParameters highPass = Filter(FAudioHighPassFilter, 300.0f);
	FAudioVoice_SetOutputFilterParameters(groups[1], engine.GetEndpoint(), &highPass, 0);

	// Voices read these samples in place. Growing the outer vector moves the inner ones without
	// moving their heap data, so submitted pointers stay valid.
	std::vector<std::vector<float>> tones;
	std::vector<FAudioSourceVoice*> voices;
	FAudioWaveFormatEx format{ FAUDIO_FORMAT_IEEE_FLOAT, 1, Rate, Rate * 4, 4, 32, 0 };
	for (uint32_t i = 0; i < Sources; ++i)
	{
		tones.push_back(Tone(i));
		FAudioSendDescriptor send{ 0, groups[i % 2] };
		FAudioVoiceSends sends{ 1, &send };
		FAudioSourceVoice* voice = nullptr;
		FAudio_CreateSourceVoice(audio, &voice, &format, 0, 16.0f, nullptr, &sends, nullptr);
		// Index 0 is fully right (0, 0.2), index 16 centred (0.1, 0.1) and index 32 fully left,
		// following the x side of PlaceOf.
		const float pan = 0.5f + 0.5f * std::cos(6.2831853f * i / Sources);
		const float matrix[2] = { 0.2f * (1.0f - pan), 0.2f * pan };
		FAudioVoice_SetOutputMatrix(voice, groups[i % 2], 1, 2, matrix, 0);
		// Ratios are 1, 1.002 and 1.004 in turn, so two voices in three need resampling.
		FAudioSourceVoice_SetFrequencyRatio(voice, 1.0f + 0.002f * (i % 3), 0);
		FAudioBuffer buffer{};
		buffer.AudioBytes = Rate * 4;
		buffer.pAudioData = reinterpret_cast<const uint8_t*>(tones.back().data());
		// The loop start and length stay zero, which loops the whole buffer.
		buffer.LoopCount = FAUDIO_LOOP_INFINITE;
		FAudioSourceVoice_SubmitSourceBuffer(voice, &buffer, nullptr);
		FAudioSourceVoice_Start(voice, 0, 0);
		voices.push_back(voice);
	}
	for (auto _ : state)
	{
		const double start = MixingThreadSeconds();
		engine.Render(Quanta);
		state.SetIterationTime(MixingThreadSeconds() - start);
	}
	// Sources go before the groups they send to, because a submix voice that still receives input
	// cannot be destroyed.
	for (FAudioSourceVoice* voice : voices)
		FAudioVoice_DestroyVoice(voice);
	FAudioVoice_DestroyVoice(groups[1]);
	FAudioVoice_DestroyVoice(groups[0]);
}

// Each repetition calls the function again with a fresh engine and mixes the 10 s once. Manual
// time makes the SetIterationTime value the reported one.
BENCHMARK(BM_MixThroughTheEngine)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseManualTime();
BENCHMARK(BM_MixPlainFAudio)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseManualTime();

// Keeps the median mixing-thread time of each benchmark, in seconds.
class MedianReporter : public Bench::PlainReporter
{
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		// The adjusted time is in the unit set at registration, milliseconds, hence the division
		// by 1000.
		for (const Run& run : runs)
			if (run.aggregate_name == "median" && run.iterations > 0)
				Seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / 1000.0;
		ConsoleReporter::ReportRuns(runs);
	}
	std::map<std::string, double> Seconds;
};

}

int main(int argc, char** argv)
{
	// Must be set before an engine opens SDL audio. The disk driver with no delay discards the
	// output and does not wait for real time.
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
	setenv("SDL_DISKAUDIODELAY", "0", 1);
	const fs::path start = fs::current_path();
	const fs::path scratch = fs::temp_directory_path() / ("zelvane-bench-audio-" + std::to_string(getpid()));
	fs::create_directories(scratch);
	fs::current_path(scratch);

	benchmark::Initialize(&argc, argv);
	MedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	// A benchmark that was filtered out or failed has no entry, so indexing yields 0.
	const double ours = reporter.Seconds["BM_MixThroughTheEngine"];
	const double plain = reporter.Seconds["BM_MixPlainFAudio"];
	if (ours > 0.0 && plain > 0.0)
		std::printf("our mix / FAudio's plain mix of the same voices: %.2fx\n", ours / plain);
	Bench::Figures figures;
	// The limit of 0.05 allows 0.5 s of CPU time for the 10 s mixed. The ratio to plain FAudio is
	// only printed.
	figures.Add("mix_64_sources_cpu_vs_real_time", ours > 0.0 ? std::optional(ours / SecondsMixed) : std::nullopt, 0.05);
	fs::current_path(start);
	std::error_code error;
	// The error_code overload keeps a failed clean-up from throwing and losing the exit code.
	fs::remove_all(scratch, error);
	return figures.ExitCode();
}
