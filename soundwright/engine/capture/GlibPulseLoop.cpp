/*
 * Adapts the sound server's main-loop interface to one GLib source, so the server's callbacks run
 * on the thread of a GMainContext. The api_ callbacks set up in the constructor create and change
 * event records kept in three lists, and each descriptor's GPollFD is added to the source's poll.
 * In each context round, prepare derives a timeout from enabled deferred events and the nearest
 * timer, check decides readiness and manages the quiet period, and dispatch runs dispatchReady,
 * which calls deferred events, then due timers, then ready descriptors. Freeing an event only
 * marks it dead; collect deletes dead records once no dispatchReady is running. Iterate does the
 * same work outside the context, polling the descriptors itself through pollNow.
 */
#include "GlibPulseLoop.h"

#include <poll.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace sw {

// The GPollFD is registered by address, so the record is heap-allocated and stays in place until
// collect or the destructor deletes it. wanted keeps the requested flags while pfd.events is
// zeroed during a quiet period.
struct GlibPulseLoop::IoEvent {
    GlibPulseLoop* loop;
    GPollFD pfd;            // what the context polls: `wanted`, or nothing while quiet
    gushort wanted;
    pa_io_event_cb_t cb;
    void* userdata;
    pa_io_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};
struct GlibPulseLoop::TimeEvent {
    GlibPulseLoop* loop;
    bool enabled;
    // -1 comes from DueOf when no time is given, and enabled is then false.
    std::int64_t due;   // monotonic microseconds
    pa_time_event_cb_t cb;
    void* userdata;
    pa_time_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};
struct GlibPulseLoop::DeferEvent {
    GlibPulseLoop* loop;
    bool enabled = true;
    pa_defer_event_cb_t cb;
    void* userdata;
    pa_defer_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};
struct GlibPulseLoop::Source {
    GSource base;
    GlibPulseLoop* loop;
};

namespace {

// For example, 2 s and 500000 ns give 2000500 microseconds.
std::int64_t MonotonicUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The library marks times on its monotonic clock with this bit in tv_usec;
// other times are wall-clock times.
constexpr long kMonotonicFlag = 1L << 30;

// A null time gives -1, which callers treat as a disabled timer. A wall-clock time is turned into
// its offset from gettimeofday, added to the monotonic now; a time 3 s ahead gives MonotonicUs() +
// 3000000.
std::int64_t DueOf(const timeval* tv) {
    if (!tv) return -1;
    if (tv->tv_usec & kMonotonicFlag)
        return std::int64_t(tv->tv_sec) * 1000000 + (tv->tv_usec & ~kMonotonicFlag);
    timeval now{};
    gettimeofday(&now, nullptr);
    const std::int64_t delta = (std::int64_t(tv->tv_sec) - now.tv_sec) * 1000000 + (tv->tv_usec - now.tv_usec);
    return MonotonicUs() + delta;
}

// Only these four flags are carried across; any other bit is dropped.
gushort ToGlib(pa_io_event_flags_t f) {
    return gushort((f & PA_IO_EVENT_INPUT ? G_IO_IN : 0) | (f & PA_IO_EVENT_OUTPUT ? G_IO_OUT : 0) |
                   (f & PA_IO_EVENT_HANGUP ? G_IO_HUP : 0) | (f & PA_IO_EVENT_ERROR ? G_IO_ERR : 0));
}

pa_io_event_flags_t FromGlib(gushort r) {
    return pa_io_event_flags_t((r & G_IO_IN ? PA_IO_EVENT_INPUT : 0) | (r & G_IO_OUT ? PA_IO_EVENT_OUTPUT : 0) |
                               (r & G_IO_HUP ? PA_IO_EVENT_HANGUP : 0) | (r & G_IO_ERR ? PA_IO_EVENT_ERROR : 0));
}

// api_.userdata is set to the loop in the constructor, so every api_ callback finds its loop this
// way.
GlibPulseLoop* Self(pa_mainloop_api* a) { return static_cast<GlibPulseLoop*>(a->userdata); }

}  // namespace

