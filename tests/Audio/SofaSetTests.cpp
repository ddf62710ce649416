#include "Audio/HRTF/SofaSet.h"

#include "Core/ThreadPool.h"

#include <gtest/gtest.h>

#include <mysofa.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Zelvane;

namespace {

constexpr const char* SofaFile = "/usr/share/libmysofa/default.sofa";

struct SetCloser
{
	void operator()(MYSOFA_EASY* set) const { mysofa_close(set); }
};
using SetPtr = std::unique_ptr<MYSOFA_EASY, SetCloser>;

bool SameFloats(const MYSOFA_ARRAY& a, const MYSOFA_ARRAY& b)
{
	return a.elements == b.elements && std::memcmp(a.values, b.values, a.elements * sizeof(float)) == 0;
}

// What a binaural effect reads: the nearest filter pair and its onset delays, over the sphere.
void ExpectSameFilters(MYSOFA_EASY* expected, MYSOFA_EASY* actual)
{
	const size_t length = expected->hrtf->N;
	std::vector<float> leftA(length), rightA(length), leftB(length), rightB(length);
	for (int azimuth = 0; azimuth < 360; azimuth += 15)
		for (int elevation = -60; elevation <= 90; elevation += 30)
		{
			const float a = float(azimuth) * 3.14159265f / 180.0f, e = float(elevation) * 3.14159265f / 180.0f;
			const float x = std::cos(e) * std::cos(a), y = std::cos(e) * std::sin(a), z = std::sin(e);
			float delays[4] = {};
			mysofa_getfilter_float_nointerp(expected, x, y, z, leftA.data(), rightA.data(), &delays[0], &delays[1]);
			mysofa_getfilter_float_nointerp(actual, x, y, z, leftB.data(), rightB.data(), &delays[2], &delays[3]);
			ASSERT_EQ(leftA, leftB) << azimuth << ", " << elevation;
			ASSERT_EQ(rightA, rightB) << azimuth << ", " << elevation;
			ASSERT_EQ(delays[0], delays[2]);
			ASSERT_EQ(delays[1], delays[3]);
		}
}

class SofaSet : public ::testing::TestWithParam<int>
{
protected:
	void SetUp() override
	{
		if (!std::filesystem::exists(SofaFile))
			GTEST_SKIP() << "no " << SofaFile;
		if (GetParam() > 0)
			ThreadPool::Start(GetParam());
	}
	void TearDown() override { ThreadPool::Stop(); }
};

// Resampled in slices on the pool (or on the caller without one), the set is what mysofa_open
// makes of the file: the same filters bit for bit, delays, rate and look-up.
TEST_P(SofaSet, OpensTheDataMysofaOpenMakesOfTheFile)
{
	for (const float rate : { 48000.0f, 44100.0f, 22050.0f })
	{
		int filterLength = 0, error = 0;
		const SetPtr expected(mysofa_open(SofaFile, rate, &filterLength, &error));
		const SetPtr actual(OpenSofaSet(SofaFile, rate));
		ASSERT_TRUE(expected && actual) << rate;
		const MYSOFA_HRTF& a = *expected->hrtf;
		const MYSOFA_HRTF& b = *actual->hrtf;
		EXPECT_EQ(b.N, unsigned(filterLength)) << rate;
		EXPECT_EQ(b.M, a.M);
		EXPECT_EQ(b.DataSamplingRate.values[0], rate);
		EXPECT_TRUE(SameFloats(a.DataIR, b.DataIR)) << rate;
		EXPECT_TRUE(SameFloats(a.DataDelay, b.DataDelay)) << rate;
		EXPECT_TRUE(SameFloats(a.SourcePosition, b.SourcePosition)) << rate;
		ExpectSameFilters(expected.get(), actual.get());
	}
}

INSTANTIATE_TEST_SUITE_P(Pool, SofaSet, ::testing::Values(0, 7), [](const auto& info) {
	return info.param ? "OnTheWorkerPool" : "WithoutAPool";
});

// A copy of the data set cut short, or with a stretch of it overwritten, opens as nothing or as a
// set a look-up can read; it never takes the process down.
TEST(SofaSetDamaged, ACutOrOverwrittenFileIsRefusedOrReadable)
{
	if (!std::filesystem::exists(SofaFile))
		GTEST_SKIP() << "no " << SofaFile;
	std::ifstream in(SofaFile, std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	const std::string path = (std::filesystem::temp_directory_path() / "zelvane-damaged.sofa").string();
	struct Case { size_t Keep; size_t OverwriteAt; };
	for (const Case c : { Case{ bytes.size() / 2, 0 }, Case{ 4096, 0 }, Case{ bytes.size(), 48 }, Case{ bytes.size(), bytes.size() / 3 } })
	{
		std::string damaged = bytes.substr(0, c.Keep);
		if (c.OverwriteAt)
			std::memset(damaged.data() + c.OverwriteAt, 0x7f, 64);
		std::ofstream(path, std::ios::binary).write(damaged.data(), std::streamsize(damaged.size()));
		const SetPtr set(OpenSofaSet(path.c_str(), 48000.0f));
		if (set)
		{
			std::vector<float> left(set->hrtf->N), right(set->hrtf->N);
			float delayLeft = 0.0f, delayRight = 0.0f;
			mysofa_getfilter_float_nointerp(set.get(), 1.0f, 0.0f, 0.0f, left.data(), right.data(), &delayLeft, &delayRight);
		}
	}
	std::filesystem::remove(path);
}

}
