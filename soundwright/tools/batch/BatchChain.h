#pragma once
// The command list of the batch converter as a chain of streaming stages:
// one processor per row, fresh for every file, keeping its state (filter
// memories, delay lines, detectors, modulation phase, time-stretch buffers)
// from block to block and drained after the last block. Each row uses the
// editor's processor for its effect with all channels together, so a batch
// row does what the editor's command does to a whole document. Memory: a
// few blocks per row.
#include <functional>
#include <memory>
#include <vector>

#include "BatchCommands.h"
#include "EngineTypes.h"

namespace batch {

using Emit = std::function<void(sw::PlanarBuffer& block)>;

class Stage {
public:
    virtual ~Stage() = default;
    // The stream entering the stage: rate, channels and its exact length
    // in frames (-1 when unknown; only time-stretch rows need it).
    virtual void Start(int rate, int channels, sw::SampleCount totalFrames) {
        outRate = rate;
        outChannels = channels;
        outTotal = totalFrames;
    }
    virtual void Push(sw::PlanarBuffer& block, const Emit& sink) = 0;
    virtual void Finish(const Emit& sink) { (void)sink; }
    // Whether the stage needs the exact length of its input.
    virtual bool NeedsLength() const { return false; }

    int outRate = 0, outChannels = 0;
    sw::SampleCount outTotal = -1;
};

class Chain {
public:
    // Builds the stages of rows [0, rowCount) of `commands` (all rows with
    // -1). `normalizeGains` holds the gain of each Normalize row in list
    // order, as far as known; a Normalize row without one is not built.
    Chain(const std::vector<TBatchCommand>& commands, int rowCount, const std::vector<double>& normalizeGains);
    ~Chain();

    bool NeedsLength() const;
    // Starts every stage; returns the output format.
    void Start(int rate, int channels, sw::SampleCount totalFrames);
    int OutRate() const { return rate_; }
    int OutChannels() const { return channels_; }
    sw::SampleCount OutTotal() const { return total_; }

    void Push(sw::PlanarBuffer& block, const Emit& out);
    void Finish(const Emit& out);

private:
    void feed(std::size_t i, sw::PlanarBuffer& block, const Emit& out);
    void finish(std::size_t i, const Emit& out);
    std::vector<std::unique_ptr<Stage>> stages_;
    int rate_ = 0, channels_ = 0;
    sw::SampleCount total_ = -1;
};

// How many channels the chain is fed for an input of `channels`: with any
// row, a mono input runs as two equal channels.
int ChainInputChannels(int channels, bool anyRows);

// Largest |sample| of a block.
double BlockPeak(const sw::PlanarBuffer& block);

}  // namespace batch
