/*
 * Records from a PulseAudio source and turns its fragments into fixed-size blocks for the creating
 * thread. Impl holds what the loop callbacks share: the source list, the context and stream, and a
 * mutex-guarded queue that streamRead fills through take. take posts a notification. notified runs
 * on the creating thread, reports the levels and calls pump, which drains the queue through the
 * SilenceGate into blocks; deliverReady then announces each block to OnEndArrayRecord for GetBlock
 * to fetch. Device and line calls read the list DeviceCount built, and StartMonitor opens the
 * loop, the context and the stream in that order before StartRecord can deliver.
 */
#include "TAudioRecord2.h"

#include <pulse/pulseaudio.h>

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "GlibPulseLoop.h"
#include "SilenceGate.h"

namespace sw {

namespace {

// A copy of one server source as the list callbacks saw it; index is what later server requests
// address it by.
struct Source {
    std::uint32_t index = 0;
    std::string name, description;
    std::vector<std::pair<std::string, std::string>> ports;   // name, description
    std::string activePort;
    pa_cvolume volume{};
};

// Peak magnitude per channel of interleaved 16-bit frames (at any byte
// offset in the server's block).
void Peaks(const std::uint8_t* p, std::size_t frames, int channels, int peak[2]) {
    // lo and hi start at 0, so peak is max(-lo, hi), with lo negated as int so that -32768 gives
    // 32768. For samples -300 and 200 the peak is 300. memcpy reads samples that may not be
    // aligned.
    std::int16_t lo[2] = {0, 0}, hi[2] = {0, 0};
    if (channels == 1) {
        for (std::size_t i = 0; i < frames; ++i) {
            std::int16_t v;
            std::memcpy(&v, p + 2 * i, 2);
            lo[0] = std::min(lo[0], v);
            hi[0] = std::max(hi[0], v);
        }
    } else {
        for (std::size_t i = 0; i < frames; ++i) {
            std::int16_t l, r;
            std::memcpy(&l, p + 4 * i, 2);
            std::memcpy(&r, p + 4 * i + 2, 2);
            lo[0] = std::min(lo[0], l);
            hi[0] = std::max(hi[0], l);
            lo[1] = std::min(lo[1], r);
            hi[1] = std::max(hi[1], r);
        }
    }
    // With one channel, lo[1] and hi[1] stay 0 and peak[1] comes out 0; take copies the left peak
    // over it.
    for (int c = 0; c < 2; ++c) peak[c] = std::max(-int(lo[c]), int(hi[c]));
}

// A queued fragment, or a run of silence standing for dropped frames.
struct Fragment {
    std::vector<std::int16_t> samples;
    // Nonzero only when samples is empty; the fragment then stands for that many frames of zeros.
    SampleCount silentFrames = 0;
};

}  // namespace

struct TAudioRecord2::Impl {
    // notifier is made on the constructing thread, so queued invocations aimed at it run on that
    // thread's event loop.
    explicit Impl(TAudioRecord2& o) : owner(o), notifier(new QObject) {}
    ~Impl() { delete notifier; }

    TAudioRecord2& owner;
    QObject* notifier;   // lives on the creating thread; events are queued to it

    // Where the server's callbacks run: on the creating thread's GLib main
    // context when its Qt event loop runs on one (`glib`), or on a thread of
    // the library's own (`loop`, locked around every call).
    std::unique_ptr<GlibPulseLoop> glib;
    pa_threaded_mainloop* loop = nullptr;
    // ensureLoop sets exactly one of these, and neither is cleared until destruction.
    bool running() const { return glib || loop; }
    pa_mainloop_api* api() { return glib ? glib->Api() : pa_threaded_mainloop_get_api(loop); }
    // Waits for the loop's next callbacks (loop locked). On the context it
    // runs rounds of the server's events alone, nothing else of the thread.
    void waitOnce() {
        if (glib) glib->Iterate(true);
        else pa_threaded_mainloop_wait(loop);
    }
    // Wakes a waitOnce on the threaded loop. On the GLib context the waiter runs the callbacks
    // itself, so nothing needs waking.
    void signal() {
        if (loop) pa_threaded_mainloop_signal(loop, 0);
    }
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;

