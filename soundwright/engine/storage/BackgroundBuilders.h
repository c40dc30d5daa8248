#pragma once
// Sequence builders fed from one thread and written on another: the caller
// hands over blocks of processed samples (one buffer per channel) and goes
// on with the next block while a worker summarizes and stores this one.
// At most a few blocks wait, so memory stays bounded.
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "Sequence.h"

namespace sw {

class BackgroundBuilders {
public:
    explicit BackgroundBuilders(int channels, BlockStore& store = BlockStore::Instance());
    ~BackgroundBuilders();   // waits for the worker; results not taken are dropped
    BackgroundBuilders(const BackgroundBuilders&) = delete;
    BackgroundBuilders& operator=(const BackgroundBuilders&) = delete;

    // Takes the first `frames` samples of each buffer (one per channel, in
    // order). The buffers are swapped with spare ones of the same size, so
    // the caller can fill them again at once. Rethrows a failure of the
    // worker (the store could not take the data).
    void Append(std::vector<std::vector<float>>& buffers, SampleCount frames);
    // Waits until everything is stored; one sequence per channel. Rethrows
    // a failure of the worker.
    std::vector<Sequence> Finish();

private:
    struct Item {
        std::vector<std::vector<float>> buffers;
        SampleCount frames = 0;
    };
    void Work();
    void RethrowLocked();

    const int channels_;
    std::vector<SequenceBuilder> builders_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<Item> queue_;
    std::vector<std::vector<std::vector<float>>> spare_;
    bool closing_ = false;
    bool idle_ = true;
    std::exception_ptr error_;
    bool failed_ = false;   // after a failure nothing more is written
    std::thread worker_;
};

}  // namespace sw
