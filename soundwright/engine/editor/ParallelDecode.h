#pragma once
// Decoding one long file on several threads, each decoding its own segment
// into its own blocks; the segments' sequences are joined in order, sharing
// their blocks. The result is bit for bit that of one whole decode.
#include "../EngineTypes.h"
#include "../storage/AudioClip.h"

namespace sw {

class AudioDecoder;

// When and how widely files are decoded in segments. Tests and benchmarks
// change these; the defaults suit every machine.
struct ParallelDecodeOptions {
    bool enabled = true;
    int threads = 0;            // 0: one per core, at most kMaxDecodeThreads
    double minSeconds = -1;     // shorter files are decoded whole; < 0: the defaults below
};
constexpr int kMaxDecodeThreads = 8;
// Shorter files gain nothing from more threads: opening the segments'
// readers costs more than the work they share. Measured on two cores: MP3,
// Vorbis and FLAC gain from a few seconds on (10 s: 0.65 to 0.8 of the
// whole decode); reading WAV is so cheap that the split only pays from
// about 40 s on.
constexpr double kParallelDecodeMinSeconds = 10.0;
constexpr double kParallelPcmMinSeconds = 60.0;

void SetParallelDecodeOptions(const ParallelDecodeOptions& options);
ParallelDecodeOptions GetParallelDecodeOptions();

// The number of threads a file of `frames` frames at `rate` would be
// decoded on (1: whole) if its format can be split; `pcm` for PCM spans.
int ParallelDecodeThreads(SampleCount frames, int rate, bool pcm);

// Threads used by the last DecodeFile of this process (1: decoded whole).
int LastDecodeThreads();
void SetLastDecodeThreads(int threads);

// Decodes `whole`'s file (not yet read) in `threads` segments at its own
// rate and channels. `progress` (may be empty) gets 0..99 on the calling
// thread; an exception thrown by it stops every worker, frees their blocks
// and propagates. Returns false, keeping nothing, when a segment failed or
// the segments do not join exactly: the file must then be decoded whole.
bool DecodeInSegments(AudioDecoder& whole, int threads, const ProgressFn& progress, AudioClip& out);

}  // namespace sw