    // Read on the window thread after the loop filled them under its lock.
    std::vector<Source> sources;
    std::string defaultSource;
    std::string streamDevice;
    // The device and format of the open stream, which let openStream keep it when nothing changed.
    int streamRate = 0, streamChannels = 0;

    // Capture thread -> window thread.
    std::mutex m;
    std::deque<Fragment> queue;
    SampleCount queuedFrames = 0;
    // rate times kQueueSeconds: 44100 Hz gives 882000 frames.
    SampleCount maxQueuedFrames = 0;
    // Frames turned into silence because the queue was full, counted since StartRecord.
    SampleCount overrun = 0;
    // True only between StartRecord and StopRecord; otherwise take computes the peaks and queues
    // nothing.
    bool deliver = false;
    // 2 bytes per sample times channels: 4 for stereo, 2 for mono.
    int frameBytes = 4;
    std::vector<std::int16_t> spare;   // storage for the next fragment, reused
    std::vector<std::uint8_t> carry;   // a partial frame between fragments
    std::vector<std::uint8_t> joined;  // carry and the next fragment
    std::atomic<int> left{0}, right{0};
    std::atomic<bool> levelsFresh{false};
    std::atomic<bool> gone{false};
    // Set while a notification is pending, so repeated posts cause one notified call until it
    // clears the flag.
    std::atomic<bool> posted{false};
    std::atomic<SampleCount> captured{0};

    SilenceGate gate;

    bool contextReady() const { return context && pa_context_get_state(context) == PA_CONTEXT_READY; }

    // Waits (loop locked) for an operation; false when the server went away.
    bool wait(pa_operation* op) {
        // A null operation means the request was not sent. When the context stops being ready the
        // operation is cancelled rather than waited on forever.
        if (!op) return false;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            if (!contextReady()) {
                pa_operation_cancel(op);
                break;
            }
            waitOnce();
        }
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        return done && contextReady();
    }

    void post() {
        // Callbacks dispatched by the context: the owner hears of it when
        // the round ends (AfterDispatch), outside the library's callbacks.
        if (glib && !glib->Iterating()) {
            // Outside Iterate the context's descriptors are dispatched by the thread's own GLib
            // loop, and AfterDispatch sees the flag when that round ends.
            posted = true;
            return;
        }
        // Inside Iterate or on the library's thread, a call is queued to notifier, but only when
        // none is pending already.
        if (posted.exchange(true)) return;
        QMetaObject::invokeMethod(notifier, [this] { owner.notified(); }, Qt::QueuedConnection);
    }

    // Capture thread: one fragment (data null for a hole).
    void take(const void* data, std::size_t bytes, int channels) {
        const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
        // A partial frame left from the previous fragment is put in front of this one. joined
        // takes the combined bytes by swap, and carry keeps joined's old storage for reuse.
        if (data && !carry.empty()) {
            carry.insert(carry.end(), p, p + bytes);
            joined.swap(carry);
            carry.clear();
            p = joined.data();
            bytes = joined.size();
        }
        // For stereo (4 bytes), 10 bytes give 2 frames and carry 2 bytes; a following 6 bytes join
        // them into 8 bytes, which is 2 frames and no carry.
        const std::size_t whole = bytes / std::size_t(frameBytes) * std::size_t(frameBytes);
        // A hole (null data) never carries, since its length stands for silence rather than bytes
        // to join.
        if (data && whole < bytes) carry.assign(p + whole, p + bytes);
        const SampleCount frames = SampleCount(whole / std::size_t(frameBytes));
        if (frames == 0) return;
        captured += frames;
        int peak[2] = {0, 0};
        if (data) Peaks(p, std::size_t(frames), channels, peak);
        if (channels == 1) peak[1] = peak[0];
        {
            // Only a take keeps the samples; the meter needs the peaks alone.
            std::lock_guard<std::mutex> lock(m);
            if (deliver) {
                // Frames past the bound are dropped but kept in count as silence, merged into a
                // trailing silent fragment so a long overrun stays one entry.
                if (queuedFrames + frames > maxQueuedFrames) {
                    overrun += frames;
                    if (!queue.empty() && queue.back().samples.empty())
                        queue.back().silentFrames += frames;
                    else
                        queue.push_back(Fragment{{}, frames});
                } else if (data) {
                    queuedFrames += frames;
                    // The fragment takes spare's storage when pump handed one back, so steady
                    // recording reuses one allocation.
                    queue.push_back(Fragment{std::move(spare), 0});
                    spare = {};
                    std::vector<std::int16_t>& samples = queue.back().samples;
                    samples.resize(std::size_t(frames) * std::size_t(channels));
                    std::memcpy(samples.data(), p, whole);
                } else {
                    queuedFrames += frames;
                    queue.push_back(Fragment{{}, frames});
                }
            }
        }
        // Levels not yet reported keep their peak.
        if (levelsFresh.exchange(true)) {
            left = std::max(left.load(), peak[0]);
            right = std::max(right.load(), peak[1]);
        } else {
            left = peak[0];
            right = peak[1];
        }
        post();
    }

