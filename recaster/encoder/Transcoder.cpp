/*
 * Converts one or more input files into one output file with the FFmpeg libraries, following the
 * command-line tool's choices of encoders, sizes, rates and formats. Transcode builds a TJob,
 * whose Run opens the inputs and the output, starts one encoder thread per output stream, and then
 * reads each input in turn. Packets go from Decode to Filter (a graph per stream, rebuilt when the
 * frames change) and on to Drain, which hands pictures to SendVideo and sound to QueueAudio and
 * EncodeAudio. Submit then queues the frames for the stream's thread, which encodes them and
 * writes the packets under muxLock_. offset_ places each input after the one before; with several
 * inputs FillVideo and FillAudio pad the shorter stream, and a failed run removes the output file.
 */
#include "Transcoder.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "encoder/CodecOptions.h"
#include "formats/Presets.h"

namespace rc {

namespace {

QString AvError(int e) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(e, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// Filled positionally by TargetFor, so the field order must match its initializers; a MinRate or
// MuxRate of 0 leaves that setting off.
struct TTarget {
    const char* Format;
    const char* VideoCodec;
    const char* AudioCodec;
    int Width, Height;  // for the norm
    AVRational Rate;
    int Gop, VideoBitrate, MaxRate, MinRate, BufferSize, AudioBitrate, SampleRate, PacketSize, MuxRate;
};

// The vcd, svcd and dvd presets of the command-line tool.
TTarget TargetFor(int type, int norm) {
    // Any norm other than NTSC counts as PAL, including NormAuto when ValidateOutput passes it on
    // unchanged; PAL gives 25 fps with a GOP of 15, NTSC 30000/1001 with 18.
    const bool pal = norm != NormNTSC;
    const AVRational rate = pal ? AVRational{25, 1} : AVRational{30000, 1001};
    const int gop = pal ? 15 : 18;
    switch (type) {
    case TargetVCD:
        return {"vcd", "mpeg1video", "mp2", 352, pal ? 288 : 240, rate, gop, 1150000, 1150000, 1150000,
                40 * 1024 * 8, 224000, 44100, 2324, 1411200};
    case TargetSVCD:
        return {"svcd", "mpeg2video", "mp2", 480, pal ? 576 : 480, rate, gop, 2040000, 2516000, 0,
                224 * 1024 * 8, 224000, 44100, 2324, 0};
    // Every other type, DVD included, gets the DVD preset.
    default:
        return {"dvd", "mpeg2video", "ac3", 720, pal ? 576 : 480, rate, gop, 6000000, 9000000, 0, 1835008,
                448000, 48000, 2048, 10080000};
    }
}

// Owns one opened file and the decoders of its chosen streams; the decoders are freed before the
// file they read from.
struct TInput {
    AVFormatContext* Fmt = nullptr;
    int VideoStream = -1, AudioStream = -1;
    AVCodecContext* VideoDec = nullptr;
    AVCodecContext* AudioDec = nullptr;
    int64_t Start = 0;     // microseconds
    int64_t Duration = 0;  // microseconds, 0 when unknown
    int64_t NextVideoPts = 0;  // where the last picture ends, in the stream's time base
    ~TInput() {
        avcodec_free_context(&VideoDec);
        avcodec_free_context(&AudioDec);
        avformat_close_input(&Fmt);
    }
};

// The filters from one input stream's decoded frames to the encoder's
// size, rate and formats. Built for the first frame and again whenever the
// frames change their size or pixel format, or their sample rate, format or
// channel layout, as the command line reconfigures its graph.
struct TGraph {
    AVFilterGraph* Graph = nullptr;
    AVFilterContext* Src = nullptr;
    AVFilterContext* Sink = nullptr;
    // What the source was set up for.
    int Width = 0, Height = 0, Format = -1, SampleRate = 0;
    AVChannelLayout Layout{};
    TGraph() = default;
    TGraph(const TGraph&) = delete;
    TGraph& operator=(const TGraph&) = delete;
    ~TGraph() { Reset(); }
    void Reset() {
        avfilter_graph_free(&Graph);
        Src = Sink = nullptr;
        av_channel_layout_uninit(&Layout);
    }
    // No graph yet never fits, so the first frame of a stream always builds one.
    bool Fits(const AVFrame* f, bool video) const {
        if (!Graph) return false;
        if (video) return f->width == Width && f->height == Height && f->format == Format;
        return f->sample_rate == SampleRate && f->format == Format && !av_channel_layout_compare(&f->ch_layout, &Layout);
    }
};

struct TOutStream {
    AVCodecContext* Enc = nullptr;
    AVStream* St = nullptr;
    // Used only by the stream's encoder thread, so it needs no lock.
    AVPacket* Pkt = av_packet_alloc();
    int64_t NextPts = 0;   // in the encoder's time base; audio: the samples queued so far
    int64_t LastPts = AV_NOPTS_VALUE;  // video: the last picture's
    int64_t Encoded = 0;   // audio: the samples given to the encoder
    // Each stream is encoded on a thread of its own, so that reading,
    // decoding and filtering go on meanwhile: the decoders' and encoders'
    // own threads would otherwise wait for each other.
    // The queue is handed over in batches: a full queue lets its producer
    // go on only when half of it is done.
    std::thread Thread;
    std::mutex Lock;
    std::condition_variable NotEmpty, NotFull;
    std::deque<AVFrame*> Queue;  // a null frame ends the stream
    // Overwritten in Run with kVideoQueue or kAudioQueue before the thread starts.
    size_t Capacity = 8;
    // Each side notifies only when the other is really waiting, which keeps the condition
    // variables quiet while both are busy.
    bool ConsumerWaits = false, ProducerWaits = false;
    bool Abort = false;          // the queue is dropped
    bool Failed = false;
    QString Error;
    // Frames still queued (an aborted or failed stream) are freed here; the null end marker needs
    // nothing.
    ~TOutStream() {
        for (AVFrame*& f : Queue) av_frame_free(&f);
        av_packet_free(&Pkt);
        avcodec_free_context(&Enc);
    }
};

// Silence and gap frames are made in pieces of this many samples.
constexpr int kFillSamples = 4096;
// Frames waiting for an encoder's thread at most: pictures, and sound frames
// (a few milliseconds each).
constexpr size_t kVideoQueue = 8;
constexpr size_t kAudioQueue = 64;

// An empty audio frame in the encoder's format; null when out of memory.
AVFrame* NewAudioFrame(const AVCodecContext* c, int samples) {
    AVFrame* f = av_frame_alloc();
    if (!f) return nullptr;
    f->nb_samples = samples;
    f->format = c->sample_fmt;
    f->sample_rate = c->sample_rate;
    // On any failure the frame is freed, and av_frame_free leaves f null, which is what the caller
    // receives.
    if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0) av_frame_free(&f);
    return f;
}

// The sample format libavfilter's negotiation picks among an encoder's for
// an input format (and so the command line): the same width and layout
// first, then wider ones, narrower last.
AVSampleFormat NearestSampleFormat(const AVSampleFormat* list, AVSampleFormat in) {
    // Example: for S16 input and a list of FLTP and S16P, FLTP scores 1 (planarity) + 20 (two
    // bytes wider) = 21 and S16P scores 1, so S16P wins. For FLT and a list of S32 and S16, S32
    // scores 20 and S16 scores 200. Ties keep the earlier format, and an empty list gives
    // AV_SAMPLE_FMT_NONE.
    AVSampleFormat best = AV_SAMPLE_FMT_NONE;
    int bestScore = 0;
    for (const AVSampleFormat* f = list; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == in) return in;
        const int outBytes = av_get_bytes_per_sample(*f), inBytes = av_get_bytes_per_sample(in);
        int score = av_sample_fmt_is_planar(*f) != av_sample_fmt_is_planar(in) ? 1 : 0;
        score += outBytes < inBytes ? 100 * (inBytes - outBytes) : 10 * (outBytes - inBytes);
        const AVSampleFormat packedOut = av_get_packed_sample_fmt(*f), packedIn = av_get_packed_sample_fmt(in);
        if (packedOut == AV_SAMPLE_FMT_S32 && packedIn == AV_SAMPLE_FMT_FLT) score += 20;
        if (packedOut == AV_SAMPLE_FMT_FLT && packedIn == AV_SAMPLE_FMT_S32) score += 2;
        if (best == AV_SAMPLE_FMT_NONE || score < bestScore) best = *f, bestScore = score;
    }
    return best;
}

// Holds every resource of one run; the destructor also cleans up after a run that stopped half
// way.
class TJob {
public:
    explicit TJob(const TTranscodeJob& j) : job_(j) {}
    ~TJob() {
        // The encoder threads are aborted and joined before anything they use is freed, as they
        // write to oc_ and use Enc.
        for (TOutStream* s : {video_.get(), audio_.get()})
            if (s) FinishEncoder(*s, true);
        if (oc_) {
            // The file is closed only for formats that write one and when it was actually opened.
            if (oc_->pb && !(oc_->oformat->flags & AVFMT_NOFILE)) avio_closep(&oc_->pb);
            avformat_free_context(oc_);
        }
        av_frame_free(&frame_);
        av_frame_free(&filtered_);
        av_frame_free(&lastVideo_);
        av_audio_fifo_free(fifo_);
        av_packet_free(&pkt_);
        sws_freeContext(previewSws_);
    }
    bool Run(QString* error);

private:
    // Returns false, so a caller can end with return Fail(...); the text kept is the latest one.
    bool Fail(const QString& text) {
        error_ = text;
        return false;
    }
    bool FailAv(const QString& what, int e) { return Fail(what + ": " + AvError(e)); }
    void Note(const QString& t) const {
        if (job_.Note) job_.Note(t);
    }
    bool Stopped() const { return job_.Stop && job_.Stop->load(); }
    bool OpenInputs();
    bool OpenOutput();
    bool SetUpVideo(const AVCodec* codec, const TInput& first);
    bool SetUpAudio(const AVCodec* codec, const TInput& first);
    void ApplyOptions();
    bool BuildGraph(TGraph& g, const char* chain, const QString& source, bool video);
    bool BuildVideoGraph(const TInput& in, const AVFrame* f, TGraph& g);
    bool BuildAudioGraph(const AVFrame* f, TGraph& g);
    bool Decode(AVCodecContext* dec, const AVPacket* pkt, TGraph& g, bool video, TInput& in);
    bool Filter(TGraph& g, bool video, const TInput& in);
    bool CloseGraph(TGraph& g, bool video, int64_t pts);
    bool Drain(TGraph& g, bool video);
    bool SendVideo(AVFrame* f, int64_t pts);
    bool FillVideo(int64_t until);
    bool QueueAudio(const AVFrame* f);
    bool FillAudio(int64_t until);
    bool EncodeAudio(bool all);
    int EncodeFrame(TOutStream& s, AVFrame* f, const char** what);
    void EncoderThread(TOutStream* s);
    bool Submit(TOutStream& s, AVFrame* f);
    bool FinishEncoder(TOutStream& s, bool abort);
    void ReportProgress(int64_t position);
    void PreviewFrame(const AVFrame* f);
    // Kept across frames; sws_getCachedContext makes a new one only when the picture's size or
    // format changes.
    SwsContext* previewSws_ = nullptr;
    std::chrono::steady_clock::time_point lastPreview_{};

