/*
 * Speaks UTF-8 text through the process's single espeak-ng engine into a 16-bit PCM WAV file, off
 * the calling thread. ConvertToFile copies the settings into a Job, prepares its resampler and
 * file (with a placeholder header) and starts a worker running run(). run holds the engine lock
 * for the whole synthesis, while espeak-ng calls SynthCallback with sample blocks and events that
 * carry the Job; the callback resamples, writes and tracks progress. The worker then flushes,
 * rewrites the header with the real sizes and posts the end event. Events reach the creating
 * thread as queued calls on context_, and each checks that its Job is still job_, so StopConvert
 * or a newer conversion silences older ones.
 */
#include "TTextToAudio2.h"

#include <sys/stat.h>

#include <QLocale>
#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace sw {

namespace {

struct Voice {
    std::string name;
    std::string identifier;
    std::vector<std::pair<int, std::string>> languages;   // priority, language
};

// The one espeak-ng engine of the process. Every espeak call holds `lock`.
struct Engine {
    bool ok = false;
    std::string status;
    int sampleRate = 22050;
    std::vector<Voice> voices;
    std::mutex lock;
};

std::string StatusText(espeak_ng_STATUS status) {
    char buffer[512] = {};
    espeak_ng_GetStatusCodeMessage(status, buffer, sizeof buffer);
    return buffer;
}

// Declared ahead because StartEngine registers it before Job, whose members it uses, is defined.
int SynthCallback(short* wav, int samples, espeak_EVENT* events);

// The language of the user's locale as espeak-ng writes it ("en-us"), or ""
// for the C locale.
std::string LocaleLanguage() {
    const QString name = QLocale::system().name();   // "en_US", "C"
    if (name == "C" || name == "POSIX" || name.isEmpty()) return {};
    // e.g. "en_US" becomes "en-us".
    return name.toLower().replace('_', '-').toStdString();
}

// The index of the voice that speaks `language` with the best priority, or -1.
int VoiceFor(const std::vector<Voice>& voices, const std::string& language) {
    // A lower priority number wins; with equal priorities the first voice found stays, since the
    // comparison is strict.
    int best = -1, bestPriority = 1 << 30;
    for (std::size_t i = 0; i < voices.size(); ++i)
        for (const auto& [priority, lang] : voices[i].languages)
            if (lang == language && priority < bestPriority) {
                best = int(i);
                bestPriority = priority;
            }
    return best;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// $ESPEAK_DATA_PATH names espeak-ng's data folder or a folder holding
// "espeak-ng-data"; espeak-ng would take any other folder as its data too
// and find nothing there, so then the system's data is used.
void InitializeDataPath() {
    const char* env = std::getenv("ESPEAK_DATA_PATH");
    // With no variable, or one pointing at usable data, espeak-ng finds its data as usual;
    // otherwise the variable is hidden only during path initialisation and restored for the rest
    // of the process.
    if (!env || !*env || Exists(std::string(env) + "/espeak-ng-data") || Exists(std::string(env) + "/phontab")) {
        espeak_ng_InitializePath(nullptr);
        return;
    }
    const std::string saved = env;
    ::unsetenv("ESPEAK_DATA_PATH");
    espeak_ng_InitializePath(nullptr);
    ::setenv("ESPEAK_DATA_PATH", saved.c_str(), 1);
}

void StartEngine(Engine& e) {
    InitializeDataPath();
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    espeak_ng_ClearErrorContext(&context);
    if (status != ENS_OK) {
        e.status = StatusText(status);
        return;
    }
    // Synchronous mode with no device: samples arrive only through the callback, during
    // espeak_ng_Synthesize.
    status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status != ENS_OK) {
        e.status = StatusText(status);
        return;
    }
    espeak_SetSynthCallback(SynthCallback);
    e.sampleRate = espeak_ng_GetSampleRate();
    if (const espeak_VOICE** list = espeak_ListVoices(nullptr)) {
        for (; *list; ++list) {
            const espeak_VOICE* v = *list;
            Voice voice;
            voice.name = v->name ? v->name : "";
            voice.identifier = v->identifier ? v->identifier : "";
            // Pairs of a priority byte and a language, ended by a zero byte.
            for (const char* p = v->languages; p && *p;) {
                // The priority byte is read unsigned; the language name runs to its NUL, and the
                // next pair follows it.
                const int priority = static_cast<unsigned char>(*p++);
                const std::string lang = p;
                p += lang.size() + 1;
                voice.languages.emplace_back(priority, lang);
            }
            e.voices.push_back(std::move(voice));
        }
    }
    std::string language = LocaleLanguage();
    // Tries the whole locale ("pt-br"), then its base language ("pt"), then a voice named English
    // (Great Britain), the last such name winning.
    int first = language.empty() ? -1 : VoiceFor(e.voices, language);
    if (first < 0 && !language.empty()) first = VoiceFor(e.voices, language.substr(0, language.find('-')));
    if (first < 0) {
        for (std::size_t i = 0; i < e.voices.size(); ++i)
            if (e.voices[i].name == "English (Great Britain)") first = int(i);
    }
    // Moves only the chosen voice to the front and shifts those before it back by one: A B C D
    // with first = 2 becomes C A B D.
    if (first > 0) std::rotate(e.voices.begin(), e.voices.begin() + first, e.voices.begin() + first + 1);
    e.ok = !e.voices.empty();
    if (!e.ok) e.status = "espeak-ng offers no voices.";
}

Engine& TheEngine() {
    static Engine engine;
    static std::once_flag once;
    // Starts the engine once, on first use from any thread; the lock is held meanwhile so no
    // espeak call runs alongside.
    std::call_once(once, [] {
        std::lock_guard lock(engine.lock);
        StartEngine(engine);
    });
    return engine;
}

// Removes a file this engine wrote, never a device or what a link points at.
void RemoveWritten(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, and only a regular file is removed.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

std::size_t CodePoints(const std::string& utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void PutLE(unsigned char* p, std::uint32_t v, int bytes) {
    // Low byte first: 44100 (0xAC44) in 4 bytes gives 0x44, 0xAC, 0, 0.
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

// One conversion: the output file, the resampler and the progress so far.
// The worker owns it while it runs; the engine's callback reaches it through
// the user data of the events.
struct TTextToAudio2::Job {
    std::string text, path, voiceName;
    int outRate = 22050, channels = 1, speed = 0, volume = 100;
    bool plain = true;
    // At least 1, so noteProgress never divides by zero.
    std::size_t length = 1;     // characters of the text
    std::FILE* file = nullptr;
    SwrContext* swr = nullptr;
    std::vector<std::int16_t> mono, interleaved;
    std::uint64_t dataBytes = 0;
    // Set by StopConvert on the owner's thread; read by the worker and the engine's callback.
    std::atomic<bool> abort{false};
    std::string error;
    int lastPercent = 0;
    std::function<void(int)> progress;   // posts to the window thread

    ~Job() {
        swr_free(&swr);
        if (file) std::fclose(file);
    }

    // Keeps only the first error, so a later failure cannot hide the cause.
    void fail(const std::string& text) {
        if (error.empty()) error = text;
    }

    // Resamples and writes `n` mono samples at the engine's rate; n = 0
    // flushes the resampler.
    void write(const short* samples, int n) {
        if (!error.empty()) return;
        // An upper bound on the output for n more input samples, including samples the resampler
        // still holds; 16 more are reserved on top.
        const int room = swr_get_out_samples(swr, n);
        if (room < 0) return fail("Resampling the speech failed.");
        mono.resize(static_cast<std::size_t>(room) + 16);
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(mono.data());
        const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(samples);
        // With n = 0 no input is passed, which makes swr_convert drain its delayed samples.
        const int got = swr_convert(swr, &out, int(mono.size()), n ? &in : nullptr, n);
        if (got < 0) return fail("Resampling the speech failed.");
        const std::size_t frames = static_cast<std::size_t>(got);
        const std::int16_t* data = mono.data();
        // The resampler is mono to mono; each output sample is copied into every channel.
        if (channels > 1) {
            interleaved.resize(frames * static_cast<std::size_t>(channels));
            for (std::size_t i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                    interleaved[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = mono[i];
            data = interleaved.data();
        }
        const std::size_t count = frames * static_cast<std::size_t>(channels);
        if (count && std::fwrite(data, sizeof(std::int16_t), count, file) != count)
            return fail("Writing \"" + path + "\" failed: " + std::strerror(errno));
        dataBytes += count * sizeof(std::int16_t);
    }

    void writeHeader() {
        unsigned char h[44];
        // Capped so that 36 plus the data size still fits the 32-bit RIFF size field.
        const std::uint32_t data = dataBytes > 0xFFFFFFD3ull ? 0xFFFFFFD3u : std::uint32_t(dataBytes);
        std::memcpy(h, "RIFF", 4);
        PutLE(h + 4, 36 + data, 4);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLE(h + 16, 16, 4);
        PutLE(h + 20, 1, 2);
        PutLE(h + 22, std::uint32_t(channels), 2);
        PutLE(h + 24, std::uint32_t(outRate), 4);
        // For 16-bit samples, 22050 Hz mono gives 44100 bytes a second and 2 bytes a frame.
        PutLE(h + 28, std::uint32_t(outRate * channels * 2), 4);
        PutLE(h + 32, std::uint32_t(channels * 2), 2);
        PutLE(h + 34, 16, 2);
        std::memcpy(h + 36, "data", 4);
        PutLE(h + 40, data, 4);
        // Rewrites the start of the file: once with zero sizes before any samples, and again after
        // the flush.
        if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file) != sizeof h)
            fail("Writing \"" + path + "\" failed: " + std::strerror(errno));
    }

    void noteProgress(int position) {
        if (position <= 0) return;
        // Capped at 99 and only rising, e.g. position 50 of 200 characters gives 25; only run
        // sends 100.
        const int pct = int(std::min<std::size_t>(99, std::size_t(position) * 100 / length));
        if (pct > lastPercent) {
            lastPercent = pct;
            progress(pct);
        }
    }
};

namespace {

int SynthCallback(short* wav, int samples, espeak_EVENT* events) {
    // Without events the callback returns 1, which stops the synthesis; events without a Job let
    // it go on.
    if (!events) return 1;
    auto* job = static_cast<TTextToAudio2::Job*>(events->user_data);
    if (!job) return 0;
    for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e)
        job->noteProgress(e->text_position);
    if (wav && samples > 0) job->write(wav, samples);
    // A nonzero return stops espeak-ng's synthesis once the conversion is aborted or an error was
    // recorded.
    return job->abort || !job->error.empty() ? 1 : 0;
}

}  // namespace

// The QObject belongs to the constructing thread, so queued calls posted to it run there.
TTextToAudio2::TTextToAudio2() : context_(std::make_unique<QObject>()) {}

TTextToAudio2::~TTextToAudio2() { StopConvert(); }

std::string TTextToAudio2::EngineStatus() { return TheEngine().status; }

int TTextToAudio2::VoiceCount() const {
    const Engine& e = TheEngine();
    return e.ok ? int(e.voices.size()) : 0;
}

void TTextToAudio2::SelectVoiceIndex(int index) {
    if (index < 0 || index >= VoiceCount())
        throw EngineError("There is no voice number " + std::to_string(index) + ".");
    voice_ = index;
}

std::string TTextToAudio2::VoiceName() const {
    const Engine& e = TheEngine();
    return e.ok && voice_ < int(e.voices.size()) ? e.voices[std::size_t(voice_)].name : std::string();
}

void TTextToAudio2::SelectVoiceName(const std::string& name) {
    const Engine& e = TheEngine();
    for (std::size_t i = 0; i < e.voices.size(); ++i)
        if (e.voices[i].name == name) {
            voice_ = int(i);
            return;
        }
    throw EngineError("The voice \"" + name + "\" is not installed.");
}

void TTextToAudio2::SetFormat(int sampleRate, int channels) {
    if (sampleRate < 1000 || sampleRate > 384000)
        throw EngineError("Speech cannot be written at " + std::to_string(sampleRate) + " Hz.");
    if (channels < 1 || channels > 8)
        throw EngineError("Speech cannot be written with " + std::to_string(channels) + " channels.");
    rate_ = sampleRate;
    channels_ = channels;
}

void TTextToAudio2::SetRate(int rate) { speed_ = std::clamp(rate, -10, 10); }
void TTextToAudio2::SetVolume(int volume) { volume_ = std::clamp(volume, 0, 100); }
void TTextToAudio2::SetPlainText(bool plain) { plain_ = plain; }

void TTextToAudio2::post(std::function<void()> fn) {
    // A queued connection runs fn in the event loop of context_'s thread, never on the worker.
    QMetaObject::invokeMethod(context_.get(), std::move(fn), Qt::QueuedConnection);
}

void TTextToAudio2::ConvertToFile(const std::string& text, const std::string& path, int bits) {
    if (bits != 16) throw EngineError("Speech can only be written as 16-bit PCM WAV (asked for " +
                                      std::to_string(bits) + " bits).");
    if (Converting()) throw EngineError("A speech conversion is already running.");
    // A finished worker may still be joinable; it must be joined before worker_ is assigned, since
    // replacing a joinable std::thread ends the program.
    join();
    Engine& e = TheEngine();
    if (!e.ok) throw EngineError("The speech engine could not start: " + e.status);

    // Settings are copied, so setter calls during a conversion only affect the next one.
    auto job = std::make_shared<Job>();
    job->text = text;
    job->path = path;
    job->voiceName = VoiceName();
    job->outRate = rate_;
    job->channels = channels_;
    job->speed = speed_;
    job->volume = volume_;
    job->plain = plain_;
    job->length = std::max<std::size_t>(1, CodePoints(text));

    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // Mono 16-bit at the engine's rate in, mono 16-bit at the chosen rate out; write fans out the
    // channels.
    if (swr_alloc_set_opts2(&job->swr, &mono, AV_SAMPLE_FMT_S16, rate_, &mono, AV_SAMPLE_FMT_S16,
                            e.sampleRate, 0, nullptr) < 0 || swr_init(job->swr) < 0)
        throw EngineError("Speech cannot be resampled to " + std::to_string(rate_) + " Hz.");

    job->file = std::fopen(path.c_str(), "wb");
    if (!job->file) throw EngineError("\"" + path + "\" cannot be written: " + std::strerror(errno));
    job->writeHeader();   // sizes are filled in at the end
    // A failed header write removes the new file before throwing; the Job and its resampler are
    // freed with job.
    if (!job->error.empty()) {
        std::fclose(job->file);
        job->file = nullptr;
        RemoveWritten(path);
        throw EngineError(job->error);
    }

    Job* raw = job.get();
    // Progress is posted to the owner's thread and dropped there if the conversion was stopped or
    // replaced.
    job->progress = [this, raw](int pct) {
        post([this, raw, pct] {
            if (job_.get() == raw && !raw->abort && OnConvertBlock) OnConvertBlock(pct);
        });
    };
    job_ = job;
    finished_ = false;
    // The worker holds its own shared_ptr, so the Job outlives job_.reset() until run returns.
    worker_ = std::thread([this, job] { run(job); });
}

void TTextToAudio2::run(std::shared_ptr<Job> job) {
    Engine& e = TheEngine();
    {
        std::lock_guard lock(e.lock);
        // Held through the whole synthesis, so conversions from several objects run one after
        // another.
        espeak_ng_STATUS status = espeak_ng_SetVoiceByName(job->voiceName.c_str());
        if (status != ENS_OK) {
            job->fail("The voice \"" + job->voiceName + "\" cannot be used: " + StatusText(status));
        } else {
            // Each +10 doubles the rate: speed 5 gives espeakRATE_NORMAL × 1.414, -10 half of it,
            // then clamped to espeak-ng's limits.
            const int wpm = int(std::lround(espeakRATE_NORMAL * std::pow(2.0, job->speed / 10.0)));
            espeak_ng_SetParameter(espeakRATE, std::clamp(wpm, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);
            espeak_ng_SetParameter(espeakVOLUME, job->volume, 0);
            const unsigned flags = espeakCHARS_UTF8 | (job->plain ? 0u : unsigned(espeakSSML));
            // The size includes the terminating NUL; passing job as user data is how SynthCallback
            // finds this Job.
            status = espeak_ng_Synthesize(job->text.c_str(), job->text.size() + 1, 0, POS_CHARACTER, 0,
                                          flags, nullptr, job.get());
            if (status != ENS_OK && !job->abort) job->fail("Speech synthesis failed: " + StatusText(status));
        }
    }
    // An aborted file is neither flushed nor finished, since it is removed below.
    if (!job->abort) {
        job->write(nullptr, 0);
        job->writeHeader();
    }
    if (std::fclose(job->file) != 0) job->fail("Writing \"" + job->path + "\" failed: " + std::strerror(errno));
    job->file = nullptr;
    if (job->abort || !job->error.empty()) RemoveWritten(job->path);
    if (!job->abort) {
        // noteProgress stops at 99, so a successful conversion sends 100 here, before the end
        // event.
        if (job->error.empty() && job->lastPercent < 100) {
            job->lastPercent = 100;
            job->progress(100);
        }
        Job* raw = job.get();
        const std::string error = job->error;
        // Joins the worker on the owner's thread, so Converting is false inside OnEndConvert;
        // skipped once the Job is stopped or replaced.
        post([this, raw, error] {
            if (job_.get() != raw || raw->abort) return;
            join();
            if (OnEndConvert) OnEndConvert(error);
        });
    }
    finished_ = true;
}

void TTextToAudio2::join() {
    if (worker_.joinable()) worker_.join();
}

void TTextToAudio2::StopConvert() {
    // Abort makes the next callback return 1 and the worker skip its end event; join waits for the
    // worker to return.
    if (job_) job_->abort = true;
    join();
    // Clearing job_ makes events still queued for this Job fail their check and be dropped.
    job_.reset();
    finished_ = true;
}

}  // namespace sw
