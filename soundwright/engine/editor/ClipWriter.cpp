/*
 * Turns decoded audio into an AudioClip of block sequences, changing channels and sample rate on
 * the way. ClipWriter takes planar input in chunks of at most 65536 frames, remixes the channels,
 * resamples with libswresample when the rates differ, and appends the result to one
 * SequenceBuilder per output channel. Its Finish drains the resampler and trims or pads each
 * channel to the length computed from the input frames. ConvertClip feeds it from a clip in
 * memory. DecodeWhole overlaps a decoding thread with the writing thread, and DecodeFile picks
 * between a segmented parallel decode and that whole decode.
 */
#include "ClipWriter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "../codec/Decoder.h"
#include "../storage/Sequence.h"
#include "ParallelDecode.h"

namespace sw {

namespace {

constexpr int kMaxChannels = 32;
constexpr SampleCount kChunkFrames = 65536;

// Accepts rates from 1000 to 768000 Hz and 1 to 32 channels.
void CheckFormat(int rate, int channels) {
    if (rate < 1000 || rate > 768000)
        throw EngineError("Unsupported sample rate: " + std::to_string(rate) + " Hz.");
    if (channels < 1 || channels > kMaxChannels)
        throw EngineError("Unsupported number of channels: " + std::to_string(channels) + ".");
}

}  // namespace

// Rounds to the nearest frame: 1000 frames from 48000 to 44100 Hz give (44100000 + 24000) / 48000
// = 919. The 128-bit product cannot overflow for any 64-bit frame count.
SampleCount ConvertedLength(SampleCount frames, int inRate, int outRate) {
    if (inRate == outRate || inRate <= 0) return frames;
    const __int128 n = static_cast<__int128>(frames) * outRate + inRate / 2;
    return static_cast<SampleCount>(n / inRate);
}

struct ClipWriter::Impl {
    int inRate, inChannels, outRate, outChannels;
    // Null when the rates are equal; samples then go straight to the builders.
    SwrContext* swr = nullptr;
    std::vector<SequenceBuilder> builders;
    SampleCount produced = 0;
    std::vector<std::vector<float>> mixed;   // remixed input, outChannels
    std::vector<std::vector<float>> resampled;

