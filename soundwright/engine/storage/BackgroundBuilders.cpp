/*
 * Passes per-channel sample blocks from a caller thread to one worker thread, which appends them
 * to one SequenceBuilder per channel. Append queues an item and blocks while three are waiting.
 * Work appends each item outside the lock, then returns its buffers to a spare pool that later
 * Appends hand back. Finish waits until the queue is empty and the worker is idle before taking
 * the sequences. A worker exception is rethrown once by the next Append or Finish, and later items
 * are not written.
 */
#include "BackgroundBuilders.h"

namespace sw {

namespace {
constexpr std::size_t kMaxWaiting = 3;
}

BackgroundBuilders::BackgroundBuilders(int channels, BlockStore& store) : channels_(channels) {
    builders_.reserve(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) builders_.emplace_back(store);
    worker_ = std::thread([this] { Work(); });
}

BackgroundBuilders::~BackgroundBuilders() {
    {
        std::lock_guard lock(mu_);
        closing_ = true;
    }
    cv_.notify_all();
    worker_.join();
}

void BackgroundBuilders::RethrowLocked() {
    if (error_) {
        auto e = error_;
        error_ = nullptr;
        std::rethrow_exception(e);
    }
}

void BackgroundBuilders::Append(std::vector<std::vector<float>>& buffers, SampleCount frames) {
    std::unique_lock lock(mu_);
    // The error_ term wakes a blocked caller when the worker fails.
    cv_.wait(lock, [&] { return queue_.size() < kMaxWaiting || error_; });
    RethrowLocked();
    Item item;
    item.frames = frames;
    item.buffers.swap(buffers);
    // With no spare, the swap leaves the caller empty vectors; the resizes below rebuild the
    // shape, e.g. 2 channels of 512 samples.
    if (!spare_.empty()) {
        buffers.swap(spare_.back());
        spare_.pop_back();
    }
    buffers.resize(item.buffers.size());
    for (std::size_t c = 0; c < buffers.size(); ++c) buffers[c].resize(item.buffers[c].size());
    queue_.push_back(std::move(item));
    // Finish must not pass once the worker has popped this item but not yet written it.
    idle_ = false;
    lock.unlock();
    cv_.notify_all();
}

std::vector<Sequence> BackgroundBuilders::Finish() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return (queue_.empty() && idle_) || error_; });
    RethrowLocked();
    // The worker is idle: the builders are ours until the next Append.
    std::vector<Sequence> out;
    out.reserve(static_cast<std::size_t>(channels_));
    for (auto& b : builders_) out.push_back(b.Finish());
    return out;
}

void BackgroundBuilders::Work() {
    std::unique_lock lock(mu_);
    for (;;) {
        cv_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        // Items still queued are written before closing ends the loop.
        if (queue_.empty()) return;   // closing
        Item item = std::move(queue_.front());
        queue_.pop_front();
        const bool skip = failed_;
        lock.unlock();
        // Wakes an Append waiting for room.
        cv_.notify_all();
        std::exception_ptr failure;
        if (!skip) {
            try {
                for (int c = 0; c < channels_ && c < int(item.buffers.size()); ++c)
                    builders_[static_cast<std::size_t>(c)].Append(item.buffers[static_cast<std::size_t>(c)].data(), item.frames);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        if (failure) {
            error_ = failure;
            failed_ = true;
        }
        spare_.push_back(std::move(item.buffers));
        if (queue_.empty()) idle_ = true;
        cv_.notify_all();
    }
}

}  // namespace sw