    // A reference: the job must outlive this object, as it does in Transcode.
    const TTranscodeJob& job_;
    QString error_;
    std::vector<std::unique_ptr<TInput>> inputs_;
    AVFormatContext* oc_ = nullptr;
    std::unique_ptr<TOutStream> video_, audio_;
    bool target_ = false;
    TTarget tgt_{};
    AVRational rate_{25, 1};
    AVPixelFormat pixFmt_ = AV_PIX_FMT_YUV420P;
    AVSampleFormat sampleFmt_ = AV_SAMPLE_FMT_FLTP;
    int64_t offset_ = 0;  // microseconds: where the current input starts in the output
    // Microseconds: the sum of the inputs' known durations, reported as the total of progress and
    // 0 when none is known.
    int64_t total_ = 0;
    // Several inputs in one output: a stream an input lacks is filled in
    // (the last picture or black, silence) so both run on in step.
    bool join_ = false;
    AVFrame* lastVideo_ = av_frame_alloc();  // the last picture encoded, kept when joining
    AVAudioFifo* fifo_ = nullptr;  // audio on its way to the encoder in its frame size
    AVFrame* frame_ = av_frame_alloc();
    AVFrame* filtered_ = av_frame_alloc();
    AVPacket* pkt_ = av_packet_alloc();
    std::mutex muxLock_;  // the output is written from the encoders' threads
};

const AVCodec* FindEncoder(const QString& name) {
    // An empty resolved name means no encoder is known by it.
    const QString resolved = ResolveEncoderName(name);
    return resolved.isEmpty() ? nullptr : avcodec_find_encoder_by_name(resolved.toUtf8().constData());
}

bool TJob::OpenInputs() {
    for (const TInputOptions& io : job_.Inputs) {
        auto in = std::make_unique<TInput>();
        const AVInputFormat* ifmt = nullptr;
        // With no format named, libavformat probes the file.
        if (!io.FormatName.isEmpty()) ifmt = av_find_input_format(io.FormatName.toUtf8().constData());
        int e = avformat_open_input(&in->Fmt, io.FileName.toUtf8().constData(), ifmt, nullptr);
        if (e < 0) return FailAv(io.FileName, e);
        if ((e = avformat_find_stream_info(in->Fmt, nullptr)) < 0) return FailAv(io.FileName, e);
        for (unsigned i = 0; i < in->Fmt->nb_streams; ++i) {
            const AVStream* st = in->Fmt->streams[i];
            const auto type = st->codecpar->codec_type;
            // The first video stream that is not an attached picture such as cover art, and the
            // first audio stream, are the ones used.
            if (type == AVMEDIA_TYPE_VIDEO && in->VideoStream < 0 && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
                in->VideoStream = int(i);
            if (type == AVMEDIA_TYPE_AUDIO && in->AudioStream < 0) in->AudioStream = int(i);
        }
        // A missing stream is fine and leaves its decoder null; a stream without a decoder fails
        // the whole job.
        auto openDec = [&](int stream, AVCodecContext*& dec) -> bool {
            if (stream < 0) return true;
            const AVCodecParameters* par = in->Fmt->streams[stream]->codecpar;
            const AVCodec* codec = avcodec_find_decoder(par->codec_id);
            if (!codec) return Fail(io.FileName + ": no decoder for " + avcodec_get_name(par->codec_id));
            dec = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(dec, par);
            // The decoder is told the stream's time base so it can interpret the packets' times.
            dec->pkt_timebase = in->Fmt->streams[stream]->time_base;
            av_opt_set(dec, "threads", "auto", 0);
            const int r = avcodec_open2(dec, codec, nullptr);
            return r < 0 ? FailAv(io.FileName, r) : true;
        };
        if (!openDec(in->VideoStream, in->VideoDec) || !openDec(in->AudioStream, in->AudioDec)) return false;
        if (in->VideoStream < 0 && in->AudioStream < 0) return Fail(io.FileName + ": no audio or video stream");
        // An unknown start counts as 0, and an unknown duration as 0, which adds nothing to
        // total_.
        in->Start = in->Fmt->start_time == AV_NOPTS_VALUE ? 0 : in->Fmt->start_time;
        in->Duration = in->Fmt->duration > 0 ? in->Fmt->duration : 0;
        total_ += in->Duration;
        inputs_.push_back(std::move(in));
    }
    // An empty input list fails here; otherwise an error was already returned on the first bad
    // file.
    return !inputs_.empty() || Fail("No input files");
}

bool TJob::SetUpVideo(const AVCodec* codec, const TInput& first) {
    const TOutputOptions& o = job_.Output;
    video_ = std::make_unique<TOutStream>();
    AVCodecContext* c = video_->Enc = avcodec_alloc_context3(codec);
    const AVCodecContext* dec = first.VideoDec;
    // Size: the decoder's, then the target's, and a FrameSize option overrides both.
    int w = dec ? dec->width : 320, h = dec ? dec->height : 240;
    if (target_) w = tgt_.Width, h = tgt_.Height;
    if (!o.FrameSize.isEmpty() && av_parse_video_size(&w, &h, o.FrameSize.toUtf8().constData()) < 0)
        return Fail("Invalid frame size: " + o.FrameSize);
    c->width = w;
    c->height = h;
    // Frame rate: the option, the target's, or the input's.
    AVRational rate{0, 0};
    if (!o.FrameRate.isEmpty()) {
        if (av_parse_video_rate(&rate, o.FrameRate.toUtf8().constData()) < 0)
            return Fail("Invalid frame rate: " + o.FrameRate);
    } else if (target_) {
        rate = tgt_.Rate;
    } else if (dec) {
        const AVStream* st = first.Fmt->streams[first.VideoStream];
        rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    }
    // No usable rate from any source falls back to 25 fps.
    if (rate.num <= 0 || rate.den <= 0) rate = {25, 1};
    if (codec->supported_framerates) {
        // Encoders with a fixed list (the MPEG-1 and MPEG-2 ones, for example) get the nearest
        // listed rate.
        const int idx = av_find_nearest_q_idx(rate, codec->supported_framerates);
        rate = codec->supported_framerates[idx];
    }
    // av_d2q keeps the denominator at or below 65535 by approximating the rate.
    if (codec->id == AV_CODEC_ID_MPEG4 && rate.den > 65535) rate = av_d2q(av_q2d(rate), 65535);
    rate_ = rate;
    c->framerate = rate;
    // The time base is one frame, so video pts count frames: 0, 1, 2 and so on, and SendVideo's
    // NextPts is pts + 1.
    c->time_base = av_inv_q(rate);
    // Pixel format: the best the encoder takes for the input's.
    const AVPixelFormat inFmt = dec ? dec->pix_fmt : AV_PIX_FMT_YUV420P;
    pixFmt_ = inFmt;
    if (codec->pix_fmts) {
        std::vector<AVPixelFormat> list;
        for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
            // Motion JPEG takes full-range YUV only, as the command line requires.
            if (codec->id == AV_CODEC_ID_MJPEG && *p != AV_PIX_FMT_YUVJ420P && *p != AV_PIX_FMT_YUVJ422P &&
                *p != AV_PIX_FMT_YUVJ444P)
                continue;
            list.push_back(*p);
        }
        // When the MJPEG filter leaves nothing, the encoder's first format is kept.
        if (list.empty()) list.push_back(codec->pix_fmts[0]);
        list.push_back(AV_PIX_FMT_NONE);
        pixFmt_ = avcodec_find_best_pix_fmt_of_list(list.data(), inFmt, 0, nullptr);
    }
    if (pixFmt_ == AV_PIX_FMT_NONE) pixFmt_ = AV_PIX_FMT_YUV420P;
    c->pix_fmt = pixFmt_;
    // Display aspect: the option, else the input's kept through scaling.
    AVRational sar{1, 1};
    if (!o.AspectRatio.isEmpty()) {
        AVRational dar{0, 1};
        if (av_parse_ratio(&dar, o.AspectRatio.toUtf8().constData(), 255, 0, nullptr) < 0 || dar.num <= 0)
            return Fail("Invalid aspect ratio: " + o.AspectRatio);
        // Example: DAR 16:9 at 720x576 gives 16*576 / (9*720) = 64/45.
        sar = av_mul_q(dar, AVRational{h, w});
    } else if (dec && dec->width > 0 && dec->height > 0) {
        AVRational in = dec->sample_aspect_ratio.num > 0 ? dec->sample_aspect_ratio : AVRational{1, 1};
        // The input's display shape is kept through scaling. Example: 1920x1080 with square pixels
        // scaled to 720x576 gives 576*1920 / (720*1080) = 64/45.
        sar = av_mul_q(in, AVRational{h * dec->width, w * dec->height});
    }
    // Numerator and denominator are kept at or below 255.
    av_reduce(&sar.num, &sar.den, sar.num, sar.den, 255);
    c->sample_aspect_ratio = sar;
    if (target_) {
        c->bit_rate = tgt_.VideoBitrate;
        c->rc_max_rate = tgt_.MaxRate;
        c->rc_min_rate = tgt_.MinRate;
        c->rc_buffer_size = tgt_.BufferSize;
        c->gop_size = tgt_.Gop;
    } else if (o.VideoBitrate > 0) {
        c->bit_rate = o.VideoBitrate;
    }
    // Explicit rate-control options override the target's values.
    if (o.VideoMaxRate > 0) c->rc_max_rate = o.VideoMaxRate;
    if (o.VideoMinRate > 0) c->rc_min_rate = o.VideoMinRate;
    if (o.VideoBufferSize > 0) c->rc_buffer_size = o.VideoBufferSize;
    // Example: a buffer of 1835008 bits starts 1376256 bits full.
    if (c->rc_max_rate > 0 && c->rc_buffer_size > 0) c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
    if (target_ && tgt_.Format == QLatin1String("svcd")) av_opt_set(c, "scan_offset", "1", AV_OPT_SEARCH_CHILDREN);
    return true;
}

bool TJob::SetUpAudio(const AVCodec* codec, const TInput& first) {
    const TOutputOptions& o = job_.Output;
    audio_ = std::make_unique<TOutStream>();
    AVCodecContext* c = audio_->Enc = avcodec_alloc_context3(codec);
    const AVCodecContext* dec = first.AudioDec;
    // Rate: the decoder's (44100 without one), then the target's, then the option.
    int rate = dec ? dec->sample_rate : 44100;
    if (target_) rate = tgt_.SampleRate;
    if (o.AudioSampleRate > 0) rate = o.AudioSampleRate;
    if (codec->supported_samplerates) {
        // The list ends with 0; ties keep the earlier rate. Example: 44100 wanted from 48000 and
        // 32000 gives 48000 (3900 away against 12100).
        int best = codec->supported_samplerates[0];
        for (const int* r = codec->supported_samplerates; *r; ++r)
            if (std::abs(*r - rate) < std::abs(best - rate)) best = *r;
        if (best != rate)
            Note(QStringLiteral("Sample rate %1 Hz is not supported by encoder %2; using %3 Hz.")
                     .arg(rate).arg(QString::fromLatin1(codec->name)).arg(best));
        rate = best;
    }
    c->sample_rate = rate;
    // Channels: the decoder's count (2 without one), stereo for targets, then the option.
    int channels = dec ? dec->ch_layout.nb_channels : 2;
    if (target_) channels = 2;
    if (o.AudioChannels > 0) channels = o.AudioChannels;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    if (codec->ch_layouts) {
        const AVChannelLayout* best = nullptr;
        // The list ends with a layout of 0 channels; an exact match ends the search, otherwise the
        // nearest channel count wins, the first one on ties.
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
            if (!av_channel_layout_compare(l, &layout)) { best = l; break; }
            if (!best || std::abs(l->nb_channels - channels) < std::abs(best->nb_channels - channels)) best = l;
        }
        if (best && av_channel_layout_compare(best, &layout)) {
            Note(QStringLiteral("%1 channels are not supported by encoder %2; using %3.")
                     .arg(channels).arg(QString::fromLatin1(codec->name)).arg(best->nb_channels));
            av_channel_layout_uninit(&layout);
            av_channel_layout_copy(&layout, best);
        }
    }
    av_channel_layout_copy(&c->ch_layout, &layout);
    av_channel_layout_uninit(&layout);
    // Sample format: the input's when the encoder takes it, else the nearest.
    sampleFmt_ = dec && dec->sample_fmt != AV_SAMPLE_FMT_NONE ? dec->sample_fmt : AV_SAMPLE_FMT_S16;
    if (codec->sample_fmts) sampleFmt_ = NearestSampleFormat(codec->sample_fmts, sampleFmt_);
    c->sample_fmt = sampleFmt_;
    // The time base is one sample, so audio pts count samples.
    c->time_base = {1, rate};
    if (target_ && (QLatin1String(codec->name) == QLatin1String(tgt_.AudioCodec) || o.AudioBitrate <= 0))
        c->bit_rate = tgt_.AudioBitrate;
    else if (o.AudioBitrate > 0)
        c->bit_rate = o.AudioBitrate;  // the target's rate is for another encoder (dvd: ac3 at 448 kbps)
    return true;
}