GlibPulseLoop::GlibPulseLoop(GMainContext* context) {
    static GSourceFuncs funcs = {&GlibPulseLoop::prepare, &GlibPulseLoop::check, &GlibPulseLoop::dispatch, nullptr,
                                 nullptr, nullptr};
    // The GSource is allocated with the size of Source, so the loop pointer sits right after the
    // GSource header, and a GSource* can be cast to Source*.
    source_ = g_source_new(&funcs, sizeof(Source));
    reinterpret_cast<Source*>(source_)->loop = this;
    g_source_set_can_recurse(source_, TRUE);   // no poll changes (and wake-ups) around each dispatch
    g_source_attach(source_, context);

    api_.userdata = this;
    api_.io_new = [](pa_mainloop_api* a, int fd, pa_io_event_flags_t events, pa_io_event_cb_t cb,
                     void* userdata) -> pa_io_event* {
        GlibPulseLoop* self = Self(a);
        const gushort wanted = ToGlib(events);
        // When the event is created during a quiet period, it starts with no polled events, just
        // like the others, and setQuiet(false) restores wanted later.
        auto* e = new IoEvent{self, {fd, self->quiet_ ? gushort(0) : wanted, 0}, wanted, cb, userdata};
        g_source_add_poll(self->source_, &e->pfd);
        self->io_.push_back(e);
        return reinterpret_cast<pa_io_event*>(e);
    };
    api_.io_enable = [](pa_io_event* pe, pa_io_event_flags_t events) {
        auto* e = reinterpret_cast<IoEvent*>(pe);
        e->wanted = ToGlib(events);
        if (!e->loop->quiet_) e->pfd.events = e->wanted;
    };
    api_.io_free = [](pa_io_event* pe) {
        auto* e = reinterpret_cast<IoEvent*>(pe);
        if (e->dead) return;
        // The record leaves the poll at once but is only marked dead. dead_ tells collect that
        // there is something to delete.
        e->dead = e->loop->dead_ = true;
        g_source_remove_poll(e->loop->source_, &e->pfd);
        if (e->destroy) e->destroy(&e->loop->api_, pe, e->userdata);
    };
    api_.io_set_destroy = [](pa_io_event* pe, pa_io_event_destroy_cb_t cb) {
        reinterpret_cast<IoEvent*>(pe)->destroy = cb;
    };
    api_.time_new = [](pa_mainloop_api* a, const timeval* tv, pa_time_event_cb_t cb,
                       void* userdata) -> pa_time_event* {
        GlibPulseLoop* self = Self(a);
        const std::int64_t due = DueOf(tv);
        // A null time makes a timer that stays disabled until time_restart gives it a time.
        auto* e = new TimeEvent{self, due >= 0, due, cb, userdata};
        self->time_.push_back(e);
        return reinterpret_cast<pa_time_event*>(e);
    };
    api_.time_restart = [](pa_time_event* pe, const timeval* tv) {
        auto* e = reinterpret_cast<TimeEvent*>(pe);
        e->due = DueOf(tv);
        e->enabled = e->due >= 0;
    };
    api_.time_free = [](pa_time_event* pe) {
        auto* e = reinterpret_cast<TimeEvent*>(pe);
        if (e->dead) return;
        e->dead = e->loop->dead_ = true;
        e->enabled = false;
        if (e->destroy) e->destroy(&e->loop->api_, pe, e->userdata);
    };
    api_.time_set_destroy = [](pa_time_event* pe, pa_time_event_destroy_cb_t cb) {
        reinterpret_cast<TimeEvent*>(pe)->destroy = cb;
    };
    api_.defer_new = [](pa_mainloop_api* a, pa_defer_event_cb_t cb, void* userdata) -> pa_defer_event* {
        GlibPulseLoop* self = Self(a);
        auto* e = new DeferEvent{self, true, cb, userdata};
        self->defer_.push_back(e);
        // enabledDefers_ counts the enabled, live deferred events; any nonzero count makes prepare
        // and ready report work at once.
        ++self->enabledDefers_;
        return reinterpret_cast<pa_defer_event*>(e);
    };
    api_.defer_enable = [](pa_defer_event* pe, int b) {
        auto* e = reinterpret_cast<DeferEvent*>(pe);
        // A repeated call with the same state returns early, which keeps the count from drifting.
        if (e->dead || e->enabled == (b != 0)) return;
        e->enabled = b != 0;
        e->loop->enabledDefers_ += e->enabled ? 1 : -1;
    };
    api_.defer_free = [](pa_defer_event* pe) {
        auto* e = reinterpret_cast<DeferEvent*>(pe);
        if (e->dead) return;
        // The count is lowered before the event is marked dead, because defer_enable ignores dead
        // events afterwards.
        if (e->enabled) --e->loop->enabledDefers_;
        e->enabled = false;
        e->dead = e->loop->dead_ = true;
        if (e->destroy) e->destroy(&e->loop->api_, pe, e->userdata);
    };
    api_.defer_set_destroy = [](pa_defer_event* pe, pa_defer_event_destroy_cb_t cb) {
        reinterpret_cast<DeferEvent*>(pe)->destroy = cb;
    };
    // Quitting is a no-op: the GLib context drives this loop.
    api_.quit = [](pa_mainloop_api*, int) {};
}

