#pragma once
// Speed and pitch change over a range of a document's channels.
//
// A long range is stretched as two halves on two threads: each half runs
// its own stretcher with a second of the other half as lead-in (or lead-out)
// so both are settled where they meet, and the halves meet in a short cross
// fade placed at the quietest moment near the middle. The result is the same
// on every machine (the split does not depend on the number of cores) and
// exactly OutputFrames() long.
#include <functional>
#include <memory>
#include <vector>

#include "../EngineTypes.h"
#include "../effects/Kernel.h"
#include "../storage/Sequence.h"

namespace sw {

using StretcherFactory = std::function<std::unique_ptr<fx::Stretcher>()>;

// Stretches frames [a, a + len) of every sequence in `channels` (all are
// handed to the stretcher, frame-aligned) and returns the new sequences,
// each clipped to [-1, 1]. `progress` is called on the calling thread.
// Throws what the stretcher or the block store throws; nothing is kept then.
std::vector<Sequence> StretchRange(const std::vector<Sequence>& channels, SampleCount a, SampleCount len,
                                   int sampleRate, const StretcherFactory& make, const ProgressFn& progress);

// Ranges at least this many seconds long are split in two.
constexpr double kStretchSplitSeconds = 20.0;

}  // namespace sw