// Must run before the encoders open in OpenOutput. Each option goes to every encoder of its scope
// that knows the name, private options included; a rejected or unknown option is only noted and
// never fails the job.
void TJob::ApplyOptions() {
    const TOutputOptions& o = job_.Output;
    std::vector<TCodecOption> opts;
    if (o.VideoPreset == "libx264-default") {
        auto preset = ParseOptionList(Libx264DefaultOptions(), ScopeVideo);
        opts.insert(opts.end(), preset.begin(), preset.end());
    } else if (!o.VideoPreset.isEmpty()) {
        Note("Video preset skipped: " + o.VideoPreset);
    }
    auto extra = ParseOptionLines(o.ExtraOptions);
    opts.insert(opts.end(), extra.begin(), extra.end());
    for (const TCodecOption& opt : TranslateOptions(opts)) {
        bool known = false;
        const QByteArray name = opt.Name.toUtf8(), value = opt.Value.toUtf8();
        for (TOutStream* s : {video_.get(), audio_.get()}) {
            if (!s) continue;
            if (opt.Scope == ScopeVideo && s != video_.get()) continue;
            if (opt.Scope == ScopeAudio && s != audio_.get()) continue;
            if (!av_opt_find(s->Enc, name.constData(), nullptr, 0, AV_OPT_SEARCH_CHILDREN)) continue;
            known = true;
            const int e = av_opt_set(s->Enc, name.constData(), value.constData(), AV_OPT_SEARCH_CHILDREN);
            if (e < 0)
                Note(QStringLiteral("Option %1=%2 rejected by encoder %3: %4")
                         .arg(opt.Name, opt.Value, QString::fromLatin1(s->Enc->codec->name), AvError(e)));
        }
        if (!known) Note(QStringLiteral("Option %1=%2 skipped: no encoder of the output takes it.").arg(opt.Name, opt.Value));
    }
}

