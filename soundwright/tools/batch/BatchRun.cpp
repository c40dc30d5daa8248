/*
 * Converts a list of audio files on a worker thread and reports back through queued calls on this
 * object's thread. For each file, convert opens the input, picks the output encoding and a free
 * output name, runs measuring passes (an optional frame count and one peak pass per Normalize
 * row), then makes a last pass that feeds the command chain's output to an encoder fed from its
 * own thread. work() runs one Job per file and starts a Job for the next file once the current one
 * begins writing; that ahead Job is promoted or undone when its turn comes. After a failed file
 * the worker waits for Acknowledge() or for the run's destruction.
 */
#include "BatchRun.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>

#include "BatchChain.h"
#include "OutputFormats.h"
#include "codec/TAudioFile2.h"
#include "codec/Tags.h"
#include "effects/Effects.h"

// Every failed result from convert ends with this text followed by the quoted input path.
const char* const TBatchRun::kBatchFailure =
    "Something wasn't as expected! At least one error occurred while processing file: ";

namespace {

// Encodes on a thread of its own; at most a few blocks wait.
class AsyncWriter {
public:
    // thread_ is declared last, so the mutex, condition variables, queue and flags all exist
    // before loop() can run.
    explicit AsyncWriter(sw::TAudioFile2& w) : w_(w), thread_([this] { loop(); }) {}
    // The destructor joins after the queue has emptied, so the writer thread never outlives the
    // referenced TAudioFile2.
    ~AsyncWriter() { stop(); }
    void Push(std::vector<float>&& interleaved) {
        std::unique_lock lock(m_);
        // Push blocks while kDepth (4) blocks are waiting, so reading runs at most four blocks
        // ahead of encoding. A stored write error also wakes it, and the error is rethrown to the
        // producer.
        room_.wait(lock, [&] { return queue_.size() < kDepth || error_; });
        if (error_) std::rethrow_exception(error_);
        queue_.push_back(std::move(interleaved));
        ready_.notify_one();
    }
    // Waits until everything queued is written; rethrows a write error.
    void Drain() {
        // Once the thread is joined, every pushed block has been written or an error has been
        // recorded, so error_ can be read without the lock.
        stop();
        if (error_) std::rethrow_exception(error_);
    }

private:
    static constexpr std::size_t kDepth = 4;
    void stop() {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        ready_.notify_one();
        // The joinable check lets stop run twice: once from Drain and again from the destructor.
        if (thread_.joinable()) thread_.join();
    }
    void loop() {
        for (;;) {
            std::vector<float> block;
            {
                std::unique_lock lock(m_);
                ready_.wait(lock, [&] { return !queue_.empty() || done_; });
                // It returns only when the queue is empty, so blocks queued before done_ was set
                // are still written.
                if (queue_.empty()) return;
                block = std::move(queue_.front());
                queue_.pop_front();
            }
            // This is notified after the pop and outside the lock, so a Push waiting at four
            // blocks can go on while this block encodes.
            room_.notify_one();
            try {
                w_.WriteArray(block);
            } catch (...) {
                std::lock_guard lock(m_);
                error_ = std::current_exception();
                queue_.clear();
                room_.notify_all();
                return;
            }
        }
    }
    sw::TAudioFile2& w_;
    std::mutex m_;
    std::condition_variable ready_, room_;
    std::deque<std::vector<float>> queue_;
    bool done_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

QString Quoted(const QString& s) { return "\"" + s + "\""; }

// Thrown when cancellation is seen during a pass; convert turns it into a result that carries only
// the kBatchFailure line.
struct Failure {
    QString text;
};

// Reads the whole input through `chain`, handing its output to `out`.
// `progress` gets the frames read so far.
using ReaderSource = std::function<std::unique_ptr<sw::TAudioFile2>()>;

// Each read asks for one second of interleaved samples: 2 channels at 44100 Hz request 88200
// samples, which is 44100 frames. Chain channel c is filled from source channel c % channels. For
// a mono file feeding two chain channels, both get channel 0.
void Pass(const ReaderSource& open, bool anyRows, batch::Chain& chain, const batch::Emit& out,
          const std::function<bool()>& cancelled, const std::function<void(sw::SampleCount)>& progress) {
    const std::unique_ptr<sw::TAudioFile2> source = open();
    sw::TAudioFile2& reader = *source;
    const int rate = reader.SampleRate(), channels = reader.Channels();
    const int chainChannels = batch::ChainInputChannels(channels, anyRows);
    const int blockSamples = std::max(1, channels * rate);   // one second
    sw::SampleCount frames = 0;
    for (;;) {
        std::vector<float> in = reader.ReadArray(blockSamples);
        if (in.empty()) break;
        const sw::SampleCount n = sw::SampleCount(in.size()) / channels;
        sw::PlanarBuffer block;
        block.sampleRate = rate;
        block.resize(chainChannels, n);
        for (int c = 0; c < chainChannels; ++c) {
            const int from = c % channels;
            float* dst = block.channels[std::size_t(c)].data();
            for (sw::SampleCount i = 0; i < n; ++i) dst[i] = in[std::size_t(i * channels + from)];
        }
        chain.Push(block, out);
        frames += n;
        if (progress) progress(frames);
        // Cancellation is checked after each block, so it takes effect within about one second of
        // audio. Throwing skips chain.Finish.
        if (cancelled && cancelled()) throw Failure{};
    }
    // Finish runs only after the reader returns an empty block, so the chain can flush what it
    // still holds into out.
    chain.Finish(out);
}

// Frames the input decodes to.
sw::SampleCount CountFrames(const ReaderSource& open, const std::function<bool()>& cancelled) {
    // This extra full decode runs only when a chain row needs the exact length. It counts frames
    // as samples divided by channels for each block and reports no progress.
    const std::unique_ptr<sw::TAudioFile2> source = open();
    sw::TAudioFile2& reader = *source;
    const int channels = reader.Channels();
    const int blockSamples = std::max(1, channels * reader.SampleRate());
    sw::SampleCount frames = 0;
    for (;;) {
        const std::vector<float> in = reader.ReadArray(blockSamples);
        if (in.empty()) return frames;
        frames += sw::SampleCount(in.size()) / channels;
        if (cancelled && cancelled()) throw Failure{};
    }
}

// What the passes before the writing one find out: the exact length when a
// row needs it and the gain of each Normalize row. `progress` gets the pass,
// the frames read in it and the length they count against.
struct Analysis {
    // Analyse starts this at the reader's reported length and replaces it only with a counted
    // length.
    sw::SampleCount total = -1;
    std::vector<double> gains;
};

// A probe chain, with gain 1.0 for each Normalize row, is built only to ask NeedsLength. Then, for
// each Normalize row in list order, a chain limited to the rows above it (using the gains found so
// far) runs over the whole file. The peak of its output gives that row's gain. So gains[k] belongs
// to the k-th Normalize row, and later rows measure with earlier gains applied.
Analysis Analyse(const ReaderSource& open, const std::vector<TBatchCommand>& commands, int rate, int chainChannels,
                 sw::SampleCount length, const std::function<bool()>& cancelled,
                 const std::function<void(int, sw::SampleCount, sw::SampleCount)>& progress) {
    const bool anyRows = !commands.empty();
    Analysis a;
    a.total = length;
    {
        std::vector<double> ones;
        for (const auto& c : commands)
            if (c.Kind == BatchKind::Normalize) ones.push_back(1.0);
        batch::Chain probe(commands, -1, ones);
        if (probe.NeedsLength()) a.total = CountFrames(open, cancelled);
    }
    // Without a counted length, progress falls back to the reader's reported length.
    const sw::SampleCount progressLength = a.total >= 0 ? a.total : length;
    // One gain per Normalize row for the whole file and all channels:
    // a measuring pass runs the rows above it for the peak.
    for (int row = 0, pass = 0; row < int(commands.size()); ++row) {
        if (commands[std::size_t(row)].Kind != BatchKind::Normalize) continue;
        batch::Chain above(commands, row, a.gains);
        above.Start(rate, chainChannels, a.total);
        double peak = 0;
        Pass(open, anyRows, above, [&](sw::PlanarBuffer& b) { peak = std::max(peak, batch::BlockPeak(b)); },
             cancelled, [&](sw::SampleCount f) { progress(pass, f, progressLength); });
        // For silent or empty input the peak stays 0, and NormalizeFactor receives it as is.
        a.gains.push_back(sw::fx::NormalizeFactor(commands[std::size_t(row)].Value(0), peak));
        // pass counts only Normalize rows, so these passes are numbered 0 to normalizeRows-1. The
        // writing pass in convert is the last one.
        ++pass;
    }
    return a;
}

// A file as it stood on disk when it was read.
struct FileStamp {
    // A missing file gets size -1 and a null time, so two missing stamps compare equal.
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() ? FileStamp{fi.size(), fi.lastModified()} : FileStamp{};
}

}  // namespace

// One file's conversion on a thread of its own. While the current file
// encodes, the next one is converted ahead (two encoders keep both cores
// busy). A file converted ahead is reported only when its turn comes: its
// progress is held until then, and it is converted again at its turn when
// it failed (a full disk may have been the current file's doing) or changed
// on disk meanwhile, so the run's outcome is that of one file at a time.
struct TBatchRun::Job {
    const QString input;
    const FileStamp stamp;
    // work converts a failed ahead job again instead of reporting it.
    const bool startedAhead;
    // This is set by Undo and the destructor. The cancel callback also checks the run's cancel
    // flag.
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable changed;
    // Both flags are guarded by m. writing is set when convert starts its writing pass or ends;
    // done is set only at the end.
    bool writing = false, done = false;
    // While false, progress is kept in heldPercent instead of posted. Promote flips it under m, so
    // no percentage is lost in between.
    bool foreground;
    // -1 means nothing has been held yet.
    int heldPercent = -1;
    TBatchFileResult result;
    std::thread thread;

