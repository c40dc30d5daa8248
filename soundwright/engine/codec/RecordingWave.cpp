/*
 * Streams 16-bit PCM straight into its final WAV file. The constructor writes a 44-byte header
 * whose data size is zero. Write turns planar floats into interleaved shorts and passes them to
 * WriteInterleaved, and writeAll pushes the bytes with write() while counting dataBytes_.
 * fixHeader rewrites the two size fields in place: when a WriteInterleaved call finds a second has
 * passed since the last rewrite, at the size limit, in fail, and in Finish. Once failed_ is set,
 * every further write throws; Finish and the destructor only make the header true and close.
 */
#include "RecordingWave.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace sw {

namespace {

// The header is 12 bytes of RIFF, 24 of fmt chunk and 8 of data chunk header; the size fields sit
// at offsets 4 and 40, and samples start at offset 44.
constexpr std::uint64_t kHeaderBytes = 44;

// Stores the low `bytes` bytes of v little-endian, as RIFF requires.
void PutLe(std::uint8_t* p, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

RecordingWaveWriter::RecordingWaveWriter(const std::string& path, int rate, int channels)
    : path_(path), rate_(rate), channels_(channels == 1 ? 1 : 2), blockAlign_(channels_ * 2) {
    if (rate <= 0) throw EngineError("Cannot record at " + std::to_string(rate) + " Hz.");
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0) throw EngineError("Cannot create \"" + path + "\": " + std::strerror(errno));
    // The 32-bit RIFF size counts everything after the first 8 bytes, so data can take at most
    // 0xFFFFFFFF - 36 bytes, cut down to whole frames.
    SetDataLimit(0xFFFFFFFFull - (kHeaderBytes - 8));
    std::uint8_t h[kHeaderBytes] = {};
    std::memcpy(h, "RIFF", 4);
    // With no data yet the RIFF size is 36 and the data size (offset 40) is 0.
    PutLe(h + 4, std::uint32_t(kHeaderBytes - 8), 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe(h + 16, 16, 4);
    PutLe(h + 20, 1, 2);   // PCM
    PutLe(h + 22, std::uint32_t(channels_), 2);
    PutLe(h + 24, std::uint32_t(rate_), 4);
    // Bytes per second, e.g. 44100 Hz stereo gives 176400.
    PutLe(h + 28, std::uint32_t(rate_ * blockAlign_), 4);
    PutLe(h + 32, std::uint32_t(blockAlign_), 2);
    PutLe(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    PutLe(h + 40, 0, 4);
    std::size_t done = 0;
    while (done < sizeof h) {
        const ssize_t n = ::write(fd_, h + done, sizeof h - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that stores nothing is treated as a full disk; the descriptor is closed, so the
        // object never reaches a usable state.
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC;
            ::close(fd_);
            fd_ = -1;
            if (e == ENOSPC || e == EDQUOT) throw DiskFullError("The disk is full: \"" + path + "\" cannot be written.");
            throw EngineError("Cannot write \"" + path + "\": " + std::strerror(e));
        }
        done += std::size_t(n);
    }
    lastHeader_ = std::chrono::steady_clock::now();
}

// Destructors must not throw, so errors from Finish are swallowed here.
RecordingWaveWriter::~RecordingWaveWriter() {
    try {
        Finish();
    } catch (...) {
    }
}

void RecordingWaveWriter::SetDataLimit(std::uint64_t bytes) {
    // Rounds down to whole frames, e.g. 1001 bytes with 4-byte frames becomes 1000.
    dataLimit_ = bytes / std::uint64_t(blockAlign_) * std::uint64_t(blockAlign_);
}

void RecordingWaveWriter::Write(const float* const* planar, int frames) {
    if (frames <= 0) return;
    buffer_.resize(std::size_t(frames) * std::size_t(channels_));
    for (int c = 0; c < channels_; ++c) {
        const float* src = planar[c];
        std::int16_t* dst = buffer_.data() + c;
        for (int i = 0; i < frames; ++i, dst += channels_)
            *dst = std::int16_t(std::clamp<long>(std::lrint(src[i] * 32768.0f), -32768, 32767));
    }
    WriteInterleaved(buffer_.data(), frames);
}

void RecordingWaveWriter::WriteInterleaved(const std::int16_t* samples, SampleCount frames) {
    if (fd_ < 0 || failed_) throw EngineError("The recording file \"" + path_ + "\" is not open for writing.");
    if (frames <= 0) return;
    std::uint64_t bytes = std::uint64_t(frames) * std::uint64_t(blockAlign_);
    // Both sides are whole frames, so the part that still fits is too: with a limit of 1000, 996
    // written and 8 requested, one 4-byte frame goes out and then FileLimitError follows.
    const bool overLimit = dataBytes_ + bytes > dataLimit_;
    if (overLimit) bytes = dataLimit_ - dataBytes_;
    writeAll(reinterpret_cast<const std::uint8_t*>(samples), std::size_t(bytes));
    if (overLimit) {
        fixHeader();
        failed_ = true;
        throw FileLimitError("The recording file has reached the largest size a WAV file can hold.");
    }
    // The sizes are refreshed at most about once a second, so a crash loses at most that much from
    // the header's count.
    if (std::chrono::steady_clock::now() - lastHeader_ >= std::chrono::seconds(1)) fixHeader();
}

void RecordingWaveWriter::writeAll(const std::uint8_t* data, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(fd_, data + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        // fail never returns, so the count below is reached only after a successful write.
        if (n < 0) fail(errno);
        if (n == 0) fail(ENOSPC);
        done += std::size_t(n);
        dataBytes_ += std::uint64_t(n);
    }
}

void RecordingWaveWriter::fail(int error) {
    failed_ = true;
    // Keep whole frames only, and a header that describes them.
    dataBytes_ = dataBytes_ / std::uint64_t(blockAlign_) * std::uint64_t(blockAlign_);
    // Cuts the half frame off the file; if this fails, the sizes written by fixHeader still cover
    // whole frames only.
    if (::ftruncate(fd_, off_t(kHeaderBytes + dataBytes_)) != 0) {
        // The header below still describes whole frames only.
    }
    fixHeader();
    if (error == ENOSPC || error == EDQUOT)
        throw DiskFullError("The disk is full: \"" + path_ + "\" cannot be written.");
    throw EngineError("Cannot write \"" + path_ + "\": " + std::strerror(error));
}

void RecordingWaveWriter::fixHeader() {
    if (fd_ < 0) return;
    std::uint8_t v[4];
    // pwrite does not move the file offset, so the next write() still appends at the end.
    PutLe(v, std::uint32_t(kHeaderBytes - 8 + dataBytes_), 4);
    const bool ok1 = ::pwrite(fd_, v, 4, 4) == 4;
    PutLe(v, std::uint32_t(dataBytes_), 4);
    const bool ok2 = ::pwrite(fd_, v, 4, 40) == 4;
    (void)ok1;
    (void)ok2;
    lastHeader_ = std::chrono::steady_clock::now();
}

void RecordingWaveWriter::Finish() {
    // A second Finish, or the destructor after Finish, does nothing because fd_ is -1.
    if (fd_ < 0) return;
    fixHeader();
    ::close(fd_);
    fd_ = -1;
}

}  // namespace sw