bool TJob::OpenOutput() {
    const TOutputOptions& o = job_.Output;
    // Only the VCD to DVD range counts as a target; any other type means none.
    target_ = o.TargetType >= TargetVCD && o.TargetType <= TargetDVD;
    if (target_) {
        int norm = o.TargetNorm;
        if (norm == NormAuto) {
            // Guessed from the first video's frame rate, as the command line does.
            norm = NormPAL;
            for (const auto& in : inputs_)
                if (in->VideoStream >= 0) {
                    const double fps = av_q2d(in->Fmt->streams[in->VideoStream]->avg_frame_rate);
                    if (std::abs(fps - 29.97) < 0.1 || std::abs(fps - 23.976) < 0.1 || std::abs(fps - 30) < 0.1)
                        norm = NormNTSC;
                    break;
                }
        }
        tgt_ = TargetFor(o.TargetType, norm);
    }
    const QByteArray path = job_.OutputPath.toUtf8();
    QByteArray format = o.FormatName.toUtf8();
    if (target_ && format.isEmpty()) format = tgt_.Format;
    // With no format name, the format is guessed from the output path.
    int e = avformat_alloc_output_context2(&oc_, nullptr, format.isEmpty() ? nullptr : format.constData(), path.constData());
    if (e < 0 || !oc_) return Fail("Cannot find an output format for " + job_.OutputPath);
    const AVOutputFormat* of = oc_->oformat;

    const TInput* firstVideo = nullptr;
    const TInput* firstAudio = nullptr;
    for (const auto& in : inputs_) {
        if (!firstVideo && in->VideoStream >= 0) firstVideo = in.get();
        if (!firstAudio && in->AudioStream >= 0) firstAudio = in.get();
    }
    // Encoder choice: the named one, then the target's, then the format's default for the path's
    // extension.
    auto pick = [&](const QString& named, const char* targetCodec, AVMediaType type) -> const AVCodec* {
        if (!named.isEmpty()) return FindEncoder(named);
        if (target_) return FindEncoder(targetCodec);
        const AVCodecID id = av_guess_codec(of, nullptr, path.constData(), nullptr, type);
        return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
    };
    if (firstVideo && !o.DisableVideo) {
        // A format without a default video codec drops the video unless an encoder is named or a
        // target is set; the audio below works the same way.
        const bool wanted = !o.VideoCodec.isEmpty() || target_ || of->video_codec != AV_CODEC_ID_NONE;
        if (wanted) {
            const AVCodec* codec = pick(o.VideoCodec, tgt_.VideoCodec, AVMEDIA_TYPE_VIDEO);
            if (!codec) return Fail("Video encoder not found: " + (o.VideoCodec.isEmpty() ? QString(avcodec_get_name(of->video_codec)) : o.VideoCodec));
            if (!SetUpVideo(codec, *firstVideo)) return false;
        }
    }
    if (firstAudio) {
        const bool wanted = !o.AudioCodec.isEmpty() || target_ || of->audio_codec != AV_CODEC_ID_NONE;
        if (wanted) {
            QString named = o.AudioCodec;
            const AVCodec* codec = pick(named, tgt_.AudioCodec, AVMEDIA_TYPE_AUDIO);
            if (!codec) return Fail("Audio encoder not found: " + (named.isEmpty() ? QString(avcodec_get_name(of->audio_codec)) : named));
            if (!SetUpAudio(codec, *firstAudio)) return false;
        }
    }
    if (!video_ && !audio_) return Fail("The output would have no streams");
    // Encoders use every core, as on the command line, unless an option says otherwise.
    for (TOutStream* s : {video_.get(), audio_.get()})
        if (s) av_opt_set(s->Enc, "threads", "auto", 0);
    ApplyOptions();
    for (TOutStream* s : {video_.get(), audio_.get()}) {
        if (!s) continue;
        // The flag must be set before the encoder opens, so that it puts its headers into
        // extradata.
        if (of->flags & AVFMT_GLOBALHEADER) s->Enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const AVCodec* codec = s->Enc->codec;
        if ((e = avcodec_open2(s->Enc, codec, nullptr)) < 0)
            return FailAv(QStringLiteral("Cannot open encoder %1").arg(QLatin1String(codec->name)), e);
        s->St = avformat_new_stream(oc_, nullptr);
        if (!s->St) return Fail("Out of memory");
        avcodec_parameters_from_context(s->St->codecpar, s->Enc);
        // The muxer may still change the stream's time base in avformat_write_header; EncodeFrame
        // rescales each packet to whatever it ends up being.
        s->St->time_base = s->Enc->time_base;
        if (s == video_.get()) {
            s->St->sample_aspect_ratio = s->Enc->sample_aspect_ratio;
            s->St->avg_frame_rate = rate_;
            s->St->r_frame_rate = rate_;
            // The tag is set only when given as exactly four characters.
            if (o.VideoTag.size() == 4) {
                const QByteArray t = o.VideoTag.toLatin1();
                s->St->codecpar->codec_tag = MKTAG(t[0], t[1], t[2], t[3]);
            }
        }
    }
    // The FIFO starts at kFillSamples and grows as av_audio_fifo_write needs.
    if (audio_ && !(fifo_ = av_audio_fifo_alloc(audio_->Enc->sample_fmt, audio_->Enc->ch_layout.nb_channels, kFillSamples)))
        return Fail("Out of memory");
    if (target_) {
        av_opt_set_int(oc_, "packetsize", tgt_.PacketSize, AV_OPT_SEARCH_CHILDREN);
        if (tgt_.MuxRate > 0) av_opt_set_int(oc_, "muxrate", tgt_.MuxRate, AV_OPT_SEARCH_CHILDREN);
    }
    // The muxer's maximum delay is set to 0.7 seconds, in microseconds.
    oc_->max_delay = int(0.7 * AV_TIME_BASE);
    if (!(of->flags & AVFMT_NOFILE) && (e = avio_open(&oc_->pb, path.constData(), AVIO_FLAG_WRITE)) < 0)
        return FailAv(job_.OutputPath, e);
    // The header comes last, once every stream is set up and the file is open.
    if ((e = avformat_write_header(oc_, nullptr)) < 0) return FailAv("Cannot write the header of " + job_.OutputPath, e);
    return true;
}