    static void contextState(pa_context* c, void* u) {
        auto* d = static_cast<Impl*>(u);
        const pa_context_state_t s = pa_context_get_state(c);
        // Failure or termination sets gone; notified then calls lost on the creating thread.
        if (s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED) {
            d->gone = true;
            d->post();
        }
        // Every state change wakes the waiting loops in ensureContext and openStream.
        d->signal();
    }
    static void streamState(pa_stream* s, void* u) {
        auto* d = static_cast<Impl*>(u);
        const pa_stream_state_t st = pa_stream_get_state(s);
        if (st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED) {
            d->gone = true;
            d->post();
        }
        d->signal();
    }
    static void streamRead(pa_stream* s, std::size_t, void* u) {
        auto* d = static_cast<Impl*>(u);
        for (;;) {
            const void* data = nullptr;
            std::size_t n = 0;
            // libpulse returns null data with a nonzero length for a hole, which take turns into
            // silence; a length of 0 means the buffer is empty.
            if (pa_stream_peek(s, &data, &n) < 0 || n == 0) break;   // n == 0: nothing more
            d->take(data, n, d->frameBytes / 2);
            // The fragment is dropped after each peek, holes included, or the next peek would
            // return it again.
            pa_stream_drop(s);
        }
    }
    static void serverInfo(pa_context*, const pa_server_info* i, void* u) {
        auto* d = static_cast<Impl*>(u);
        // The default source name is only recorded here; DefaultDevice looks it up in the list
        // afterwards.
        if (i && i->default_source_name) d->defaultSource = i->default_source_name;
        d->signal();
    }
    static Source toSource(const pa_source_info* i) {
        Source s;
        s.index = i->index;
        s.name = i->name ? i->name : "";
        // An empty description falls back to the server name, and a port's empty description falls
        // back to its port name.
        s.description = i->description && *i->description ? i->description : s.name;
        for (std::uint32_t k = 0; k < i->n_ports; ++k)
            s.ports.emplace_back(i->ports[k]->name ? i->ports[k]->name : "",
                                 i->ports[k]->description && *i->ports[k]->description ? i->ports[k]->description
                                                                                       : i->ports[k]->name);
        if (i->active_port && i->active_port->name) s.activePort = i->active_port->name;
        s.volume = i->volume;
        return s;
    }
    static void sourceList(pa_context*, const pa_source_info* i, int eol, void* u) {
        auto* d = static_cast<Impl*>(u);
        // The list callback runs once per source and a last time with eol nonzero, and wakes the
        // waiter each time.
        if (eol == 0 && i) d->sources.push_back(toSource(i));
        d->signal();
    }
    static void sourceOne(pa_context*, const pa_source_info* i, int eol, void* u) {
        auto* d = static_cast<Impl*>(u);
        if (eol == 0 && i)
            for (Source& s : d->sources)
                if (s.index == i->index) s = toSource(i);
        d->signal();
    }
    static void success(pa_context*, int, void* u) {
        static_cast<Impl*>(u)->signal();
    }

