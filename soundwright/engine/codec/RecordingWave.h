#pragma once
// The file a recording streams into: 16-bit PCM WAV written in place (no
// temporary file), so that whatever reached the disk stays there. The RIFF
// sizes are made true at least once a second and on every failure, so a
// crash or a full disk leaves a valid WAV of all whole frames written.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../EngineTypes.h"
#include "Encoder.h"

namespace sw {

// The disk (or the user's quota) is full; the file holds what fitted.
class DiskFullError : public EngineError {
public:
    using EngineError::EngineError;
};

// The file reached the largest size a WAV file can describe.
class FileLimitError : public EngineError {
public:
    using EngineError::EngineError;
};

class RecordingWaveWriter final : public AudioEncoder {
public:
    // Creates (or empties) `path` for `channels` x 16-bit at `rate`.
    RecordingWaveWriter(const std::string& path, int rate, int channels);
    ~RecordingWaveWriter() override;

    void Write(const float* const* planar, int frames) override;
    // Writes interleaved 16-bit frames.
    void WriteInterleaved(const std::int16_t* samples, SampleCount frames);
    // Makes the header true and closes; the file is kept.
    void Finish() override;
    // As Finish: a recording keeps what it holds.
    void Abort() override { Finish(); }
    int OutputRate() const override { return rate_; }
    int OutputChannels() const override { return channels_; }

    SampleCount FramesWritten() const { return SampleCount(dataBytes_ / std::uint64_t(blockAlign_)); }
    // Largest number of data bytes a RIFF header can describe, in whole frames.
    std::uint64_t DataLimit() const { return dataLimit_; }
    // For tests of the size limit: a smaller ceiling.
    void SetDataLimit(std::uint64_t bytes);

private:
    void writeAll(const std::uint8_t* data, std::size_t bytes);
    void fixHeader();
    [[noreturn]] void fail(int error);

    std::string path_;
    int rate_, channels_, blockAlign_;
    int fd_ = -1;
    bool failed_ = false;
    std::uint64_t dataBytes_ = 0;
    std::uint64_t dataLimit_ = 0;
    std::chrono::steady_clock::time_point lastHeader_;
    std::vector<std::int16_t> buffer_;
};

}  // namespace sw