// Builds "in" (buffer source), then the chain, then "out" (sink). On failure the part already
// built stays in g and is freed by its Reset or destructor.
bool TJob::BuildGraph(TGraph& g, const char* chain, const QString& source, bool video) {
    const QString what = video ? QStringLiteral("Video filter") : QStringLiteral("Audio filter");
    if (!(g.Graph = avfilter_graph_alloc())) return Fail("Out of memory");
    const AVFilter* src = avfilter_get_by_name(video ? "buffer" : "abuffer");
    const AVFilter* sink = avfilter_get_by_name(video ? "buffersink" : "abuffersink");
    int e = avfilter_graph_create_filter(&g.Src, src, "in", source.toUtf8().constData(), nullptr, g.Graph);
    if (e < 0) return FailAv(what, e);
    if ((e = avfilter_graph_create_filter(&g.Sink, sink, "out", nullptr, nullptr, g.Graph)) < 0) return FailAv(what, e);
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (!outputs || !inputs) {
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        return Fail("Out of memory");
    }
    outputs->name = av_strdup("in");
    outputs->filter_ctx = g.Src;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = g.Sink;
    // The "outputs" list names the source's pad the chain reads from, and the "inputs" list the
    // sink's pad it feeds; what the parser leaves of either list is freed after.
    e = avfilter_graph_parse_ptr(g.Graph, chain, &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (e < 0 || (e = avfilter_graph_config(g.Graph, nullptr)) < 0) return FailAv(what, e);
    return true;
}

bool TJob::BuildVideoGraph(const TInput& in, const AVFrame* f, TGraph& g) {
    const AVStream* st = in.Fmt->streams[in.VideoStream];
    const AVRational sar = f->sample_aspect_ratio.num > 0 ? f->sample_aspect_ratio : AVRational{1, 1};
    // The source takes the stream's time base, because Decode leaves video pts in it.
    const QString src = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7")
                            .arg(f->width).arg(f->height).arg(f->format).arg(st->time_base.num)
                            .arg(st->time_base.den).arg(sar.num).arg(sar.den);
    // The scaler passes pictures of the output's size and format through untouched.
    const QByteArray chain = QStringLiteral("scale=%1:%2:flags=bicubic,fps=fps=%3/%4,format=pix_fmts=%5")
                                 .arg(video_->Enc->width).arg(video_->Enc->height).arg(rate_.num).arg(rate_.den)
                                 .arg(av_get_pix_fmt_name(pixFmt_)).toUtf8();
    if (!BuildGraph(g, chain.constData(), src, true)) return false;
    // Stored so that Fits can compare later frames with what this graph was set up for.
    g.Width = f->width;
    g.Height = f->height;
    g.Format = f->format;
    return true;
}

bool TJob::BuildAudioGraph(const AVFrame* f, TGraph& g) {
    const AVCodecContext* c = audio_->Enc;
    AVChannelLayout inLayout{};
    // A layout of unspecified order is replaced by the default one for its count, so that it can
    // be described by name.
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&inLayout, f->ch_layout.nb_channels);
    else av_channel_layout_copy(&inLayout, &f->ch_layout);
    char inName[128] = {}, outName[128] = {};
    av_channel_layout_describe(&inLayout, inName, sizeof inName);
    av_channel_layout_describe(&c->ch_layout, outName, sizeof outName);
    av_channel_layout_uninit(&inLayout);
    // The audio source's time base is one sample, matching the pts that Decode gives audio frames.
    const QString src = QStringLiteral("time_base=1/%1:sample_rate=%1:sample_fmt=%2:channel_layout=%3")
                            .arg(f->sample_rate).arg(av_get_sample_fmt_name(AVSampleFormat(f->format))).arg(inName);
    const QByteArray chain = QStringLiteral("aresample=%1,aformat=sample_fmts=%2:channel_layouts=%3")
                                 .arg(c->sample_rate).arg(av_get_sample_fmt_name(sampleFmt_)).arg(outName).toUtf8();
    if (!BuildGraph(g, chain.constData(), src, false)) return false;
    g.SampleRate = f->sample_rate;
    g.Format = f->format;
    // The frame's own layout is stored, not the default, so Fits compares frames as they come.
    av_channel_layout_copy(&g.Layout, &f->ch_layout);
    return true;
}

