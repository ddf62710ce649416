// libFuzzer target for the animator graph reader. A read must never crash; a graph that reads
// must write a text that reads back to the same text.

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
	const std::string written = SerializeAnimatorGraph(*graph);
	Ref<AnimatorGraph> back = DeserializeAnimatorGraph(written, 1, "fuzz");
	if (!back || SerializeAnimatorGraph(*back) != written)
	{
		std::fprintf(stderr, "the written graph does not read back:\n%s\n", written.c_str());
		std::abort();
	}
	return 0;
}