    ~Impl() { swr_free(&swr); }
};

ClipWriter::ClipWriter(int inRate, int inChannels, int outRate, int outChannels)
    : d_(std::make_unique<Impl>()) {
    CheckFormat(inRate, inChannels);
    CheckFormat(outRate, outChannels);
    d_->inRate = inRate;
    d_->inChannels = inChannels;
    d_->outRate = outRate;
    d_->outChannels = outChannels;
    d_->builders.resize(static_cast<std::size_t>(outChannels));
    d_->mixed.resize(static_cast<std::size_t>(outChannels));
    d_->resampled.resize(static_cast<std::size_t>(outChannels));
    if (inRate != outRate) {
        AVChannelLayout layout;
        // Channels are remixed before resampling, so both sides use the same default layout for
        // outChannels and the converter only changes the rate, planar float to planar float.
        av_channel_layout_default(&layout, outChannels);
        int rc = swr_alloc_set_opts2(&d_->swr, &layout, AV_SAMPLE_FMT_FLTP, outRate, &layout,
                                     AV_SAMPLE_FMT_FLTP, inRate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        if (rc < 0 || !d_->swr || swr_init(d_->swr) < 0)
            throw EngineError("Cannot set up the sample rate converter.");
    }
}

ClipWriter::~ClipWriter() = default;

void ClipWriter::Store(const float* const* planar, SampleCount frames) {
    if (frames <= 0) return;
    // planar must hold outChannels pointers with frames samples each.
    for (int c = 0; c < d_->outChannels; ++c) d_->builders[static_cast<std::size_t>(c)].Append(planar[c], frames);
    d_->produced += frames;
}

void ClipWriter::Write(const float* const* input, SampleCount frames) {
    auto& d = *d_;
    // A copy of the caller's pointers, advanced by each chunk without touching the caller's array.
    std::vector<const float*> cur(input, input + d.inChannels);
    while (frames > 0) {
        const float* const* planar = cur.data();
        const SampleCount n = std::min(frames, kChunkFrames);
        frames -= n;
        // inFrames_ counts frames at the input rate; Finish derives the final length from it.
        inFrames_ += n;
        // Channels first: identity, an average for mono, otherwise channel
        // o takes input channel o modulo the input count.
        std::vector<const float*> src(static_cast<std::size_t>(d.outChannels));
        if (d.outChannels == d.inChannels) {
            for (int c = 0; c < d.outChannels; ++c) src[static_cast<std::size_t>(c)] = planar[c];
        } else if (d.outChannels == 1) {
            auto& m = d.mixed[0];
            // For stereo to mono each output sample is (L + R) / 2.
            m.assign(static_cast<std::size_t>(n), 0.0f);
            const float scale = 1.0f / float(d.inChannels);
            for (int c = 0; c < d.inChannels; ++c)
                for (SampleCount i = 0; i < n; ++i) m[static_cast<std::size_t>(i)] += planar[c][i] * scale;
            src[0] = m.data();
        } else {
            // E.g. mono to stereo duplicates the channel, two to five channels gives 0, 1, 0, 1,
            // 0, and six to two keeps channels 0 and 1.
            for (int c = 0; c < d.outChannels; ++c) src[static_cast<std::size_t>(c)] = planar[c % d.inChannels];
        }
        if (!d.swr) {
            Store(src.data(), n);
        } else {
            // An upper bound on the output of this call, including samples the converter still
            // holds from earlier calls.
            const int cap = swr_get_out_samples(d.swr, int(n));
            if (cap < 0) throw EngineError("The sample rate converter failed.");
            std::vector<float*> out(static_cast<std::size_t>(d.outChannels));
            for (int c = 0; c < d.outChannels; ++c) {
                d.resampled[static_cast<std::size_t>(c)].resize(static_cast<std::size_t>(cap) + 1);
                out[static_cast<std::size_t>(c)] = d.resampled[static_cast<std::size_t>(c)].data();
            }
            // The converter keeps some samples back as delay, so got can fall short of n times the
            // rate ratio; Finish collects the rest.
            const int got = swr_convert(d.swr, reinterpret_cast<uint8_t**>(out.data()), cap,
                                        reinterpret_cast<const uint8_t**>(src.data()), int(n));
            if (got < 0) throw EngineError("The sample rate converter failed.");
            Store(out.data(), got);
        }
        for (auto& p : cur) p += n;
    }
}

AudioClip ClipWriter::Finish() {
    auto& d = *d_;
    if (d.swr) {
        for (;;) {
            // Flushes by converting with no input until nothing more comes, with room for at least
            // 4096 frames each round.
            const int cap = std::max(4096, swr_get_out_samples(d.swr, 0));
            std::vector<float*> out(static_cast<std::size_t>(d.outChannels));
            for (int c = 0; c < d.outChannels; ++c) {
                d.resampled[static_cast<std::size_t>(c)].resize(static_cast<std::size_t>(cap));
                out[static_cast<std::size_t>(c)] = d.resampled[static_cast<std::size_t>(c)].data();
            }
            const int got = swr_convert(d.swr, reinterpret_cast<uint8_t**>(out.data()), cap, nullptr, 0);
            if (got < 0) throw EngineError("The sample rate converter failed.");
            if (got == 0) break;
            Store(out.data(), got);
        }
    }
    AudioClip clip;
    clip.sampleRate = d.outRate;
    // The converter's total can differ by a few frames from the exact ratio; trimming or padding
    // with silence gives every channel exactly the ConvertedLength of the input, e.g. 48000 frames
    // for 44100 input frames at 44100 to 48000 Hz.
    const SampleCount want = ConvertedLength(inFrames_, d.inRate, d.outRate);
    for (auto& b : d.builders) {
        Sequence s = b.Finish();
        if (s.Length() > want) s = s.Slice(0, want);
        else if (s.Length() < want) s = s.Append(Sequence::Silence(want - s.Length()));
        clip.channels.push_back(std::move(s));
    }
    return clip;
}

AudioClip ConvertClip(const AudioClip& clip, int rate, int channels, const ProgressFn& progress) {
    CheckFormat(rate, channels);
    const int inCh = clip.ChannelCount();
    // A clip without channels becomes `channels` empty sequences at the new rate.
    if (inCh == 0) {
        AudioClip empty;
        empty.sampleRate = rate;
        empty.channels.assign(static_cast<std::size_t>(channels), Sequence());
        return empty;
    }
    // At the same rate, taking channel c modulo the input count shares the existing sequences and
    // matches ClipWriter's own mapping. Only a change of rate, or several channels going down to
    // mono, which needs an average, goes through ClipWriter.
    if (clip.sampleRate == rate && (inCh == channels || channels > 1)) {
        // Same rate: channels are shared or duplicated, no samples move.
        AudioClip out;
        out.sampleRate = rate;
        for (int c = 0; c < channels; ++c) out.channels.push_back(clip.channels[static_cast<std::size_t>(c % inCh)]);
        return out;
    }
    ClipWriter writer(clip.sampleRate, inCh, rate, channels);
    const SampleCount total = clip.Length();
    std::vector<std::vector<float>> buf(static_cast<std::size_t>(inCh), std::vector<float>(static_cast<std::size_t>(kChunkFrames)));
    std::vector<const float*> ptrs(static_cast<std::size_t>(inCh));
    int lastPct = -1;
    for (SampleCount pos = 0; pos < total;) {
        const SampleCount n = std::min(kChunkFrames, total - pos);
        for (int c = 0; c < inCh; ++c) {
            clip.channels[static_cast<std::size_t>(c)].Read(pos, n, buf[static_cast<std::size_t>(c)].data());
            ptrs[static_cast<std::size_t>(c)] = buf[static_cast<std::size_t>(c)].data();
        }
        writer.Write(ptrs.data(), n);
        pos += n;
        // total is above zero inside the loop; the callback fires only when the whole percentage
        // changes.
        const int pct = int(pos * 100 / total);
        if (progress && pct != lastPct) progress(lastPct = pct);
    }
    return writer.Finish();
}

namespace {

// Decodes the whole file on one thread while the calling thread writes
// blocks (and converts, when rate or channels change).
AudioClip DecodeWhole(AudioDecoder& decoder, ClipWriter& writer, const ProgressFn& progress) {
    // The decoder is used only by the worker thread until it has stopped.
    const int fileChannels = decoder.Channels();
    const SampleCount estimate = decoder.LengthEstimate();

    // A worker decodes into a few chunk buffers; this thread writes them into
    // blocks, so decoding and block writing overlap.
    struct Chunk {
        std::vector<float> data;
        int frames = 0;
    };
    // Four buffers of 65536 frames per channel, so the worker runs at most four chunks ahead of
    // the writer.
    constexpr int kChunks = 4;
    std::mutex m;
    std::condition_variable cv;
    std::deque<Chunk*> full, empty;
    std::vector<Chunk> chunks(kChunks);
    for (auto& c : chunks) {
        // Each chunk is planar: channel ch starts at ch * kChunkFrames.
        c.data.resize(static_cast<std::size_t>(kChunkFrames) * static_cast<std::size_t>(fileChannels));
        empty.push_back(&c);
    }
    bool done = false, stop = false;
    std::exception_ptr workerError;

    std::thread worker([&] {
        try {
            std::vector<float*> ptrs(static_cast<std::size_t>(fileChannels));
            for (;;) {
                Chunk* c = nullptr;
                {
                    std::unique_lock lock(m);
                    // stop is set only by the Joiner, when this function leaves early or normally.
                    cv.wait(lock, [&] { return stop || !empty.empty(); });
                    if (stop) break;
                    c = empty.front();
                    empty.pop_front();
                }
                for (int ch = 0; ch < fileChannels; ++ch)
                    ptrs[static_cast<std::size_t>(ch)] = c->data.data() + static_cast<std::size_t>(ch) * static_cast<std::size_t>(kChunkFrames);
                // Decoding runs outside the lock, so the calling thread can write other chunks
                // meanwhile.
                c->frames = decoder.Read(ptrs.data(), int(kChunkFrames));
                std::lock_guard lock(m);
                // Zero frames marks the end; the chunk goes back to the empty list and done is set
                // after the loop.
                if (c->frames <= 0) {
                    empty.push_back(c);
                    break;
                }
                full.push_back(c);
                cv.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(m);
            workerError = std::current_exception();
        }
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    });
    // Its destructor runs on every exit, including when writer.Write or the rethrow below throws;
    // it wakes the worker with stop and joins it, so the thread never outlives the locals it
    // refers to.
    struct Joiner {
        std::thread& t;
        std::mutex& m;
        std::condition_variable& cv;
        bool& stop;
        ~Joiner() {
            {
                std::lock_guard lock(m);
                stop = true;
            }
            cv.notify_all();
            if (t.joinable()) t.join();
        }
    } joiner{worker, m, cv, stop};

    int lastPct = -1;
    std::vector<const float*> ptrs(static_cast<std::size_t>(fileChannels));
    for (;;) {
        Chunk* c = nullptr;
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return done || !full.empty(); });
            // The loop ends only when the worker is done and no full chunk is left, so every
            // decoded chunk gets written.
            if (full.empty()) break;   // done and drained
            c = full.front();
            full.pop_front();
        }
        for (int ch = 0; ch < fileChannels; ++ch)
            ptrs[static_cast<std::size_t>(ch)] = c->data.data() + static_cast<std::size_t>(ch) * static_cast<std::size_t>(kChunkFrames);
        // Writing into blocks happens outside the lock; the chunk is handed back only afterwards,
        // since the worker would overwrite it.
        writer.Write(ptrs.data(), c->frames);
        {
            std::lock_guard lock(m);
            empty.push_back(c);
        }
        cv.notify_all();
        if (progress && estimate > 0) {
            // Capped at 99 because the length is only an estimate; DecodeFile reports 100 at the
            // end.
            const int pct = int(std::min<SampleCount>(99, writer.InputFrames() * 100 / estimate));
            if (pct != lastPct) progress(lastPct = pct);
        }
    }
    {
        std::lock_guard lock(m);
        if (workerError) std::rethrow_exception(workerError);
    }
    return writer.Finish();
}

}  // namespace