void TJob::PreviewFrame(const AVFrame* f) {
    // At most one picture every 500 ms, and only while the preview flag is on and a Frame callback
    // is set.
    if (!job_.Preview || !job_.Preview->load() || !job_.Frame) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPreview_ < std::chrono::milliseconds(500)) return;
    lastPreview_ = now;
    QImage img(f->width, f->height, QImage::Format_RGB32);
    previewSws_ = sws_getCachedContext(previewSws_, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!previewSws_) return;
    uint8_t* dst[4] = {img.bits(), nullptr, nullptr, nullptr};
    // The QImage's own line length is used, as its lines may be longer than width times four
    // bytes.
    int stride[4] = {int(img.bytesPerLine()), 0, 0, 0};
    sws_scale(previewSws_, f->data, f->linesize, 0, f->height, dst, stride);
    job_.Frame(img);
}

void TJob::ReportProgress(int64_t position) {
    if (job_.Progress) job_.Progress(position, total_);
}

// Gives a frame (null: the end) to an encoder and writes what comes out:
// 0, or the error and in `what` the step that failed.
int TJob::EncodeFrame(TOutStream& s, AVFrame* f, const char** what) {
    *what = "Encoding";
    // AVERROR_EOF from sending is let through, so that a second end still drains what the encoder
    // holds.
    int e = avcodec_send_frame(s.Enc, f);
    if (e < 0 && e != AVERROR_EOF) return e;
    for (;;) {
        e = avcodec_receive_packet(s.Enc, s.Pkt);
        // EAGAIN means the encoder wants the next frame; EOF means it is fully flushed.
        if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return 0;
        if (e < 0) return e;
        s.Pkt->stream_index = s.St->index;
        av_packet_rescale_ts(s.Pkt, s.Enc->time_base, s.St->time_base);
        // The two encoder threads share oc_, so each packet is written under muxLock_.
        std::lock_guard<std::mutex> lock(muxLock_);
        if ((e = av_interleaved_write_frame(oc_, s.Pkt)) < 0) {
            *what = "Writing";
            return e;
        }
    }
}

void TJob::EncoderThread(TOutStream* s) {
    for (;;) {
        AVFrame* f = nullptr;
        bool wake = false;
        {
            std::unique_lock<std::mutex> lock(s->Lock);
            s->ConsumerWaits = true;
            // Abort drops whatever is still queued; the thread returns without flushing the
            // encoder.
            s->NotEmpty.wait(lock, [s] { return s->Abort || !s->Queue.empty(); });
            s->ConsumerWaits = false;
            if (s->Abort) return;
            f = s->Queue.front();
            s->Queue.pop_front();
            // The producer is woken only at half a queue. Example: with a capacity of 8, Submit
            // goes on once 4 frames are left.
            wake = s->ProducerWaits && s->Queue.size() <= s->Capacity / 2;
        }
        if (wake) s->NotFull.notify_one();
        // A null frame flushes the encoder, after which the thread ends.
        const bool end = !f;
        const char* what = nullptr;
        const int e = EncodeFrame(*s, f, &what);
        av_frame_free(&f);
        if (e < 0) {
            {
                std::lock_guard<std::mutex> lock(s->Lock);
                s->Failed = true;
                s->Error = QString::fromLatin1(what) + ": " + AvError(e);
            }
            // A producer blocked in Submit wakes up, sees Failed and gives up instead of waiting
            // for room that never comes.
            s->NotFull.notify_one();
            return;
        }
        if (end) return;
    }
}

// Queues a frame for the stream's encoder thread, which frees it; waits
// while the queue is full.
bool TJob::Submit(TOutStream& s, AVFrame* f) {
    std::unique_lock<std::mutex> lock(s.Lock);
    s.ProducerWaits = true;
    // The producer waits until there is room or the encoder has failed; on failure the frame is
    // freed here, as the thread will not take it.
    s.NotFull.wait(lock, [&s] { return s.Failed || s.Queue.size() < s.Capacity; });
    s.ProducerWaits = false;
    if (s.Failed) {
        av_frame_free(&f);
        return Fail(s.Error);
    }
    s.Queue.push_back(f);
    const bool wake = s.ConsumerWaits;
    lock.unlock();
    // Notified after unlocking, so the woken thread does not block on the lock at once.
    if (wake) s.NotEmpty.notify_one();
    return true;
}

// Ends a stream's encoder thread: after encoding what is queued and
// flushing the encoder, or at once with `abort`. False when the encoder
// failed.
bool TJob::FinishEncoder(TOutStream& s, bool abort) {
    // Only the first call finds the thread joinable; a later one, such as the destructor after
    // Run, just reports the stream's state.
    if (s.Thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(s.Lock);
            s.Abort = abort;
            // The end marker is queued even when the queue is full, so this never waits on
            // NotFull.
            s.Queue.push_back(nullptr);
        }
        s.NotEmpty.notify_one();
        s.Thread.join();
    }
    return !s.Failed || Fail(s.Error);
}

bool TJob::SendVideo(AVFrame* f, int64_t pts) {
    TOutStream& s = *video_;
    // pts counts frames; the aspect ratio is the encoder's, and AV_PICTURE_TYPE_NONE lets the
    // encoder choose picture types itself.
    f->pts = pts;
    f->sample_aspect_ratio = s.Enc->sample_aspect_ratio;
    f->pict_type = AV_PICTURE_TYPE_NONE;
    s.LastPts = pts;
    s.NextPts = pts + 1;
    // When joining, a reference to this picture is kept for FillVideo to repeat.
    if (join_) {
        av_frame_unref(lastVideo_);
        if (av_frame_ref(lastVideo_, f) < 0) return Fail("Out of memory");
    }
    ReportProgress(av_rescale_q(s.NextPts, s.Enc->time_base, AV_TIME_BASE_Q));
    // The encoder thread frees what it is given, so it gets a clone; f stays the caller's
    // (filtered_ or FillVideo's frame).
    AVFrame* copy = av_frame_clone(f);
    return copy ? Submit(s, copy) : Fail("Out of memory");
}

