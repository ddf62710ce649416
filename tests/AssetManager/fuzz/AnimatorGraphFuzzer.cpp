// libFuzzer target for the animator graph reader. A read must never crash; a graph that reads
// must write a text that reads back, and once written, it reads back to the same text.

#include "AssetManager/AnimatorGraphSerializer.h"
#include "Core/Log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Zelvane;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	Log::Init();
	Log::GetCoreLogger()->set_level(spdlog::level::off);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string text(reinterpret_cast<const char*>(data), size);
	Ref<AnimatorGraph> graph = DeserializeAnimatorGraph(text, 1, "fuzz");
	if (!graph)
		return 0;
	// The first write settles what the file cannot hold (an empty blend curve reads as the
	// default one); from then on, writing and reading must agree.
	Ref<AnimatorGraph> back = DeserializeAnimatorGraph(SerializeAnimatorGraph(*graph), 1, "fuzz");
	if (!back)
	{
		std::fprintf(stderr, "a written graph does not read\n");
		std::abort();
	}
	const std::string settled = SerializeAnimatorGraph(*back);
	Ref<AnimatorGraph> again = DeserializeAnimatorGraph(settled, 1, "fuzz");
	const std::string rewritten = again ? SerializeAnimatorGraph(*again) : std::string();
	if (!again || rewritten != settled)
	{
		std::fprintf(stderr, "the written graph does not read back:\n%s\nit reads back as:\n%s\n", settled.c_str(), rewritten.c_str());
		std::abort();
	}
	return 0;
}