GlibPulseLoop::~GlibPulseLoop() {
    // The library has freed its events by now (contexts are gone); what is
    // left is freed here without callbacks.
    g_source_destroy(source_);
    g_source_unref(source_);
    for (IoEvent* e : io_) delete e;
    for (TimeEvent* e : time_) delete e;
    for (DeferEvent* e : defer_) delete e;
}

// The clock is read only when a timer runs.
std::int64_t GlibPulseLoop::timeoutMs() const {
    // Pending deferred work means no waiting.
    if (enabledDefers_ > 0) return 0;
    std::int64_t first = -1;
    for (const TimeEvent* e : time_)
        if (e->enabled && (first < 0 || e->due < first)) first = e->due;
    if (first < 0) return -1;
    const std::int64_t now = MonotonicUs();
    // Rounds up to whole milliseconds: a timer due in 1500 microseconds gives 2 ms, so the poll
    // never wakes before the timer is due and then spins.
    return first <= now ? 0 : (first - now + 999) / 1000;
}

bool GlibPulseLoop::ready() const {
    if (enabledDefers_ > 0) return true;
    for (const IoEvent* e : io_)
        if (!e->dead && (e->pfd.revents & (e->wanted | G_IO_HUP | G_IO_ERR))) return true;
    return timeoutMs() == 0;
}

gboolean GlibPulseLoop::prepare(GSource* s, gint* timeout) {
    GlibPulseLoop* self = reinterpret_cast<Source*>(s)->loop;
    std::int64_t t = self->timeoutMs();
    // Returning TRUE tells the context the source is ready without waiting for its poll.
    if (t == 0) {
        *timeout = 0;
        return TRUE;
    }
    if (self->quiet_) {
        // Wake when the quiet time is over (check looks then).
        const std::int64_t left = std::max<std::int64_t>(0, (self->quietUntil_ - MonotonicUs() + 999) / 1000);
        t = t < 0 ? left : std::min(t, left);
    }
    *timeout = int(std::min<std::int64_t>(t, G_MAXINT));
    return FALSE;
}

gboolean GlibPulseLoop::check(GSource* s) {
    GlibPulseLoop* self = reinterpret_cast<Source*>(s)->loop;
    if (self->quiet_) {
        const std::int64_t now = MonotonicUs();
        if (now >= self->quietUntil_) {
            // The quiet time is over: one look at the descriptors now, in
            // this same round, instead of a round more.
            self->setQuiet(false);
            // The context's poll skipped these descriptors while they were quiet, so a direct poll
            // fills their revents before ready() reads them.
            self->pollNow(0);
        } else if (self->glanceMs_ > 0 && now - self->lastLook_ >= std::int64_t(self->glanceMs_) * 1000) {
            // Awake anyway: a look costs no wake-up.
            self->pollNow(0);
        }
    }
    return self->ready();
}

gboolean GlibPulseLoop::dispatch(GSource* s, GSourceFunc, gpointer) {
    GlibPulseLoop* self = reinterpret_cast<Source*>(s)->loop;
    bool io = false;
    // Checked before dispatchReady, because it clears revents.
    for (const IoEvent* e : self->io_) io = io || (e->pfd.revents & (e->wanted | G_IO_HUP | G_IO_ERR));
    self->dispatchReady();
    // A quiet period starts only after a round that handled descriptor events, not after rounds
    // that only ran timers or deferred work.
    if (io && self->quietMs_ > 0) {
        self->quietUntil_ = MonotonicUs() + std::int64_t(self->quietMs_) * 1000;
        self->setQuiet(true);
    }
    // Last: what it runs may end the loop's owner, and the loop with it.
    if (self->AfterDispatch) self->AfterDispatch(self->AfterDispatchData);
    return G_SOURCE_CONTINUE;
}