// Repeats the last picture (black before the first) up to `until`.
bool TJob::FillVideo(int64_t until) {
    TOutStream& s = *video_;
    if (s.NextPts >= until) return true;
    // Without any picture yet, a black one is made once; formats named "yuvj..." are full range,
    // so their black uses JPEG levels.
    if (!lastVideo_->buf[0]) {
        lastVideo_->width = s.Enc->width;
        lastVideo_->height = s.Enc->height;
        lastVideo_->format = s.Enc->pix_fmt;
        if (av_frame_get_buffer(lastVideo_, 0) < 0) return Fail("Out of memory");
        const bool full = QByteArray(av_get_pix_fmt_name(s.Enc->pix_fmt)).startsWith("yuvj");
        ptrdiff_t linesize[4] = {};
        for (int i = 0; i < 4; ++i) linesize[i] = lastVideo_->linesize[i];
        av_image_fill_black(lastVideo_->data, linesize, s.Enc->pix_fmt, full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG,
                            s.Enc->width, s.Enc->height);
    }
    AVFrame* f = av_frame_alloc();
    if (!f) return Fail("Out of memory");
    bool ok = true;
    // Example: NextPts 10 and until 13 repeat the picture as pts 10, 11 and 12.
    while (ok && s.NextPts < until) {
        if (Stopped()) ok = Fail("Stopped");
        else if (av_frame_ref(f, lastVideo_) < 0) ok = Fail("Out of memory");
        else ok = SendVideo(f, s.NextPts);
        av_frame_unref(f);
    }
    av_frame_free(&f);
    return ok;
}

bool TJob::QueueAudio(const AVFrame* f) {
    TOutStream& s = *audio_;
    if (av_audio_fifo_write(fifo_, reinterpret_cast<void**>(f->extended_data), f->nb_samples) < f->nb_samples)
        return Fail("Out of memory");
    // NextPts counts the samples queued so far, so progress includes what still waits in the FIFO.
    s.NextPts += f->nb_samples;
    ReportProgress(av_rescale_q(s.NextPts, s.Enc->time_base, AV_TIME_BASE_Q));
    return EncodeAudio(false);
}

// Silence up to `until`.
bool TJob::FillAudio(int64_t until) {
    TOutStream& s = *audio_;
    while (s.NextPts < until) {
        if (Stopped()) return Fail("Stopped");
        // Pieces of at most kFillSamples. Example: 10000 missing samples come as 4096, 4096 and
        // 1808.
        AVFrame* f = NewAudioFrame(s.Enc, int(std::min<int64_t>(until - s.NextPts, kFillSamples)));
        if (!f) return Fail("Out of memory");
        av_samples_set_silence(f->extended_data, 0, f->nb_samples, f->ch_layout.nb_channels, s.Enc->sample_fmt);
        const bool ok = QueueAudio(f);
        av_frame_free(&f);
        if (!ok) return false;
    }
    return true;
}

// Gives the queued audio to the encoder in frames of its size; `all` also
// the shorter rest at the end.
bool TJob::EncodeAudio(bool all) {
    TOutStream& s = *audio_;
    // Encoders that take any frame size report 0 and get kFillSamples samples per frame.
    const int size = s.Enc->frame_size > 0 ? s.Enc->frame_size : kFillSamples;
    for (;;) {
        const int queued = av_audio_fifo_size(fifo_);
        // Example: with a frame size of 1152 and 3000 samples queued, two frames go out and 696
        // samples wait; with all, the 696 go out as a last, shorter frame.
        if (queued <= 0 || (queued < size && !all)) return true;
        AVFrame* f = NewAudioFrame(s.Enc, std::min(queued, size));
        if (!f) return Fail("Out of memory");
        av_audio_fifo_read(fifo_, reinterpret_cast<void**>(f->extended_data), f->nb_samples);
        // Audio pts are the count of samples encoded, so the output's audio has no gaps whatever
        // the input's times say.
        f->pts = s.Encoded;
        s.Encoded += f->nb_samples;
        if (!Submit(s, f)) return false;
    }
}

bool TJob::Drain(TGraph& g, bool video) {
    for (;;) {
        int e = av_buffersink_get_frame(g.Sink, filtered_);
        if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return true;
        if (e < 0) return FailAv("Filtering", e);
        bool ok = true;
        if (video) {
            TOutStream& s = *video_;
            // A picture's place is the current input's offset, in frames, plus its own time from
            // the sink's time base; one without a time follows the last picture sent.
            const int64_t base = av_rescale_q(offset_, AV_TIME_BASE_Q, s.Enc->time_base);
            const int64_t pts = filtered_->pts == AV_NOPTS_VALUE
                                    ? s.NextPts
                                    : base + av_rescale_q(filtered_->pts, av_buffersink_get_time_base(g.Sink),
                                                          s.Enc->time_base);
            // A slot the output has already (where two graphs of a stream meet) is not filled twice.
            if (s.LastPts == AV_NOPTS_VALUE || pts > s.LastPts) {
                PreviewFrame(filtered_);
                // When joining, a gap before this picture is first filled with the previous one.
                ok = (!join_ || FillVideo(pts)) && SendVideo(filtered_, pts);
            }
        } else {
            // Audio runs on without gaps; a new input starts where the output is.
            ok = QueueAudio(filtered_);
        }
        av_frame_unref(filtered_);
        if (!ok) return false;
    }
}

// Ends a graph's input at `pts` (the input's time base; none: its last
// frame), takes what it still holds and frees it.
bool TJob::CloseGraph(TGraph& g, bool video, int64_t pts) {
    if (!g.Graph) return true;
    // Video ends at a given time, so the fps filter lasts its last picture up to it; a null frame
    // ends the input at its last frame.
    const int e = pts == AV_NOPTS_VALUE ? av_buffersrc_add_frame(g.Src, nullptr) : av_buffersrc_close(g.Src, pts, 0);
    if (e < 0) return FailAv("Filtering", e);
    const bool ok = Drain(g, video);
    // The graph is freed even when draining failed, so the next frame builds a fresh one.
    g.Reset();
    return ok;
}

bool TJob::Filter(TGraph& g, bool video, const TInput& in) {
    if (!g.Fits(frame_, video)) {
        // A new size or format inside a stream ends the graph where this frame starts.
        if (!CloseGraph(g, video, video ? frame_->pts : AV_NOPTS_VALUE)) return false;
        if (video ? !BuildVideoGraph(in, frame_, g) : !BuildAudioGraph(frame_, g)) return false;
    }
    const int e = av_buffersrc_add_frame(g.Src, frame_);  // takes the frame's reference
    // The source took the frame's reference, so this only blanks frame_ for the next receive.
    av_frame_unref(frame_);
    if (e < 0) return FailAv("Filtering", e);
    return Drain(g, video);
}

