#pragma once
// Reading audio files of every supported kind into planar float frames.
#include <memory>
#include <string>
#include <vector>

#include "../EngineTypes.h"

namespace sw {

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;

    // Opens a file, or a CD track ("<drive>/TrackNN.cda", see CDTracks.h),
    // for reading. Throws EngineError with a clear text on a missing file,
    // an unknown or damaged format, or a ".cda" file that is only a shortcut.
    static std::unique_ptr<AudioDecoder> Open(const std::string& path);

    virtual int SampleRate() const = 0;      // of the delivered frames (= stored rate)
    virtual int Channels() const = 0;        // of the delivered frames (= stored channels)
    virtual SampleCount LengthEstimate() const = 0;  // frames, -1 when unknown
    virtual std::int64_t StoredBitRate() const = 0;  // bits per second, 0 when unknown
    virtual std::string Description() const = 0;     // e.g. "MPEG Layer 3, 44100 Hz, 128 kbps, Stereo"
    virtual int StoredBitsPerSample() const { return 0; }  // PCM/ADPCM bits per sample, 0 for others

    // Reads up to maxFrames frames into planar[0..Channels()-1]; returns the
    // number read, 0 at the end. Throws EngineError on a decode failure that
    // cannot be skipped.
    virtual int Read(float* const* planar, int maxFrames) = 0;

    // Decoding one file on several threads. A file that can be cut exactly
    // is split into `count` segments; segment decoders opened on the same
    // file deliver, one after the other, exactly the frames of one whole
    // decode.
    enum class Split {
        None,      // decode it whole
        Spans,     // PCM: each segment reads its own span of frames
        Packets,   // each segment decodes its own packets, starting some
                   // packets early so the decoder's state has settled
    };
    virtual Split Splitting() { return Split::None; }
    // Whether Splitting() would look for PCM spans (cheap to ask; reading
    // PCM is so quick that a split pays only for longer files).
    virtual bool PcmSamples() const { return false; }
    // Segment `index` of `count` (Splitting() must not be None). Throws
    // EngineError, also when the segment meets something that cannot be
    // split exactly (e.g. a change of sample rate); the file must then be
    // decoded whole.
    virtual std::unique_ptr<AudioDecoder> OpenSegment(int index, int count) const;

    // Packets only: the frames of the first packets where a segment starts
    // (head) and the same packets decoded once more by the segment before
    // it, past its end (tail). Equal head and tail show that the second
    // decoder had settled when it reached its span.
    struct JoinFrames {
        std::vector<SampleCount> packetEnds;          // frames after each packet
        std::vector<std::vector<float>> samples;      // per channel
    };
    virtual const JoinFrames* Head() const { return nullptr; }
    virtual const JoinFrames* Tail() const { return nullptr; }
    // Whether `head` and `tail` agree on every packet both hold.
    static bool JoinsExactly(const JoinFrames& tail, const JoinFrames& head);
};

}  // namespace sw
