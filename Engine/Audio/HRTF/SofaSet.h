#pragma once

struct MYSOFA_EASY;

namespace Zelvane {

// Opens a SOFA data set with its filters resampled to the rate and loudness-normalised: the same
// data as mysofa_open, with the resampling, which is most of the time it takes, spread over the
// worker pool. Null when the file cannot be read or checked; close with mysofa_close.
MYSOFA_EASY* OpenSofaSet(const char* path, float sampleRate);

}
