#pragma once
// Streaming effect kernels: the DSP behind every effect operation. The same
// kernel serves the document (block by block over the selection) and sample
// arrays (effect preview, batch conversion), so what is previewed is what is
// applied.
//
// A Kernel keeps the length. Its caller:
//   1. calls Start once with the stream's facts;
//   2. when PrimeFrames() > 0, calls Prime with the first
//      min(PrimeFrames(), totalFrames) frames of the stream (detectors that
//      need to know the level before the first sample);
//   3. calls Process with consecutive blocks of any size (1 frame up to the
//      whole stream); the result must not depend on how the stream is cut;
//   4. clips every written sample to [-1, 1] afterwards.
// Process gets every channel of the stream, frame-aligned; it changes the
// enabled ones only (disabled channels are readable: Mix Stereo reads the
// other side, linked detectors may listen to them or not as they say).
//
// A Stretcher changes the length (speed) or keeps it by resampling (pitch);
// it gets the enabled channels only and hands its output to a sink as it
// goes. After the last Feed (last = true) it has produced exactly
// OutputFrames() frames.
//
// Arguments arrive unchecked (from dialogs, favourites, the batch
// converter): factories and Start clamp them to their dialog ranges and
// frequencies to 1 Hz .. 0.49 x rate. Only a speed or pitch <= 0 is refused
// (EngineError). Internal state that feeds back is double.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "../EngineTypes.h"

namespace sw::fx {

struct StreamInfo {
    int sampleRate = 44100;
    int channels = 1;              // channels handed to Process
    std::vector<bool> enabled;     // channels.size() entries; which ones to change
    SampleCount totalFrames = 0;   // frames of the whole stream (fades, envelopes)

    bool Enabled(int c) const { return c >= 0 && c < int(enabled.size()) && enabled[std::size_t(c)]; }
};

class Kernel {
public:
    virtual ~Kernel() = default;
    virtual void Start(const StreamInfo& info) = 0;
    virtual SampleCount PrimeFrames() const { return 0; }
    virtual void Prime(const float* const* /*channels*/, SampleCount /*frames*/) {}
    virtual void Process(float* const* channels, SampleCount frames) = 0;
};

class Stretcher {
public:
    using Sink = std::function<void(const float* const* channels, SampleCount frames)>;
    virtual ~Stretcher() = default;
    // `channels` here counts the enabled channels only.
    virtual void Start(int sampleRate, int channels, SampleCount totalFrames) = 0;
    virtual SampleCount OutputFrames() const = 0;
    // True when the output is the input unchanged (100 %).
    virtual bool Unchanged() const { return false; }
    virtual void Feed(const float* const* channels, SampleCount frames, bool last, const Sink& out) = 0;
};

// Starts a kernel on a stream whose first frames `head` holds: Start, then
// Prime with as much of the head as the kernel asks for.
void StartOn(Kernel& k, const StreamInfo& info, const PlanarBuffer& head);
// Processes a buffer in blocks of `blockFrames` (0 = one call), clipping the
// enabled channels; `progress` gets the percentage done after each block.
void ProcessBuffer(Kernel& k, PlanarBuffer& buf, const std::vector<bool>& enabled, SampleCount blockFrames,
                   const ProgressFn& progress = {});
// Runs a kernel over a whole planar buffer in blocks of `blockFrames`
// (0 = one call), all channels enabled unless `enabled` says otherwise,
// clipping the result. For tests and the buffer transform.
void RunKernel(Kernel& k, PlanarBuffer& buf, SampleCount blockFrames = 0,
               const std::vector<bool>* enabled = nullptr);
// Runs a stretcher over a buffer fed in blocks of `blockFrames` (0 = one
// call); returns the new buffer.
PlanarBuffer RunStretcher(Stretcher& s, const PlanarBuffer& buf, SampleCount blockFrames = 0);

}  // namespace sw::fx
