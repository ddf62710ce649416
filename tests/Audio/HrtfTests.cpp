/*
 * Tests the binaural renderer through its C-style functions: a context, a set of head-related
 * filters for one sample rate, and an effect that turns a mono block into left and right ears. The
 * fixture owns a context and a set at 48000 Hz; each test makes its effects from them and releases
 * them itself. Impulses show level and arrival time per ear, and the later tests check when a
 * set's data is loaded and that prefetching on another thread does not disturb it.
 */
#include "Audio/HRTF/Hrtf.h"

#include <gtest/gtest.h>
#include <mysofa.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Zelvane;

namespace {

constexpr int32_t Rate = 48000;
constexpr int32_t Block = 512;

class Binaural : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The set is created from the context, so a failed context must end SetUp here.
		ASSERT_EQ(HrtfContextCreate(0x40601, &m_Context), HrtfSuccess);
		ASSERT_EQ(HrtfCreate(m_Context, Rate, Block, &m_Hrtf), HrtfSuccess);
	}
	void TearDown() override
	{
		// Released in reverse order of creation. Tests release their own effects before this,
		// while the set and context still exist.
		HrtfRelease(&m_Hrtf);
		HrtfContextRelease(&m_Context);
	}
	BinauralEffect* MakeEffect()
	{
		BinauralEffect* effect = nullptr;
		// A non-fatal check, because a fatal one can't be used in a function that returns a value.
		// The caller gets the pointer either way and has to release it.
		EXPECT_EQ(BinauralEffectCreate(m_Context, Rate, Block, m_Hrtf, &effect), HrtfSuccess);
		return effect;
	}
	BinauralEffectParams Params(const glm::vec3& direction) const
	{
		BinauralEffectParams params;
		params.Direction = direction;
		// The set is passed with every apply as well as at creation, so tests that use their own
		// set must replace this field.
		params.Hrtf = m_Hrtf;
		return params;
	}

	HrtfContext* m_Context = nullptr;
	HrtfSet* m_Hrtf = nullptr;
};

double Energy(const std::vector<float>& samples)
{
	double sum = 0.0;
	for (float s : samples)
		sum += double(s) * s;
	return sum;
}

// Index of the first sample above a fifth of the peak, which skips the faint start of a response.
// The threshold follows the signal's own peak, so a quiet ear is judged like a loud one. Silence
// returns the size, as no sample exceeds 0.
size_t Onset(const std::vector<float>& samples)
{
	float peak = 0.0f;
	for (float s : samples)
		peak = std::max(peak, std::abs(s));
	for (size_t i = 0; i < samples.size(); ++i)
		if (std::abs(samples[i]) > 0.2f * peak)
			return i;
	return samples.size();
}

TEST_F(Binaural, ASourceOnTheRightReachesTheRightEarFirstAndLouder)
{
	BinauralEffect* effect = MakeEffect();
	std::vector<float> input(Block, 0.0f), left(Block), right(Block);
	// A single impulse makes each output the plain response of that ear, so energy and onset can
	// be read from it directly.
	input[0] = 1.0f;
	BinauralEffectApply(effect, Params({ 1, 0, 0 }), input.data(), Block, left.data(), right.data());
	// Four times the energy is a difference of about 6 dB.
	EXPECT_GT(Energy(right), 4.0 * Energy(left));
	// Ten samples at 48000 Hz are about 0.2 ms, a lower bound that leaves room below the real
	// delay.
	EXPECT_LT(Onset(right) + 10, Onset(left)); // about 0.6 ms apart
	BinauralEffectRelease(&effect);
	EXPECT_EQ(effect, nullptr);
}

TEST_F(Binaural, ShortBlocksFormOneContinuousStream)
{
	std::vector<float> input(Block);
	// The sine changes slowly and the spike on every seventh sample adds high frequencies, so a
	// break at a block border would show in either.
	for (int i = 0; i < Block; ++i)
		input[i] = std::sin(0.05f * i) + (i % 7 == 0 ? 0.5f : 0.0f);
	BinauralEffect* whole = MakeEffect();
	BinauralEffect* pieces = MakeEffect();
	std::vector<float> wholeLeft(Block), wholeRight(Block), pieceLeft(Block), pieceRight(Block);
	BinauralEffectApply(whole, Params({ -1, 0, -1 }), input.data(), Block, wholeLeft.data(), wholeRight.data());
	for (int start : { 0, 100, 480 })
	{
		// The pieces are 100, 380 and 32 samples long and together fill the 512 of the whole
		// block.
		const int length = (start == 0 ? 100 : start == 100 ? 380 : 32);
		BinauralEffectApply(pieces, Params({ -1, 0, -1 }), input.data() + start, length, pieceLeft.data() + start, pieceRight.data() + start);
	}
	for (int i = 0; i < Block; ++i)
	{
		// Each effect must carry its filter state from one call to the next; if it started afresh,
		// the samples after 100 and 480 would differ.
		ASSERT_NEAR(pieceLeft[i], wholeLeft[i], 1e-5f) << i;
		ASSERT_NEAR(pieceRight[i], wholeRight[i], 1e-5f) << i;
	}
	BinauralEffectRelease(&whole);
	BinauralEffectRelease(&pieces);
}

TEST_F(Binaural, ReadsNoMoreThanOneFrameSizeBlock)
{
	BinauralEffect* effect = MakeEffect();
	// The outputs are twice as long as a block and filled with 7, a value that marks samples
	// nobody wrote. The input holds one block only, so reading further would leave its bounds.
	std::vector<float> input(Block, 0.25f), left(2 * Block, 7.0f), right(2 * Block, 7.0f);
	BinauralEffectApply(effect, Params({ 0, 0, -1 }), input.data(), 2 * Block, left.data(), right.data());
	EXPECT_NE(left[Block - 1], 7.0f);
	EXPECT_EQ(left[Block], 7.0f); // the rest is left alone
	BinauralEffectRelease(&effect);
}