    Job(TBatchRun& run, const QString& path, const std::vector<TBatchCommand>& commands, const TBatchOptions& o,
        OutputNameReservations& names, bool convertAhead)
        : input(path), stamp(StampOf(path)), startedAhead(convertAhead), foreground(!convertAhead) {
        // The thread captures this, and also the commands, options and names owned by work(). work
        // joins every Job, through Undo or the destructor, before those go away.
        thread = std::thread([this, &run, &commands, &o, &names] {
            TBatchFileResult r = convert(
                input, commands, o, names, [this, &run] { return stop.load() || run.cancel_.load(); },
                [this, &run](int percent) {
                    std::lock_guard lock(m);
                    if (foreground)
                        run.postProgress(percent);
                    else
                        heldPercent = percent;
                },
                [this] {
                    std::lock_guard lock(m);
                    writing = true;
                    changed.notify_all();
                });
            // writing is also set here, so a job that fails before its writing pass still releases
            // WaitWriting.
            std::lock_guard lock(m);
            result = std::move(r);
            writing = done = true;
            changed.notify_all();
        });
    }
    // Destroying a Job never leaves its thread running against the references it captured.
    ~Job() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    // Its turn has come: from now on its progress is shown. False when what
    // it did ahead cannot stand (failed, or the file changed since).
    bool Promote(TBatchRun& run) {
        // A changed size or modification time means the ahead work read older content. A job that
        // is still running is not awaited here; if it fails later, work's retry handles it.
        if (StampOf(input) != stamp) return false;
        std::lock_guard lock(m);
        if (done && !result.ok) return false;
        foreground = true;
        // Reposts the last held percentage, so the display jumps to where the ahead work had got.
        if (heldPercent >= 0) run.postProgress(heldPercent);
        return true;
    }
    void WaitWriting() {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return writing; });
    }
    // Join can be called repeatedly; after the first call it only returns the stored result.
    const TBatchFileResult& Join() {
        if (thread.joinable()) thread.join();
        return result;
    }
    // Takes back all it did: stops it, removes an output it completed and
    // frees its name.
    void Undo(OutputNameReservations& names) {
        // Setting stop before Join makes a running conversion end at its next cancellation check.
        stop = true;
        Join();
        // Only a completed output is deleted. The name is released whenever convert got as far as
        // reserving one.
        if (result.ok) QFile::remove(result.output);
        if (!result.output.isEmpty()) names.Release(result.output);
    }
};

