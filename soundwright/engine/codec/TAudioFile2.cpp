/*
 * Puts one AudioDecoder for reading and one AudioEncoder for writing behind a block interface of
 * interleaved vectors. Both directions go through the planar_ scratch buffers: ReadArray
 * interleaves what the decoder puts in them, and WriteArray splits blocks into them for the
 * encoder. The input format and the format_ settings must be set before OpenWrite, because the
 * writer is created from them; afterwards SetInputFormat only accepts a first call that matches
 * the writer's output. Mode 1 opens a RecordingWaveWriter, which WriteArray16 also feeds directly.
 */
#include "TAudioFile2.h"

#include "EncoderSettings.h"
#include "RecordingWave.h"

namespace sw {

TAudioFile2::TAudioFile2() = default;
TAudioFile2::~TAudioFile2() = default;

void TAudioFile2::OpenRead(const std::string& fileName, int, int) {
    // The old decoder is released before the new file is opened; if Open throws, reader_ stays
    // empty.
    reader_.reset();
    reader_ = AudioDecoder::Open(fileName);
}

int TAudioFile2::StoredSampleRate() const { return reader_ ? reader_->SampleRate() : 0; }
int TAudioFile2::StoredChannels() const { return reader_ ? reader_->Channels() : 0; }
std::int64_t TAudioFile2::StoredBitRate() const { return reader_ ? reader_->StoredBitRate() : 0; }
SampleCount TAudioFile2::Length() const { return reader_ ? reader_->LengthEstimate() : 0; }

std::vector<float> TAudioFile2::ReadArray(int count) {
    std::vector<float> out;
    if (!reader_ || count <= 0) return out;
    const int ch = reader_->Channels();
    // count is in samples, so 1001 samples of stereo give 500 frames; a count below the channel
    // count returns an empty block.
    const int frames = count / ch;
    if (frames <= 0) return out;
    planar_.resize(size_t(ch));
    std::vector<float*> ptrs(static_cast<size_t>(ch));
    for (int c = 0; c < ch; ++c) {
        planar_[size_t(c)].resize(size_t(frames));
        ptrs[size_t(c)] = planar_[size_t(c)].data();
    }
    const int got = reader_->Read(ptrs.data(), frames);
    // The decoder may deliver fewer frames than asked, so the block shrinks to match; 0 at the end
    // gives an empty vector.
    out.resize(size_t(got) * size_t(ch));
    for (int c = 0; c < ch; ++c) {
        const float* src = planar_[size_t(c)].data();
        float* dst = out.data() + c;
        for (int i = 0; i < got; ++i, dst += ch) *dst = src[i];
    }
    return out;
}

void TAudioFile2::OpenWrite(const std::string& fileName, int mode) {
    // A writer still open is aborted, not finished.
    if (writer_) writer_->Abort();
    writer_.reset();
    if (mode == 1) {
        // Recording: 16-bit WAV in the wave settings' rate and channels,
        // written in place and kept whatever happens.
        const int rate = format_.wave.rate > 0 ? format_.wave.rate : (inRate_ > 0 ? inRate_ : 44100);
        writer_ = std::make_unique<RecordingWaveWriter>(fileName, rate, format_.wave.channels == 1 ? 1 : 2);
        // The recording writer does no conversion, so a set input format must equal its output;
        // with none set, the check is left to a later SetInputFormat.
        if (inRate_ > 0 && (inRate_ != writer_->OutputRate() || inChannels_ != writer_->OutputChannels())) {
            writer_.reset();
            throw EngineError("A recording is written in the format it is captured in.");
        }
        return;
    }
    // The target's extension decides; when it says nothing, the last format set is used, and WAV
    // when none was set.
    int code = FormatCodeForPath(fileName);
    if (code == 0) code = format_.LastCode() ? format_.LastCode() : FormatWav;
    writer_ = AudioEncoder::Create(code, format_, fileName, inRate_, inChannels_, tags_);
}

void TAudioFile2::SetInputFormat(int rate, int channels) {
    if (rate <= 0 || channels <= 0) throw EngineError("Invalid input format: " + std::to_string(rate) + " Hz, " +
                                                      std::to_string(channels) + " channels.");
    if (writer_ && (rate != inRate_ || channels != inChannels_)) {
        // The writer converts from the format it was opened with; a change
        // after opening would corrupt the file.
        if (inRate_ == 0 && inChannels_ == 0 && rate == writer_->OutputRate() &&
            channels == writer_->OutputChannels()) {
            inRate_ = rate;
            inChannels_ = channels;
            return;
        }
        throw EngineError("The input format cannot change while a file is being written.");
    }
    inRate_ = rate;
    inChannels_ = channels;
}

void TAudioFile2::WriteArray(const std::vector<float>& interleaved) {
    if (!writer_) throw EngineError("No file is open for writing.");
    // Without SetInputFormat the blocks are taken to have the writer's channel count.
    const int ch = inChannels_ > 0 ? inChannels_ : writer_->OutputChannels();
    if (interleaved.size() % size_t(ch) != 0)
        throw EngineError("The sample block does not hold whole frames of " + std::to_string(ch) + " channels.");
    // E.g. 1024 samples of stereo are 512 frames.
    const int frames = int(interleaved.size() / size_t(ch));
    if (frames == 0) return;
    planar_.resize(size_t(ch));
    std::vector<const float*> ptrs(static_cast<size_t>(ch));
    for (int c = 0; c < ch; ++c) {
        auto& p = planar_[size_t(c)];
        p.resize(size_t(frames));
        const float* src = interleaved.data() + c;
        for (int i = 0; i < frames; ++i, src += ch) p[size_t(i)] = *src;
        ptrs[size_t(c)] = p.data();
    }
    writer_->Write(ptrs.data(), frames);
}

void TAudioFile2::WriteArray16(const std::vector<std::int16_t>& interleaved) {
    // Only the recording writer takes 16-bit samples; any other writer, or none, is refused.
    auto* recording = dynamic_cast<RecordingWaveWriter*>(writer_.get());
    if (!recording) throw EngineError("No recording is open for writing.");
    const int ch = recording->OutputChannels();
    if (interleaved.size() % size_t(ch) != 0)
        throw EngineError("The sample block does not hold whole frames of " + std::to_string(ch) + " channels.");
    recording->WriteInterleaved(interleaved.data(), SampleCount(interleaved.size() / size_t(ch)));
}

void TAudioFile2::Close() {
    reader_.reset();
    if (writer_) {
        // The writer is moved out first, so writer_ is empty even when Finish throws.
        auto w = std::move(writer_);
        w->Finish();
    }
}

int TAudioFile2::SampleRate() const {
    // While a file is being written, its format is reported in preference to the reader's.
    if (writer_) return writer_->OutputRate();
    return reader_ ? reader_->SampleRate() : 0;
}

int TAudioFile2::Channels() const {
    if (writer_) return writer_->OutputChannels();
    return reader_ ? reader_->Channels() : 0;
}

void TAudioFile2::SetWaveFormatFromFile(const std::string& fileName) {
    auto d = AudioDecoder::Open(fileName);
    int bits = d->StoredBitsPerSample();
    // Bit depths other than 8, 16, 24 or 32, such as the 0 of compressed formats, fall back to 16;
    // more than two channels become stereo.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) bits = 16;
    SetWaveFormat(d->SampleRate(), d->Channels() == 1 ? 1 : 2, bits);
}

bool TAudioFile2::Mp3CbrSupported(int rate, int kbps, int channels) { return LameAcceptsCbr(rate, kbps, channels); }

// The last two arguments are ignored.
bool TAudioFile2::OggSupported(int rate, int channels, int kbps, int, int) {
    return VorbisAcceptsBitRate(rate, channels, kbps);
}

}  // namespace sw