void GlibPulseLoop::setQuiet(bool quiet) {
    quiet_ = quiet;
    // Descriptors without events are left out of the context's poll; the
    // poll records themselves stay (changing them would wake the context).
    for (IoEvent* e : io_)
        if (!e->dead) e->pfd.events = quiet ? gushort(0) : e->wanted;
}

void GlibPulseLoop::dispatchReady() {
    // depth_ counts nested dispatchReady calls, for instance an Iterate run from a callback. Only
    // the outermost call runs collect, so no loop below it walks a list that has changed.
    ++depth_;
    // Deferred work first, then timers that are due, then descriptors, as
    // the library's own loop does. Events made meanwhile wait for the next
    // round (indices, since callbacks add events).
    if (enabledDefers_ > 0)
        for (std::size_t i = 0, n = defer_.size(); i < n; ++i) {
            DeferEvent* e = defer_[i];
            if (!e->dead && e->enabled) e->cb(&api_, reinterpret_cast<pa_defer_event*>(e), e->userdata);
        }
    const std::int64_t now = MonotonicUs();
    for (std::size_t i = 0, n = time_.size(); i < n; ++i) {
        TimeEvent* e = time_[i];
        if (e->dead || !e->enabled || e->due > now) continue;
        // The timer is disabled before its callback, so it fires once unless the callback restarts
        // it.
        e->enabled = false;
        const std::int64_t us = e->due;
        // The due time goes back with the monotonic flag, in the same form that DueOf decodes.
        timeval tv{time_t(us / 1000000), suseconds_t(us % 1000000) | kMonotonicFlag};
        e->cb(&api_, reinterpret_cast<pa_time_event*>(e), &tv, e->userdata);
    }
    for (std::size_t i = 0, n = io_.size(); i < n; ++i) {
        IoEvent* e = io_[i];
        const gushort r = e->pfd.revents & (e->wanted | G_IO_HUP | G_IO_ERR);
        // revents is cleared for every record, including dead ones, so stale results never count
        // in the next ready().
        e->pfd.revents = 0;
        if (e->dead || !r) continue;
        e->cb(&api_, reinterpret_cast<pa_io_event*>(e), e->pfd.fd, FromGlib(r), e->userdata);
    }
    if (--depth_ == 0) collect();
}

void GlibPulseLoop::collect() {
    if (!dead_) return;
    dead_ = false;
    // Deletes dead records and removes them from the list in one pass.
    auto sweep = [](auto& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](auto* e) {
                                      if (!e->dead) return false;
                                      delete e;
                                      return true;
                                  }),
                   list.end());
    };
    sweep(io_);
    sweep(time_);
    sweep(defer_);
}

// Builds a fresh pollfd array from wanted, not pfd.events, so it also looks at descriptors during
// a quiet period. Results go into each record's pfd.revents, where ready and dispatchReady read
// them. On error every revents is set to 0.
void GlibPulseLoop::pollNow(int timeout) {
    fds_.clear();
    polled_.clear();
    for (IoEvent* e : io_)
        if (!e->dead && e->wanted) {
            fds_.push_back({e->pfd.fd, short(e->wanted), 0});
            polled_.push_back(e);
        }
    int r;
    do r = ::poll(fds_.data(), nfds_t(fds_.size()), timeout);
    while (r < 0 && errno == EINTR);
    lastLook_ = MonotonicUs();
    for (std::size_t i = 0; i < fds_.size(); ++i) polled_[i]->pfd.revents = gushort(r > 0 ? fds_[i].revents : 0);
}

void GlibPulseLoop::Iterate(bool block) {
    const std::int64_t t = timeoutMs();
    // A timeout of -1 (no timer) stays -1 after the min, so a blocking round waits on the
    // descriptors with no time limit.
    pollNow(!block ? 0 : int(std::min<std::int64_t>(t, G_MAXINT)));
    ++iterating_;
    dispatchReady();
    --iterating_;
}

}  // namespace sw