    // Loop locked.
    void dropStream() {
        if (!stream) return;
        // Callbacks are removed before disconnecting, so closing the stream on purpose does not
        // set gone.
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
        streamDevice.clear();
        streamRate = streamChannels = 0;
        // Bytes carried from the old stream must not be joined to a new stream's first fragment.
        carry.clear();
    }
    void dropContext() {
        dropStream();
        if (!context) return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
};

TAudioRecord2::TAudioRecord2() : d_(std::make_unique<Impl>(*this)) {}

TAudioRecord2::~TAudioRecord2() {
    // Callbacks are cleared first so teardown reports nothing to the owner.
    OnEndArrayRecord = nullptr;
    OnLevels = nullptr;
    OnDeviceLost = nullptr;
    if (d_->glib) {
        d_->dropContext();
        d_->glib.reset();
    }
    if (d_->loop) {
        pa_threaded_mainloop_lock(d_->loop);
        d_->dropContext();
        pa_threaded_mainloop_unlock(d_->loop);
        // The threaded loop is stopped only after the unlock, since stopping it while holding its
        // lock is not allowed.
        pa_threaded_mainloop_stop(d_->loop);
        pa_threaded_mainloop_free(d_->loop);
    }
}

bool TAudioRecord2::ensureLoop() {
    if (d_->running()) return true;
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    // SW_PULSE_THREAD, when set to anything, forces the threaded loop even on a GLib dispatcher.
    if (dispatcher && dispatcher->inherits("QEventDispatcherGlib") && qEnvironmentVariableIsEmpty("SW_PULSE_THREAD")) {
        GMainContext* context = g_main_context_ref_thread_default();
        d_->glib = std::make_unique<GlibPulseLoop>(context);
        g_main_context_unref(context);
        // Fragments arriving close after a wake-up wait for the next one, so
        // recording wakes the thread about eight times a second; while the
        // thread is awake anyway (the console's meter timer), fragments are
        // taken in passing as they come.
        d_->glib->SetQuietTime(kTakeEveryMs, kGlanceMs);
        d_->glib->AfterDispatchData = this;
        d_->glib->AfterDispatch = [](void* self) {
            auto* r = static_cast<TAudioRecord2*>(self);
            // Runs notified at most once per round, and only when something was posted.
            if (r->d_->posted) r->notified();
        };
        return true;
    }
    d_->loop = pa_threaded_mainloop_new();
    if (!d_->loop || pa_threaded_mainloop_start(d_->loop) < 0) {
        if (d_->loop) pa_threaded_mainloop_free(d_->loop);
        d_->loop = nullptr;
        failed(1, "The sound server's main loop cannot start.");
        return false;
    }
    return true;
}

bool TAudioRecord2::ensureContext() {
    // Loop locked by the caller.
    if (d_->contextReady()) return true;
    d_->dropContext();
    d_->gone = false;
    d_->context = pa_context_new(d_->api(), "soundwright");
    if (!d_->context) {
        failed(1, "Cannot talk to the sound server.");
        return false;
    }
    pa_context_set_state_callback(d_->context, &Impl::contextState, d_.get());
    // PA_CONTEXT_NOAUTOSPAWN means no server is started when none is running; the connect then
    // fails.
    if (pa_context_connect(d_->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        failed(1, std::string("Cannot connect to the sound server: ") + pa_strerror(pa_context_errno(d_->context)));
        d_->dropContext();
        return false;
    }
    for (;;) {
        const pa_context_state_t s = pa_context_get_state(d_->context);
        if (s == PA_CONTEXT_READY) break;
        // A context that reaches failed or terminated is dropped, and its error text goes into
        // lastErrorText_.
        if (!PA_CONTEXT_IS_GOOD(s)) {
            failed(1, std::string("Cannot connect to the sound server: ") + pa_strerror(pa_context_errno(d_->context)));
            d_->dropContext();
            return false;
        }
        d_->waitOnce();
    }
    // A failure before this connection is not news.
    d_->gone = false;
    return true;
}

void TAudioRecord2::failed(int code, const std::string& text) {
    lastError_ = code;
    lastErrorText_ = text;
}

namespace {
// Locks the recorder's loop for a scope (nothing when there is none yet).
class LoopLock {
public:
    // On the GLib context loop is null, so the lock is empty: everything runs on the creating
    // thread.
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { if (loop_) pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { if (loop_) pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;
private:
    pa_threaded_mainloop* loop_;
};
}  // namespace

int TAudioRecord2::DeviceCount() {
    if (!ensureLoop()) return 0;
    LoopLock lock(d_->loop);
    // The list is rebuilt from scratch, so device numbers held before this call may point at other
    // sources.
    d_->sources.clear();
    d_->defaultSource.clear();
    if (!ensureContext()) return 0;
    // The results of the waits are ignored; a failure just leaves the list or the default name
    // shorter.
    d_->wait(pa_context_get_server_info(d_->context, &Impl::serverInfo, d_.get()));
    d_->wait(pa_context_get_source_info_list(d_->context, &Impl::sourceList, d_.get()));
    return int(d_->sources.size());
}

int TAudioRecord2::DefaultDevice() const {
    for (std::size_t i = 0; i < d_->sources.size(); ++i)
        if (d_->sources[i].name == d_->defaultSource) return int(i) + 1;
    // When the default source is missing from the list, the first device is offered; 0 only for an
    // empty list.
    return d_->sources.empty() ? 0 : 1;
}

void TAudioRecord2::SelectDevice(int index) {
    device_ = index >= 1 && index <= int(d_->sources.size()) ? index : 0;
    // A new device always starts at its first line.
    line_ = 1;
}

bool TAudioRecord2::DeviceCanRecord() const { return device_ > 0; }

std::string TAudioRecord2::DeviceName() const {
    return device_ > 0 ? d_->sources[std::size_t(device_ - 1)].description : std::string();
}

std::string TAudioRecord2::DeviceId() const {
    return device_ > 0 ? d_->sources[std::size_t(device_ - 1)].name : std::string();
}

int TAudioRecord2::LineCount() const {
    if (device_ <= 0) return 0;
    const Source& s = d_->sources[std::size_t(device_ - 1)];
    // A source without ports still counts as one line.
    return s.ports.empty() ? 1 : int(s.ports.size());
}

// With 3 ports, 5 becomes 3; with no device LineCount is 0, so any value becomes 1.
void TAudioRecord2::SelectLine(int index) { line_ = std::clamp(index, 1, std::max(1, LineCount())); }

std::string TAudioRecord2::LineName() const {
    if (device_ <= 0) return {};
    const Source& s = d_->sources[std::size_t(device_ - 1)];
    return s.ports.empty() ? s.description : s.ports[std::size_t(line_ - 1)].second;
}

bool TAudioRecord2::LineSelected() const {
    if (device_ <= 0) return false;
    const Source& s = d_->sources[std::size_t(device_ - 1)];
    // A portless source's single line counts as always selected.
    return s.ports.empty() || s.ports[std::size_t(line_ - 1)].first == s.activePort;
}

void TAudioRecord2::SetLineSelected(bool selected) {
    // Deselecting does nothing, since a source always has one active port.
    if (!selected || device_ <= 0) return;
    Source& s = d_->sources[std::size_t(device_ - 1)];
    if (s.ports.empty() || s.ports[std::size_t(line_ - 1)].first == s.activePort) return;
    LoopLock lock(d_->loop);
    if (!d_->contextReady()) return;
    const std::string port = s.ports[std::size_t(line_ - 1)].first;
    // The local active port changes only when the server confirmed the change.
    if (d_->wait(pa_context_set_source_port_by_index(d_->context, s.index, port.c_str(), &Impl::success, d_.get())))
        s.activePort = port;
}

bool TAudioRecord2::LineHasVolume() const { return device_ > 0; }

int TAudioRecord2::LineVolume() {
    if (device_ <= 0) return 0;
    {
        LoopLock lock(d_->loop);
        // The entry is refreshed from the server first; when that fails, the last known volume is
        // used.
        if (d_->contextReady())
            d_->wait(pa_context_get_source_info_by_index(d_->context, d_->sources[std::size_t(device_ - 1)].index,
                                                         &Impl::sourceOne, d_.get()));
    }
    const pa_cvolume& v = d_->sources[std::size_t(device_ - 1)].volume;
    if (v.channels == 0) return 0;
    // The loudest channel is mapped so that PA_VOLUME_NORM is 65535; half of norm gives 32767.5,
    // rounded to 32768. Volumes above norm are capped at 65535.
    const double scaled = double(pa_cvolume_max(&v)) * 65535.0 / double(PA_VOLUME_NORM);
    return int(std::min(65535.0, std::round(scaled)));
}

void TAudioRecord2::SetLineVolume(int volume) {
    if (device_ <= 0) return;
    Source& s = d_->sources[std::size_t(device_ - 1)];
    // 65535 maps to PA_VOLUME_NORM and 0 to muted; the 64-bit product keeps the multiplication
    // from overflowing.
    const pa_volume_t target = pa_volume_t(std::uint64_t(std::clamp(volume, 0, 65535)) * PA_VOLUME_NORM / 65535);
    pa_cvolume v = s.volume;
    // With no known volume, every one of channels_ channels gets the target.
    if (v.channels == 0) pa_cvolume_set(&v, std::uint8_t(channels_), target);
    else pa_cvolume_scale(&v, target);   // keeps the balance
    LoopLock lock(d_->loop);
    if (!d_->contextReady()) return;
    if (d_->wait(pa_context_set_source_volume_by_index(d_->context, s.index, &v, &Impl::success, d_.get())))
        s.volume = v;
}

void TAudioRecord2::SetFormat(int rate, int channels) {
    rate_ = std::clamp(rate, 1000, 192000);
    // Any count other than 1 gives stereo.
    channels_ = channels == 1 ? 1 : 2;
}

int TAudioRecord2::BlockSizeForMs(int ms) const {
    // 200 ms at 44100 Hz stereo is 8820 frames, so 17640 samples; 0 ms still gives one frame.
    const std::int64_t frames = std::max<std::int64_t>(1, std::int64_t(rate_) * ms / 1000);
    return int(frames * channels_);
}

void TAudioRecord2::BlockSize(int samples) {
    // Rounds down to whole frames, at least one: for stereo, 17641 becomes 17640 and 1 becomes 2.
    blockSize_ = std::max(channels_, samples / channels_ * channels_);
}

bool TAudioRecord2::openStream() {
    // Loop locked, context ready.
    const std::string device = DeviceId();
    // A ready stream on the same device and format is kept, so StartRecord after StartMonitor does
    // not reopen it.
    if (d_->stream && pa_stream_get_state(d_->stream) == PA_STREAM_READY && d_->streamDevice == device &&
        d_->streamRate == rate_ && d_->streamChannels == channels_)
        return true;
    d_->dropStream();
    pa_sample_spec sampleSpec{PA_SAMPLE_S16LE, std::uint32_t(rate_), std::uint8_t(channels_)};
    pa_channel_map map;
    pa_channel_map_init_auto(&map, std::uint32_t(channels_), PA_CHANNEL_MAP_DEFAULT);
    d_->stream = pa_stream_new(d_->context, "Recording", &sampleSpec, &map);
    if (!d_->stream) {
        failed(1, std::string("Cannot open a recording stream: ") + pa_strerror(pa_context_errno(d_->context)));
        return false;
    }
    // captured is reset and frameBytes set before the callbacks are installed, so take counts from
    // zero and splits frames for the new format.
    d_->captured = 0;
    {
        std::lock_guard<std::mutex> lock(d_->m);
        d_->frameBytes = 2 * channels_;
        d_->maxQueuedFrames = SampleCount(rate_) * kQueueSeconds;
    }
    pa_stream_set_state_callback(d_->stream, &Impl::streamState, d_.get());
    pa_stream_set_read_callback(d_->stream, &Impl::streamRead, d_.get());
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    // -1 lets the server choose these sizes. fragsize asks for 50 ms fragments: 8820 bytes at
    // 44100 Hz stereo.
    attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(pa_usec_to_bytes(pa_usec_t(kFragmentMs) * 1000, &sampleSpec));
    // PA_STREAM_DONT_MOVE makes the stream fail instead of moving to another source when its
    // device goes, which streamState reports as lost.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(d_->stream, device.c_str(), &attr, flags) < 0) {
        failed(1, std::string("Cannot record from \"") + DeviceName() + "\": " +
                      pa_strerror(pa_context_errno(d_->context)));
        d_->dropStream();
        return false;
    }
    for (;;) {
        const pa_stream_state_t s = pa_stream_get_state(d_->stream);
        if (s == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(s) || !d_->contextReady()) {
            failed(1, std::string("Cannot record from \"") + DeviceName() + "\": " +
                          pa_strerror(pa_context_errno(d_->context)));
            d_->dropStream();
            return false;
        }
        d_->waitOnce();
    }
    d_->streamDevice = device;
    d_->streamRate = rate_;
    d_->streamChannels = channels_;
    // A failure flagged while the stream was opening does not count against the stream that
    // succeeded.
    d_->gone = false;
    return true;
}

bool TAudioRecord2::StartMonitor() {
    // The error is cleared first, so LastError afterwards describes this attempt only.
    lastError_ = 0;
    lastErrorText_.clear();
    if (device_ <= 0) {
        failed(1, "No recording device is selected.");
        return false;
    }
    if (!ensureLoop()) return false;
    LoopLock lock(d_->loop);
    if (!ensureContext()) return false;
    return openStream();
}

void TAudioRecord2::StopMonitor() {
    // Recording is stopped first, so blocks queued from the stream are delivered before it closes.
    if (recording_) StopRecord();
    if (!d_->running()) return;
    LoopLock lock(d_->loop);
    d_->dropStream();
}

bool TAudioRecord2::MonitorRunning() const {
    if (!d_->running()) return false;
    LoopLock lock(d_->loop);
    return d_->stream && pa_stream_get_state(d_->stream) == PA_STREAM_READY;
}

void TAudioRecord2::StartRecord() {
    if (recording_) return;
    if (!StartMonitor()) {
        if (lastError_ == 0) failed(1, "Cannot start recording.");
        return;
    }
    // Without a BlockSize call, blocks are 200 ms long.
    if (blockSize_ <= 0) BlockSize(BlockSizeForMs(200));
    // The public detector settings are read only here, so changes take effect at the next
    // StartRecord.
    d_->gate.Configure(rate_, channels_, AttackTime, AttackLevel, ReleaseTime, ReleaseLevel);
    block_.clear();
    ready_.clear();
    {
        std::lock_guard<std::mutex> lock(d_->m);
        // Fragments queued before the take began, or left from an earlier one, are dropped so the
        // take starts at this moment.
        d_->queue.clear();
        d_->queuedFrames = 0;
        d_->overrun = 0;
        d_->deliver = true;
    }
    recording_ = true;
}

void TAudioRecord2::StopRecord() {
    if (!recording_) return;
    {
        std::lock_guard<std::mutex> lock(d_->m);
        // Capture stops queuing before the final pump, so the flush sees a closed queue.
        d_->deliver = false;
    }
    recording_ = false;
    if (delivering_) {
        // Stopped from a block handler (its file failed): nothing more is
        // handed out.
        std::lock_guard<std::mutex> lock(d_->m);
        d_->queue.clear();
        d_->queuedFrames = 0;
        block_.clear();
        ready_.clear();
        d_->gate.Reset();
        return;
    }
    // Delivers the queued fragments and the partial block, including the gate's last partial
    // window.
    pump(true);
}

SampleCount TAudioRecord2::CapturedFrames() const { return d_->captured; }

SampleCount TAudioRecord2::OverrunFrames() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->overrun;
}

void TAudioRecord2::pump(bool flush) {
    std::deque<Fragment> taken;
    {
        std::lock_guard<std::mutex> lock(d_->m);
        // The queue is swapped out so the capture side can keep queuing while the fragments are
        // processed without the lock.
        taken.swap(d_->queue);
        d_->queuedFrames = 0;
    }
    // Fills the current block and hands it over whole when full.
    auto fill = [this](const std::int16_t* s, std::size_t samples) {
        const std::size_t size = std::size_t(blockSize_);
        while (samples > 0) {
            // Each block gets the full size reserved once, because moving it into ready_ leaves
            // block_ without storage.
            if (block_.capacity() < size) block_.reserve(size);
            const std::size_t n = std::min(samples, size - block_.size());
            block_.insert(block_.end(), s, s + n);
            s += n;
            samples -= n;
            if (block_.size() == size) {
                ready_.push_back(std::move(block_));
                block_ = {};
            }
        }
    };
    auto add = [this, &fill](const std::int16_t* s, SampleCount frames) {
        // gated_ receives only what the gate keeps, which may be nothing for a fragment in
        // silence.
        if (SkipSilence) {
            gated_.clear();
            d_->gate.Process(s, frames, gated_);
            fill(gated_.data(), gated_.size());
        } else {
            fill(s, std::size_t(frames * channels_));
        }
    };
    for (Fragment& f : taken) {
        if (!f.samples.empty()) {
            add(f.samples.data(), SampleCount(f.samples.size()) / channels_);
        } else {
            const std::vector<std::int16_t> zeros(std::size_t(std::min<SampleCount>(f.silentFrames, rate_)) *
                                                  std::size_t(channels_));
            // Silence is fed in chunks of at most one second, so zeros stays small. At 44100 Hz,
            // 100000 frames go as 44100, 44100 and 11800.
            for (SampleCount left = f.silentFrames; left > 0; left -= rate_)
                add(zeros.data(), std::min<SampleCount>(left, rate_));
        }
    }
    {
        // The storage goes back to the capture side for the next fragments.
        std::vector<std::int16_t> storage;
        // The first fragment's vector goes back as spare only when the capture side has none. The
        // emptied deque is also returned while the queue is still empty, so its nodes are reused.
        if (!taken.empty()) storage = std::move(taken.front().samples);
        taken.clear();
        std::lock_guard<std::mutex> lock(d_->m);
        if (d_->spare.capacity() == 0) {
            storage.clear();
            d_->spare = std::move(storage);
        }
        if (d_->queue.empty()) d_->queue.swap(taken);
    }
    if (flush) {
        if (SkipSilence) {
            gated_.clear();
            d_->gate.Flush(gated_);
            fill(gated_.data(), gated_.size());
        }
        // The partial block is announced as a shorter last block.
        if (!block_.empty()) ready_.push_back(std::move(block_));
        block_.clear();
    }
    deliverReady();
}

void TAudioRecord2::deliverReady() {
    // A handler that ends up in pump again does not start a nested delivery; the outer loop
    // delivers what was added.
    if (delivering_) return;
    delivering_ = true;
    while (!ready_.empty()) {
        const std::size_t before = ready_.size();
        if (OnEndArrayRecord) OnEndArrayRecord();
        // A handler that does not fetch the block has it dropped, so the loop always ends.
        if (ready_.size() == before) ready_.pop_front();   // not fetched: dropped
    }
    delivering_ = false;
}

std::vector<std::int16_t> TAudioRecord2::GetBlock16() {
    if (ready_.empty()) return {};
    std::vector<std::int16_t> b = std::move(ready_.front());
    ready_.pop_front();
    // delivered_ counts frames: 17640 stereo samples add 8820.
    delivered_ += SampleCount(b.size()) / channels_;
    return b;
}

std::vector<float> TAudioRecord2::GetBlock() {
    const std::vector<std::int16_t> b = GetBlock16();
    std::vector<float> out(b.size());
    // 16384 gives 0.5 and -32768 gives -1.
    for (std::size_t i = 0; i < b.size(); ++i) out[i] = float(b[i]) / 32768.0f;
    return out;
}

void TAudioRecord2::lost() {
    const bool was = recording_;
    // The meter is zeroed after the stream is dropped, and OnDeviceLost is called only when a take
    // was running.
    if (recording_) StopRecord();   // delivers what was captured
    if (d_->running()) {
        LoopLock lock(d_->loop);
        d_->dropStream();
    }
    if (OnLevels) OnLevels(0, 0);
    if (was && OnDeviceLost) OnDeviceLost();
}

void TAudioRecord2::notified() {
    // posted is cleared first, so a post during the handlers queues another call rather than being
    // lost.
    d_->posted = false;
    if (d_->levelsFresh.exchange(false) && OnLevels) OnLevels(d_->left, d_->right);
    if (recording_ && !delivering_) pump(false);
    // Lost is handled last, so fragments that arrived before the failure are pumped first.
    if (d_->gone.exchange(false)) lost();
}

}  // namespace sw