bool TJob::Decode(AVCodecContext* dec, const AVPacket* pkt, TGraph& g, bool video, TInput& in) {
    // A null packet starts draining the decoder; a decoder already drained answers AVERROR_EOF,
    // which is let through.
    int e = avcodec_send_packet(dec, pkt);
    if (e < 0 && e != AVERROR_EOF) {
        Note("Decoding error: " + AvError(e));
        return true;  // a damaged packet is skipped, as the command line does
    }
    for (;;) {
        e = avcodec_receive_frame(dec, frame_);
        if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) break;
        if (e < 0) {
            // A frame that fails to decode ends this packet's loop and is only noted.
            Note("Decoding error: " + AvError(e));
            break;
        }
        const AVStream* st = in.Fmt->streams[video ? in.VideoStream : in.AudioStream];
        int64_t ts = frame_->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE) {
            // The input's start is taken off, so each input starts at 0. Example: start 1.4 s in a
            // 1/90000 time base is 126000, so a frame at 126000 gets pts 0. Audio pts are then
            // converted to samples.
            const int64_t start = av_rescale_q(in.Start, AV_TIME_BASE_Q, st->time_base);
            ts -= start;
            frame_->pts = video ? ts : av_rescale_q(ts, st->time_base, AVRational{1, frame_->sample_rate});
        } else if (video) {
            // A picture without a time (raw streams) follows the one before, as on the command line.
            frame_->pts = in.NextVideoPts;
        }
        if (video) {
            // Without a packet duration, one frame time in the stream's time base is used.
            // Example: 25 fps in 1/90000 gives 3600, and 1 when no rate is known.
            int64_t duration = frame_->pkt_duration;
            if (duration <= 0) {
                const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
                duration = rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), st->time_base) : 1;
            }
            // NextVideoPts is where the next picture without a time goes, and the end passed to
            // CloseGraph.
            in.NextVideoPts = frame_->pts + duration;
        }
        if (!Filter(g, video, in)) return false;
    }
    return true;
}

bool TJob::Run(QString* error) {
    auto finish = [&](bool ok) {
        if (!ok && error) *error = error_.isEmpty() ? QStringLiteral("Conversion failed") : error_;
        return ok;
    };
    if (!OpenInputs() || !OpenOutput()) return finish(false);
    // Padding and kept pictures are needed only when several inputs share one output.
    join_ = inputs_.size() > 1;
    for (TOutStream* s : {video_.get(), audio_.get()})
        if (s) {
            s->Capacity = s == video_.get() ? kVideoQueue : kAudioQueue;
            // The threads start only after the output is open, as they write to it at once.
            s->Thread = std::thread(&TJob::EncoderThread, this, s);
        }
    for (auto& inPtr : inputs_) {
        TInput& in = *inPtr;
        // Where this input's pictures start: its pictures are placed from there.
        const int64_t videoBase = video_ ? av_rescale_q(offset_, AV_TIME_BASE_Q, video_->Enc->time_base) : 0;
        // Each input builds its own graphs, which are freed when its loop ends.
        TGraph vg, ag;
        const bool useVideo = video_ && in.VideoStream >= 0;
        const bool useAudio = audio_ && in.AudioStream >= 0;
        for (;;) {
            if (Stopped()) return finish(Fail("Stopped"));
            int e = av_read_frame(in.Fmt, pkt_);
            if (e == AVERROR_EOF) break;
            if (e < 0) {
                Note("Read error: " + AvError(e));
                // A read error ends this input, not the job; it is noted and the next input
                // follows.
                break;
            }
            bool ok = true;
            if (useVideo && pkt_->stream_index == in.VideoStream) ok = Decode(in.VideoDec, pkt_, vg, true, in);
            else if (useAudio && pkt_->stream_index == in.AudioStream) ok = Decode(in.AudioDec, pkt_, ag, false, in);
            av_packet_unref(pkt_);
            if (!ok) return finish(false);
        }
        // Flushing the decoders gives the frames they still held.
        if (useVideo && !Decode(in.VideoDec, nullptr, vg, true, in)) return finish(false);
        if (useAudio && !Decode(in.AudioDec, nullptr, ag, false, in)) return finish(false);
        // The last picture lasts its frame time, as on the command line.
        if (!CloseGraph(vg, true, in.NextVideoPts) || !CloseGraph(ag, false, AV_NOPTS_VALUE)) return finish(false);
        // The next input starts after the longer of this one's streams (the
        // pictures measured from their own start, so that rounding their
        // start to a frame time does not add up over the inputs).
        int64_t end = offset_ + in.Duration;
        if (video_)
            end = std::max(end, offset_ + av_rescale_q(video_->NextPts - videoBase, video_->Enc->time_base, AV_TIME_BASE_Q));
        // Audio is measured from the output's start, as it runs on without gaps over the inputs.
        if (audio_) end = std::max(end, av_rescale_q(audio_->NextPts, audio_->Enc->time_base, AV_TIME_BASE_Q));
        if (join_) {
            if (video_ && !FillVideo(av_rescale_q(end, AV_TIME_BASE_Q, video_->Enc->time_base))) return finish(false);
            if (audio_ && !FillAudio(av_rescale_q(end, AV_TIME_BASE_Q, audio_->Enc->time_base))) return finish(false);
        }
        offset_ = end;
    }
    // The rest of the audio, shorter than a frame, goes out at the end.
    if (audio_ && !EncodeAudio(true)) return finish(false);
    // Both encoders are flushed and their threads joined before the trailer, which must follow the
    // last packet.
    for (TOutStream* s : {video_.get(), audio_.get()})
        if (s && !FinishEncoder(*s, false)) return finish(false);
    if (const int e = av_write_trailer(oc_); e < 0) return finish(FailAv("Cannot finish " + job_.OutputPath, e));
    // Closing is checked as well, since the last data may only reach the file there.
    if (!(oc_->oformat->flags & AVFMT_NOFILE) && avio_closep(&oc_->pb) < 0) return finish(Fail("Cannot close " + job_.OutputPath));
    // Progress ends at the total, whatever the last position reported was.
    ReportProgress(total_);
    return finish(true);
}

}  // namespace

// Checks what can be checked without opening anything: a name, an output format that can be
// guessed, and encoder names that resolve.
bool ValidateOutput(const QString& path, const TOutputOptions& o, QString* error) {
    auto fail = [&](const QString& t) {
        if (error) *error = t;
        return false;
    };
    if (path.isEmpty()) return fail("No output file name");
    QByteArray format = o.FormatName.toUtf8();
    if (format.isEmpty() && o.TargetType >= TargetVCD && o.TargetType <= TargetDVD)
        format = TargetFor(o.TargetType, o.TargetNorm).Format;
    if (!av_guess_format(format.isEmpty() ? nullptr : format.constData(), path.toUtf8().constData(), nullptr))
        return fail("Cannot find an output format for " + path);
    if (!o.DisableVideo && !o.VideoCodec.isEmpty() && ResolveEncoderName(o.VideoCodec).isEmpty())
        return fail("Video encoder not found: " + o.VideoCodec);
    if (!o.AudioCodec.isEmpty() && ResolveEncoderName(o.AudioCodec).isEmpty())
        return fail("Audio encoder not found: " + o.AudioCodec);
    return true;
}

bool Transcode(const TTranscodeJob& job, QString* error) {
    bool ok;
    {
        TJob j(job);
        // The job is destroyed inside this block, so the output is closed before a failed run
        // removes it.
        ok = j.Run(error);
    }  // the output is closed here
    if (!ok) QFile::remove(job.OutputPath);
    return ok;
}

}  // namespace rc