TBatchRun::TBatchRun(QObject* parent) : QObject(parent) {}

TBatchRun::~TBatchRun() {
    // cancel_ and abandoned_ both wake a worker waiting for Acknowledge, so the join below cannot
    // hang on an unacknowledged failure.
    cancel_ = true;
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    acknowledged_.notify_all();
    if (worker_.joinable()) worker_.join();
}

// Maps a bit rate in bits per second to a profile number by bands: 64000 gives 13, 128000 gives 10
// and 200000 gives 8.
int TBatchRun::WmaProfileForBitRate(long long b) {
    if (b <= 10000) return 36;
    if (b <= 34000) return 23;
    if (b <= 50000) return 16;
    if (b <= 66000) return 13;
    if (b <= 98000) return 11;
    if (b > 130000) return 8;
    return 10;
}

// The save folder is used only when it is non-blank after trimming and is an existing directory;
// otherwise output goes beside the input.
QString TBatchRun::OutputFolder(const QString& inputFolder, const TBatchOptions& o) {
    if (!o.folderUseTheSame) {
        const QString f = o.saveFolder.trimmed();
        if (!f.isEmpty() && QFileInfo(f).isDir()) return WithTrailingSlash(f);
    }
    return WithTrailingSlash(inputFolder);
}

// Same as convert, but with no writing callback.
TBatchFileResult TBatchRun::ConvertFile(const QString& input, const std::vector<TBatchCommand>& commands,
                                        const TBatchOptions& o, OutputNameReservations& names,
                                        const std::function<bool()>& cancelled,
                                        const std::function<void(int)>& progress) {
    return convert(input, commands, o, names, cancelled, progress, {});
}