AudioClip DecodeFile(const std::string& path, int rate, int channels, const ProgressFn& progress,
                     DecodedInfo* info) {
    auto decoder = AudioDecoder::Open(path);
    const int fileRate = decoder->SampleRate(), fileChannels = decoder->Channels();
    if (fileRate <= 0 || fileChannels <= 0) throw EngineError("The file holds no audio: " + path);
    CheckFormat(fileRate, fileChannels);
    // A rate or channel count of 0 keeps the file's own.
    const int outRate = rate ? rate : fileRate, outChannels = channels ? channels : fileChannels;
    ClipWriter writer(fileRate, fileChannels, outRate, outChannels);
    // Records the thread count, fills info with the file's own format, and reports 100 percent.
    auto finish = [&](AudioClip clip, SampleCount frames, int threads) {
        SetLastDecodeThreads(threads);
        if (info) {
            info->sampleRate = fileRate;
            info->channels = fileChannels;
            info->frames = frames;
            info->description = decoder->Description();
            info->threads = threads;
        }
        if (progress) progress(100);
        return clip;
    };

    // Long files whose format can be cut exactly are decoded in segments on
    // every core. A change of rate stays with the whole decode: the
    // resampler's state runs through the file, and the whole decode already
    // converts on a second thread.
    int lastPct = 0;
    const SampleCount estimate = decoder->LengthEstimate();
    const int threads = ParallelDecodeThreads(estimate, fileRate, decoder->PcmSamples());
    // Segments are used only with more than one thread, an unchanged rate and a decoder that can
    // be split.
    if (threads > 1 && outRate == fileRate && decoder->Splitting() != AudioDecoder::Split::None) {
        // A change of channels is a second pass (block sharing when
        // channels are only repeated); it gets the last fifth of progress.
        const bool convert = outChannels != fileChannels;
        // E.g. with a channel change, 50 percent of the decode is reported as 40.
        const int decodeShare = convert ? 80 : 100;
        AudioClip clip;
        const bool ok = DecodeInSegments(*decoder, threads, [&](int p) {
            lastPct = p * decodeShare / 100;
            if (progress) progress(lastPct);
        }, clip);
        // On false the split failed and the whole decode below runs on the same decoder; the
        // writer has not been used yet.
        if (ok) {
            // Counted before the channel change, which does not alter the length at the same rate.
            const SampleCount frames = clip.Length();
            if (convert) {
                clip = ConvertClip(clip, outRate, outChannels, [&](int p) {
                    if (progress) progress(decodeShare + p * (100 - decodeShare) / 100);
                });
            }
            return finish(std::move(clip), frames, threads);
        }
    }
    // Decoded whole; after a failed split its progress continues from there.
    const int base = lastPct;
    AudioClip clip = DecodeWhole(*decoder, writer, [&](int p) {
        if (progress) progress(base + p * (100 - base) / 100);
    });
    // The frames reported are input frames at the file's rate.
    return finish(std::move(clip), writer.InputFrames(), 1);
}

}  // namespace sw
