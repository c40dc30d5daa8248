#pragma once
// A sound-server main loop that runs inside a GLib main context: the
// context's thread dispatches the server's callbacks with no thread of its
// own and no extra wake-ups (its descriptors join the context's poll).
// Blocking requests can run rounds of this loop alone (Iterate), without
// dispatching anything else of the context.
#include <glib.h>
#include <poll.h>
#include <pulse/mainloop-api.h>

#include <cstdint>
#include <vector>

namespace sw {

class GlibPulseLoop {
public:
    explicit GlibPulseLoop(GMainContext* context);
    ~GlibPulseLoop();
    GlibPulseLoop(const GlibPulseLoop&) = delete;
    GlibPulseLoop& operator=(const GlibPulseLoop&) = delete;

    pa_mainloop_api* Api() { return &api_; }
    // One round of this loop's events alone: polls its descriptors (waiting
    // for one, or a timer, when `block`) and dispatches what is ready.
    void Iterate(bool block);
    // Whether an Iterate round is running (callbacks then come from it).
    bool Iterating() const { return iterating_ > 0; }
    // After the context dispatched ready descriptors, they wake the thread
    // again only `ms` later (0: at once): data arriving meanwhile waits in
    // the server and is taken in one wake-up. When the thread is awake for
    // other work meanwhile, the descriptors are looked at in passing, at most
    // every `glanceMs` (0: never). Iterate is never held back.
    void SetQuietTime(int ms, int glanceMs = 0) {
        quietMs_ = ms;
        glanceMs_ = glanceMs;
    }
    // Runs after each round the context dispatched (not after Iterate).
    void (*AfterDispatch)(void* data) = nullptr;
    void* AfterDispatchData = nullptr;

    struct IoEvent;
    struct TimeEvent;
    struct DeferEvent;

private:
    struct Source;
    static gboolean prepare(GSource* s, gint* timeout);
    static gboolean check(GSource* s);
    static gboolean dispatch(GSource* s, GSourceFunc, gpointer);
    std::int64_t timeoutMs() const;   // -1: none
    bool ready() const;
    void dispatchReady();
    void collect();
    void setQuiet(bool quiet);
    // Polls the descriptors at once (timeout 0) or up to `timeout` ms.
    void pollNow(int timeout);

    pa_mainloop_api api_{};
    GSource* source_ = nullptr;
    std::vector<IoEvent*> io_;
    std::vector<TimeEvent*> time_;
    std::vector<DeferEvent*> defer_;
    int enabledDefers_ = 0;
    bool dead_ = false;   // some event waits to be freed
    int depth_ = 0;
    int iterating_ = 0;
    int quietMs_ = 0;
    int glanceMs_ = 0;
    std::int64_t lastLook_ = 0;     // monotonic microseconds
    bool quiet_ = false;
    std::int64_t quietUntil_ = 0;   // monotonic microseconds
    std::vector<pollfd> fds_;   // pollNow's, kept for the next time
    std::vector<IoEvent*> polled_;
};

}  // namespace sw