TBatchFileResult TBatchRun::convert(const QString& input, const std::vector<TBatchCommand>& commands,
                                    const TBatchOptions& o, OutputNameReservations& names,
                                    const std::function<bool()>& cancelled, const std::function<void(int)>& progress,
                                    const std::function<void()>& writing) {
    TBatchFileResult result;
    const QFileInfo fi(input);
    // fail keeps result.output as already set, so a job that fails after reserving a name still
    // lets Undo release it.
    auto fail = [&](const QString& text) {
        if (!text.isEmpty()) result.messages << text;
        result.messages << QString(kBatchFailure) + Quoted(input);
        result.ok = false;
        return result;
    };
    if (!fi.exists()) return fail(QString("File do not exist: %1").arg(input));
    auto opened = std::make_unique<sw::TAudioFile2>();
    sw::TAudioFile2& reader = *opened;
    try {
        reader.OpenRead(input.toStdString(), 0, 1);
    } catch (const std::exception&) {
        return fail("An error occurred while transforming file:\r\n\r\nThe file " + Quoted(input) +
                    " is damaged or the format is not supported.");
    }
    const bool anyRows = !commands.empty();
    // When several ConvertSampleType rows exist, the last one decides the stored rate and
    // channels.
    const TBatchCommand* convert = nullptr;
    for (const auto& c : commands)
        if (c.Kind == BatchKind::ConvertSampleType) convert = &c;

    auto writer = std::make_unique<sw::TAudioFile2>();
    QString ext;
    sw::LameEncParams lame = o.lame;
    try {
        if (o.formatUseTheSame) {
            const QString inExt = "." + fi.suffix();
            const int storedRate = convert ? convert->ConvertRate() : reader.StoredSampleRate();
            const int storedChannels = convert ? convert->ConvertChannels() : reader.StoredChannels();
            // Integer division: 128000 bits per second gives 128 kbps.
            const int kbps = int(reader.StoredBitRate() / 1000);
            // The comparison is case-sensitive, so ".WAV" takes the last branch and becomes MP3
            // with the LAME settings.
            if (inExt == ".wav") {
                writer->SetWaveFormatFromFile(input.toStdString());
                if (convert) writer->SetWaveFormat(storedRate, storedChannels, writer->Format().wave.bits);
                ext = ".wav";
            } else if (inExt == ".mp3") {
                // Combinations the MP3 encoder does not support fall back to 44100 Hz, 128 kbps,
                // stereo.
                if (sw::TAudioFile2::Mp3CbrSupported(storedRate, kbps, storedChannels))
                    writer->SetMp3Cbr(storedRate, kbps, storedChannels);
                else
                    writer->SetMp3Cbr(44100, 128, 2);
                ext = ".mp3";
            } else if (inExt == ".ogg") {
                if (sw::TAudioFile2::OggSupported(storedRate, storedChannels, kbps, 0, 0))
                    writer->SetOggFormat(storedRate, storedChannels, kbps, 0, 0, -1);
                else
                    writer->SetOggFormat(44100, 2, 128, 0, 0, -1);
                ext = ".ogg";
            } else if (inExt == ".wma") {
                writer->SetWmaProfile(WmaProfileForBitRate(reader.StoredBitRate()));
                ext = ".wma";
            } else {
                ApplyMp3Format(o.vars, *writer, lame);
                ext = ".mp3";
            }
        } else {
            static const char* const exts[] = {".wav", ".mp3", ".ogg", ".wma"};
            // An out-of-range index is clamped, so 7 becomes 3 and gives ".wma" with id 11.
            const int index = qBound(0, o.formatIndex, 3);
            ApplyOutputFormat(index == 0 ? 1 : index == 1 ? 2 : index == 2 ? 6 : 11, o.vars, *writer, lame);
            ext = exts[index];
        }
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }

    const QString folder = OutputFolder(fi.absolutePath(), o);
    // Options may replace the on-disk existence test; the default asks QFileInfo.
    const std::function<bool(const QString&)> exists =
        o.exists ? o.exists : [](const QString& p) { return QFileInfo::exists(p); };
    // A candidate counts as taken if this run has reserved it or it exists on disk.
    const QString output = FreeOutputPath(folder, fi.completeBaseName(), ext, [&](const QString& p) {
        return names.Reserved(p) || exists(p);
    });
    if (output.isEmpty())
        return fail(QString("No free name is left for the output of %1 in %2: every name up to \"%3(%4)%5\" is taken.")
                        .arg(Quoted(input), Quoted(folder), fi.completeBaseName())
                        .arg(kMaxOutputNameSuffix)
                        .arg(ext));
    // The name is reserved before any pass runs, so a job started later cannot pick the same path.
    names.Reserve(output);
    result.output = output;

    int lastPercent = -1;
    // Overall percent = (pass × 100 + percent within the pass) / passes. With one Normalize row,
    // halfway through writing pass 1 gives (100 + 50) / 2 = 75. Repeated values are not reported
    // again.
    auto report = [&](int pass, int passes, sw::SampleCount frames, sw::SampleCount length) {
        if (!progress) return;
        // An unknown or zero length shows 0 within the pass.
        const int inPass = length > 0 ? int(std::clamp<sw::SampleCount>(frames * 100 / length, 0, 100)) : 0;
        const int percent = std::clamp((pass * 100 + inPass) / passes, 0, 100);
        if (percent != lastPercent) progress(lastPercent = percent);
    };
    try {
        const sw::SampleCount length = reader.Length();
        const int rate = reader.SampleRate();
        const int chainChannels = batch::ChainInputChannels(reader.Channels(), anyRows);
        // The first pass reads through the reader opened above; later
        // passes open the file again.
        const ReaderSource open = [&]() {
            // The first call hands over the reader opened above, which ends when that pass ends.
            // So reader must not be used after the first open(), and its length, rate and channels
            // are read before it.
            if (opened) return std::move(opened);
            auto r = std::make_unique<sw::TAudioFile2>();
            r->OpenRead(input.toStdString(), 0, 1);
            return r;
        };
        int normalizeRows = 0;
        for (const auto& c : commands) normalizeRows += c.Kind == BatchKind::Normalize;
        // The frame-count pass is not part of this count.
        const int passes = 1 + normalizeRows;
        const auto passProgress = [&](int pass, sw::SampleCount f, sw::SampleCount l) { report(pass, passes, f, l); };
        const Analysis analysis = Analyse(open, commands, rate, chainChannels, length, cancelled, passProgress);
        const sw::SampleCount total = analysis.total;
        const sw::SampleCount progressLength = total >= 0 ? total : length;
        const std::vector<double>& gains = analysis.gains;
        // Tells the Job that the name is reserved and measuring is done, so work may start the
        // next file.
        if (writing) writing();
        batch::Chain chain(commands, -1, gains);
        chain.Start(rate, chainChannels, total);
        // The writer takes its input format from the chain's output, because rows may change rate
        // or channels.
        writer->SetInputFormat(chain.OutRate(), chain.OutChannels());
        writer->SetTags(sw::ReadTags(input.toStdString()));
        try {
            writer->OpenWrite(output.toStdString(), 0);
        } catch (const std::exception&) {
            return fail("An error occurred while creating file " + Quoted(output));
        }
        {
            // The scope joins the encoder thread before Close. If Pass throws, the destructor
            // writes the queued blocks before the catch resets the writer.
            AsyncWriter async(*writer);
            const int outChannels = chain.OutChannels();
            Pass(open, anyRows, chain,
                 [&](sw::PlanarBuffer& b) {
                     const sw::SampleCount n = b.frames();
                     // Planar chain output is interleaved for WriteArray: sample i of channel c
                     // goes to index i × outChannels + c.
                     std::vector<float> inter(std::size_t(n * outChannels));
                     for (int c = 0; c < outChannels; ++c) {
                         const float* src = b.channels[std::size_t(c)].data();
                         for (sw::SampleCount i = 0; i < n; ++i) inter[std::size_t(i * outChannels + c)] = src[i];
                     }
                     async.Push(std::move(inter));
                 },
                 cancelled, [&](sw::SampleCount f) { report(passes - 1, passes, f, progressLength); });
            // Rethrows an encoder error into the catch below.
            async.Drain();
        }
        writer->Close();
    } catch (const Failure&) {
        writer.reset();   // the temporary file goes; the target was never made
        return fail(QString());
    } catch (const std::exception& e) {
        writer.reset();
        return fail(QString::fromUtf8(e.what()));
    }
    // The final 100 ends the display at 100 even if rounding stopped short or the length was
    // unknown.
    if (progress) progress(100);
    result.ok = true;
    return result;
}

