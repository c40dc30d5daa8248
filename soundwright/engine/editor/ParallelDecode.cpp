/*
 * Keeps the segment-decode settings behind a mutex and decides from them how many threads a file
 * gets. DecodeInSegments starts one worker per segment, and each worker reads its own segment
 * decoder into per-channel sequence builders. Meanwhile the calling thread waits in 50 ms steps
 * and reports progress from a shared frame counter. Once every worker is joined, each pair of
 * neighbouring segments is checked for an exact join, and the segments' sequences are appended
 * channel by channel into one clip. A failed segment or an inexact join returns false, and the
 * caller then decodes the file whole.
 */
#include "ParallelDecode.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "../codec/Decoder.h"
#include "../storage/Sequence.h"

namespace sw {

namespace {

// Guards g_options. Readers take a copy under the lock, so one call never sees half of a Set.
std::mutex g_optionsMutex;
ParallelDecodeOptions g_options;
// Read and written without the options mutex, so it is atomic on its own.
std::atomic<int> g_lastThreads{1};

// Frames per Read of a segment decoder; each worker holds one buffer of this size per channel.
constexpr int kChunkFrames = 65536;

}  // namespace

void SetParallelDecodeOptions(const ParallelDecodeOptions& options) {
    std::lock_guard lock(g_optionsMutex);
    g_options = options;
}

ParallelDecodeOptions GetParallelDecodeOptions() {
    std::lock_guard lock(g_optionsMutex);
    return g_options;
}

// Example with the defaults (minSeconds -1, threads 0) for a non-PCM file at 44100 Hz: below
// 441000 frames (10 s) the file is decoded whole. Above that, 4 cores give 4 threads and 16 cores
// are clamped to 8. A hardware_concurrency of 0 is lifted to 1 by the clamp.
int ParallelDecodeThreads(SampleCount frames, int rate, bool pcm) {
    const ParallelDecodeOptions o = GetParallelDecodeOptions();
    if (!o.enabled || frames <= 0 || rate <= 0) return 1;
    const double minSeconds =
        o.minSeconds >= 0 ? o.minSeconds : pcm ? kParallelPcmMinSeconds : kParallelDecodeMinSeconds;
    if (double(frames) < minSeconds * rate) return 1;
    int n = o.threads > 0 ? o.threads : int(std::thread::hardware_concurrency());
    return std::clamp(n, 1, kMaxDecodeThreads);
}

int LastDecodeThreads() { return g_lastThreads.load(); }
void SetLastDecodeThreads(int threads) { g_lastThreads.store(threads); }

bool DecodeInSegments(AudioDecoder& whole, int threads, const ProgressFn& progress, AudioClip& out) {
    const int channels = whole.Channels();
    const SampleCount estimate = whole.LengthEstimate();
    struct Part {
        std::unique_ptr<AudioDecoder> decoder;
        std::vector<Sequence> channels;
    };
    std::vector<Part> parts(static_cast<std::size_t>(threads));
    std::atomic<SampleCount> decoded{0};
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable cv;
    // Counts workers not yet done. Each worker decrements it under m on success and on failure
    // alike, so the wait loop below always ends.
    int running = threads;
    bool failed = false;

    auto work = [&](int index) {
        try {
            auto seg = whole.OpenSegment(index, threads);
            std::vector<SequenceBuilder> builders(static_cast<std::size_t>(channels));
            std::vector<std::vector<float>> buf(static_cast<std::size_t>(channels),
                                                std::vector<float>(static_cast<std::size_t>(kChunkFrames)));
            std::vector<float*> ptrs(static_cast<std::size_t>(channels));
            for (int c = 0; c < channels; ++c) ptrs[static_cast<std::size_t>(c)] = buf[static_cast<std::size_t>(c)].data();
            // A relaxed load is enough: stop only asks the worker to leave early, and the results
            // are read only after the joins.
            while (!stop.load(std::memory_order_relaxed)) {
                const int n = seg->Read(ptrs.data(), kChunkFrames);
                if (n <= 0) break;
                for (int c = 0; c < channels; ++c)
                    builders[static_cast<std::size_t>(c)].Append(ptrs[static_cast<std::size_t>(c)], n);
                decoded.fetch_add(n, std::memory_order_relaxed);
            }
            // A worker stopped early keeps nothing. Its builders are dropped and its Part stays
            // empty.
            if (!stop.load()) {
                Part& p = parts[static_cast<std::size_t>(index)];
                for (auto& b : builders) p.channels.push_back(b.Finish());
                p.decoder = std::move(seg);
            }
        } catch (...) {
            // Whatever went wrong, the whole decode decides: it gives the
            // same message a user gets today, or it succeeds where a
            // segment could not be cut exactly.
            std::lock_guard lock(m);
            failed = true;
            stop = true;
        }
        // Reached after both success and the catch, so `running` drops exactly once per worker.
        std::lock_guard lock(m);
        --running;
        cv.notify_all();
    };

    std::vector<std::thread> pool;
    // Stops and joins the workers on every way out, so a cancelled or
    // failed open leaves no thread running and frees every block made.
    struct Joiner {
        std::vector<std::thread>& pool;
        std::atomic<bool>& stop;
        // Setting stop first makes any worker still reading leave at its next chunk. On the normal
        // path the threads are already joined, so joinable() is false here.
        ~Joiner() {
            stop = true;
            for (auto& t : pool)
                if (t.joinable()) t.join();
        }
    } joiner{pool, stop};
    // If starting a thread throws, the Joiner still stops and joins the ones already running.
    for (int i = 0; i < threads; ++i) pool.emplace_back(work, i);

    int lastPct = -1;
    for (;;) {
        bool finished;
        {
            std::unique_lock lock(m);
            // The 50 ms timeout sets how often progress is refreshed. The predicate returns true
            // as soon as every worker has finished.
            finished = cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; });
        }
        if (progress && estimate > 0) {
            // Example: estimate 1000000 and 250000 frames decoded give 25. The value is capped at
            // 99 even when the decoded count passes the estimate.
            const int pct = int(std::min<SampleCount>(99, decoded.load() * 100 / estimate));
            // Sent only on change. If progress throws, the exception leaves this loop and the
            // Joiner stops and joins every worker.
            if (pct != lastPct) progress(lastPct = pct);
        }
        if (finished) break;
    }
    // The joins also make `failed` and every Part visible to this thread without the mutex.
    for (auto& t : pool) t.join();
    if (failed) return false;

    // Each join is checked: the packets decoded past one segment's end must
    // equal the start of the next segment.
    for (int i = 1; i < threads; ++i) {
        const auto* tail = parts[static_cast<std::size_t>(i - 1)].decoder->Tail();
        const auto* head = parts[static_cast<std::size_t>(i)].decoder->Head();
        // A pair is checked only when both the previous Tail and the next Head exist.
        if (tail && head && !AudioDecoder::JoinsExactly(*tail, *head)) return false;
    }

    AudioClip clip;
    clip.sampleRate = whole.SampleRate();
    for (int c = 0; c < channels; ++c) {
        Sequence s;
        // Appending segment sequences in index order restores the file's order for each channel.
        for (auto& p : parts) s = s.Append(p.channels[static_cast<std::size_t>(c)]);
        clip.channels.push_back(std::move(s));
    }
    out = std::move(clip);
    return true;
}

}  // namespace sw
