// libFuzzer target for the particle, sequence and visual-script readers. ZELVANE_FUZZ_READER
// picks one: particle, sequence or visualscript. A read must never crash; a read that succeeds
// must give an asset whose saved form reads back to the same saved form.

#include "AssetManager/ParticleAssetSerializer.h"
#include "AssetManager/SequenceSerializer.h"
#include "AssetManager/VisualScriptSerializer.h"
#include "Core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Zelvane;

namespace {

enum class Reader { Particle, Sequence, VisualScript };
Reader s_Reader = Reader::Particle;

void Check(bool condition, const char* what)
{
	if (!condition)
	{
		std::fprintf(stderr, "invariant broken: %s\n", what);
		std::abort();
	}
}

// Read, write, read again and write again: the two written forms agree.
template<typename Read, typename Write>
void RoundTrip(const std::string& text, Read read, Write write)
{
	const auto first = read(text);
	if (!first)
		return;
	const std::string saved = write(*first);
	const auto second = read(saved);
	Check(bool(second), "a saved file reads back");
	Check(write(*second) == saved, "the saved form is stable");
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	const char* reader = std::getenv("ZELVANE_FUZZ_READER");
	const std::string name = reader ? reader : "particle";
	if (name == "sequence")
		s_Reader = Reader::Sequence;
	else if (name == "visualscript")
		s_Reader = Reader::VisualScript;
	else if (name != "particle")
	{
		std::fprintf(stderr, "unknown ZELVANE_FUZZ_READER '%s'\n", name.c_str());
		std::abort();
	}
	Log::Init();
	if (auto logger = Log::GetCoreLogger())
		logger->set_level(spdlog::level::off); // a line per input would slow the run
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string text(reinterpret_cast<const char*>(data), size);
	switch (s_Reader)
	{
		case Reader::Particle:
			RoundTrip(text, [](const std::string& t) { return DeserializeParticleAsset(t, 1, "fuzz"); }, SerializeParticleAsset);
			break;
		case Reader::Sequence:
			RoundTrip(text, [](const std::string& t) { return DeserializeSequence(t, 1, "fuzz"); }, SerializeSequence);
			break;
		case Reader::VisualScript:
			RoundTrip(text, [](const std::string& t) { return DeserializeVisualScript(t, 1, "fuzz"); }, SerializeVisualScript);
			break;
	}
	return 0;
}