void TBatchRun::post(std::function<void()> f) {
    // Queues f to this object's thread, so every events callback runs there and not on the worker.
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void TBatchRun::Start(const QList<TBatchFileItem>& files, const std::vector<TBatchCommand>& commands,
                      const TBatchOptions& options) {
    Wait();
    cancel_ = false;
    running_ = true;
    abandoned_ = false;
    // The lists are copied into the worker, so the caller may change its own lists during the run.
    worker_ = std::thread([this, files, commands, options] { work(files, commands, options); });
}

void TBatchRun::Wait() {
    if (worker_.joinable()) worker_.join();
}

void TBatchRun::Acknowledge() {
    {
        std::lock_guard lock(mutex_);
        // Cleared under the lock, so the worker's wait predicate sees it.
        ackPending_ = false;
    }
    acknowledged_.notify_all();
}

void TBatchRun::postProgress(int percent) {
    post([this, percent] {
        if (events.fileProgress) events.fileProgress(percent);
    });
}

// Files are handled in list order, with at most one ahead Job, always for file i+1.
void TBatchRun::work(QList<TBatchFileItem> files, std::vector<TBatchCommand> commands, TBatchOptions options) {
    OutputNameReservations names;
    const int total = int(files.size());
    int done = 0, failed = 0;
    std::unique_ptr<Job> ahead;
    for (int i = 0; i < total && !cancel_; ++i) {
        const QString input = files[i].Path();
        post([this, i, total, input] {
            if (events.fileStarted) events.fileStarted(i, total, input);
        });
        std::unique_ptr<Job> job = std::move(ahead);
        for (;;) {
            // An ahead job that cannot stand is undone, and the file is converted again in the
            // foreground.
            if (job && !job->Promote(*this)) {
                job->Undo(names);
                job.reset();
            }
            if (!job) job = std::make_unique<Job>(*this, input, commands, options, names, false);
            // The next file starts once this one has its output name and
            // its measuring passes are done, so names go in list order.
            job->WaitWriting();
            if (!ahead && i + 1 < total && !cancel_)
                ahead = std::make_unique<Job>(*this, files[i + 1].Path(), commands, options, names, true);
            const TBatchFileResult& r = job->Join();
            // A failed foreground job is final. A failed ahead job gets one foreground retry. The
            // next file's ahead job is undone too, so names are still taken in list order before
            // the retry starts the ahead job again.
            if (r.ok || !job->startedAhead || cancel_) break;
            // Converted ahead and failed: convert it again now, the next
            // file after it.
            if (ahead) ahead->Undo(names);
            ahead.reset();
            job->Undo(names);
            job.reset();
        }
        // The result is copied before the reset, because the reference points into the job.
        const TBatchFileResult r = job->result;
        job.reset();
        r.ok ? ++done : ++failed;
        if (!r.ok) {
            std::lock_guard lock(mutex_);
            // Set before fileDone is posted, so an Acknowledge from the handler cannot be lost.
            ackPending_ = true;
        }
        post([this, i, r] {
            if (events.fileDone) events.fileDone(i, r);
            // With no fileDone handler, the failure acknowledges itself, so the worker does not
            // wait forever.
            if (!r.ok && !events.fileDone) Acknowledge();
        });
        if (!r.ok) {
            std::unique_lock lock(mutex_);
            // Each failure pauses the run until the owner acknowledges it. Destruction ends the
            // loop instead.
            acknowledged_.wait(lock, [&] { return !ackPending_ || abandoned_; });
            if (abandoned_) break;
        }
    }
    // An ahead job left by cancel or destruction is undone: its output is removed and its name
    // freed.
    if (ahead) ahead->Undo(names);
    ahead.reset();
    // This records whether the run was cancelled before cancel_ is forced on.
    const bool cancelled = cancel_;
    cancel_ = true;
    post([this, done, failed, cancelled] {
        // Running() turns false in the same queued call that delivers finished.
        running_ = false;
        if (events.finished) events.finished(done, failed, cancelled);
    });
}