// A prefetch loads on its own thread while others create sets of the same rate, make an effect on
// each and release them: the sets take their data at the effect, waiting for the prefetch's load
// instead of racing it through the library's cache, and every set they get works.
TEST_F(Binaural, SetsCreatedWhileAPrefetchLoadsAreWhole)
{
	// The fixture already uses 48000, so another rate is needed to have a load to wait for.
	constexpr int32_t OtherRate = 44100;
	HrtfPrefetch(OtherRate);
	HrtfPrefetch(OtherRate); // once per process
	std::atomic<int> failures = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++)
		threads.emplace_back([&] {
			for (int i = 0; i < 20; i++)
			{
				HrtfSet* set = nullptr;
				BinauralEffect* effect = nullptr;
				// Every set is created, but only even rounds make an effect. Odd rounds therefore
				// release a set that no effect has used, possibly while the load is still running.
				if (HrtfCreate(m_Context, OtherRate, Block, &set) != HrtfSuccess || !set ||
					(i % 2 == 0 && BinauralEffectCreate(m_Context, OtherRate, Block, set, &effect) != HrtfSuccess))
					failures++;
				// On odd rounds the effect is still null here, so release has to accept that.
				BinauralEffectRelease(&effect);
				HrtfRelease(&set);
			}
		});
	for (std::thread& thread : threads)
		thread.join();
	// Counted in an atomic and checked after the joins, which keeps assertions out of the worker
	// threads.
	EXPECT_EQ(failures, 0);

	HrtfSet* set = nullptr;
	ASSERT_EQ(HrtfCreate(m_Context, OtherRate, Block, &set), HrtfSuccess);
	BinauralEffect* effect = nullptr;
	ASSERT_EQ(BinauralEffectCreate(m_Context, OtherRate, Block, set, &effect), HrtfSuccess);
	std::vector<float> impulse(Block, 0.0f), left(Block), right(Block);
	impulse[0] = 1.0f;
	BinauralEffectParams params = Params(glm::vec3(1.0f, 0.0f, 0.0f));
	// Params fills in the fixture's 48000 Hz set; the effect was made from this one.
	params.Hrtf = set;
	BinauralEffectApply(effect, params, impulse.data(), Block, left.data(), right.data());
	EXPECT_GT(Energy(right), 2.0 * Energy(left)) << "a source on the right, through the prefetched set";
	BinauralEffectRelease(&effect);
	HrtfRelease(&set);
}

// Whether the library's cache holds the default set at the rate, that is whether it was loaded.
bool Loaded(int32_t rate)
{
	MYSOFA_EASY* data = mysofa_cache_lookup("/usr/share/libmysofa/default.sofa", float(rate));
	// A successful lookup takes a reference on the cached entry, which has to be given back or the
	// entry would stay in use.
	if (data)
		mysofa_close_cached(data);
	return data != nullptr;
}

// Under a promised prefetch, creations leave the set unloaded, the first effect loads it, and the
// prefetch that starts afterwards takes the loaded set; every set works.
TEST_F(Binaural, APromisedPrefetchLeavesTheSetToItsFirstEffect)
{
	// A rate that no other test here uses, since a set loaded earlier in the process would make
	// the first Loaded check fail.
	constexpr int32_t PromisedRate = 32000;
	HrtfPrefetchLater(PromisedRate);
	HrtfSet* set = nullptr;
	ASSERT_EQ(HrtfCreate(m_Context, PromisedRate, Block, &set), HrtfSuccess);
	// Creation succeeds without the data, so its success alone does not mean that the filters are
	// loaded.
	EXPECT_FALSE(Loaded(PromisedRate));

	BinauralEffect* effect = nullptr;
	ASSERT_EQ(BinauralEffectCreate(m_Context, PromisedRate, Block, set, &effect), HrtfSuccess);
	EXPECT_TRUE(Loaded(PromisedRate));
	// Called after the load on purpose: the prefetch must leave the set usable for the apply
	// below.
	HrtfPrefetch(PromisedRate);

	std::vector<float> impulse(Block, 0.0f), left(Block), right(Block);
	impulse[0] = 1.0f;
	BinauralEffectParams params = Params(glm::vec3(-1.0f, 0.0f, 0.0f));
	params.Hrtf = set;
	// The source is on the left this time, so the expected louder ear is swapped.
	BinauralEffectApply(effect, params, impulse.data(), Block, left.data(), right.data());
	EXPECT_GT(Energy(left), 2.0 * Energy(right)) << "a source on the left, through the set made under the promise";
	BinauralEffectRelease(&effect);
	HrtfRelease(&set);
}

TEST_F(Binaural, CreationRefusesMissingPieces)
{
	BinauralEffect* effect = nullptr;
	EXPECT_NE(BinauralEffectCreate(nullptr, Rate, Block, m_Hrtf, &effect), HrtfSuccess);
	EXPECT_NE(BinauralEffectCreate(m_Context, Rate, Block, nullptr, &effect), HrtfSuccess);
	EXPECT_NE(BinauralEffectCreate(m_Context, 44100, Block, m_Hrtf, &effect), HrtfSuccess); // the set's rate only
	// One check after three refusals: none of them may have written to the output pointer.
	EXPECT_EQ(effect, nullptr);
	HrtfSet* set = nullptr;
	EXPECT_NE(HrtfCreate(nullptr, Rate, Block, &set), HrtfSuccess);
	// A rate of 0 is refused, even with a valid context.
	EXPECT_NE(HrtfCreate(m_Context, 0, Block, &set), HrtfSuccess);
	EXPECT_EQ(set, nullptr);
}

}
