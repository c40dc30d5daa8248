// The sound server's main loop on a GLib context: descriptors, timers and
// deferred work dispatched by the context, the quiet time that takes data
// arriving close together in one wake-up, and rounds of the loop alone.
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "capture/GlibPulseLoop.h"

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        EXPECT_EQ(::pipe2(fd, O_NONBLOCK), 0);
    }
    ~Pipe() {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    void Put(const char* s) const { ASSERT_EQ(::write(fd[1], s, strlen(s)), ssize_t(strlen(s))); }
};

// What a descriptor's callback saw: one entry per call, the bytes it read.
struct Reads {
    std::vector<std::string> calls;
    static void Cb(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* u) {
        std::string got;
        char b[64];
        for (ssize_t n; (n = ::read(fd, b, sizeof b)) > 0;) got.append(b, std::size_t(n));
        static_cast<Reads*>(u)->calls.push_back(got);
    }
};

class GlibPulseLoopTest : public ::testing::Test {
protected:
    GlibPulseLoopTest() : context_(g_main_context_new()), loop_(std::make_unique<sw::GlibPulseLoop>(context_)) {}
    ~GlibPulseLoopTest() override {
        loop_.reset();
        g_main_context_unref(context_);
    }
    // Runs the context without waiting for `ms`.
    void Spin(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            g_main_context_iteration(context_, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Runs the context until `done` or 5 s passed.
    template <typename F>
    bool RunUntil(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(context_, TRUE);
        return done();
    }
    pa_mainloop_api* Api() { return loop_->Api(); }

    GMainContext* context_;
    std::unique_ptr<sw::GlibPulseLoop> loop_;
};

TEST_F(GlibPulseLoopTest, DataArrivingWithinTheQuietTimeIsTakenInOneWakeUp) {
    Pipe p;
    Reads reads;
    int after = 0;
    loop_->AfterDispatchData = &after;
    loop_->AfterDispatch = [](void* n) { ++*static_cast<int*>(n); };
    loop_->SetQuietTime(600);
    pa_io_event* e = Api()->io_new(Api(), p.fd[0], PA_IO_EVENT_INPUT, &Reads::Cb, &reads);
    p.Put("a");
    ASSERT_TRUE(RunUntil([&] { return reads.calls.size() == 1; }));
    EXPECT_EQ(reads.calls[0], "a");
    EXPECT_EQ(after, 1);
    p.Put("b");
    Spin(100);   // well inside the quiet time
    EXPECT_EQ(reads.calls.size(), 1u);
    p.Put("c");
    ASSERT_TRUE(RunUntil([&] { return reads.calls.size() == 2; }));
    EXPECT_EQ(reads.calls[1], "bc");
    EXPECT_EQ(after, 2);

    // A round of the loop alone is never held back; the context's hook does
    // not run for it.
    p.Put("d");
    loop_->Iterate(true);
    ASSERT_EQ(reads.calls.size(), 3u);
    EXPECT_EQ(reads.calls[2], "d");
    EXPECT_EQ(after, 2);
    Api()->io_free(e);
}

// Within the quiet time, a round the thread runs for other work looks at
// the descriptors in passing (at most every glance time).
TEST_F(GlibPulseLoopTest, AwakeAnywayTheQuietLoopGlances) {
    Pipe p;
    Reads reads;
    loop_->SetQuietTime(2000, 20);
    Api()->io_new(Api(), p.fd[0], PA_IO_EVENT_INPUT, &Reads::Cb, &reads);
    p.Put("a");
    ASSERT_TRUE(RunUntil([&] { return reads.calls.size() == 1; }));
    p.Put("b");
    // Other work wakes the thread every 5 ms, as the console's meter does.
    GSource* other = g_timeout_source_new(5);
    g_source_set_callback(other, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr, nullptr);
    g_source_attach(other, context_);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunUntil([&] { return reads.calls.size() == 2; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));   // not the quiet time's end
    EXPECT_EQ(reads.calls[1], "b");
    g_source_destroy(other);
    g_source_unref(other);
}

TEST_F(GlibPulseLoopTest, WithoutQuietTimeEveryArrivalIsDispatched) {
    Pipe p;
    Reads reads;
    pa_io_event* e = Api()->io_new(Api(), p.fd[0], PA_IO_EVENT_INPUT, &Reads::Cb, &reads);
    for (const char* s : {"1", "2", "3"}) {
        p.Put(s);
        ASSERT_TRUE(RunUntil([&] { return !reads.calls.empty() && reads.calls.back() == s; }));
    }
    EXPECT_EQ(reads.calls.size(), 3u);
    // Disabled: nothing more is dispatched.
    Api()->io_enable(e, PA_IO_EVENT_NULL);
    p.Put("4");
    Spin(50);
    EXPECT_EQ(reads.calls.size(), 3u);
    Api()->io_enable(e, PA_IO_EVENT_INPUT);
    ASSERT_TRUE(RunUntil([&] { return reads.calls.size() == 4; }));
    Api()->io_free(e);
}

// Timers on the library's monotonic clock (marked in tv_usec) and on the
// wall clock; restarting, freeing; deferred work and freeing events from
// their own callbacks (the sanitizer build watches those).
TEST_F(GlibPulseLoopTest, TimersDeferredWorkAndFreeingFromCallbacks) {
    struct Fired {
        int count = 0;
        static void Cb(pa_mainloop_api*, pa_time_event*, const timeval*, void* u) { ++static_cast<Fired*>(u)->count; }
    };
    auto in = [](int ms, bool monotonic) {
        timeval tv{};
        if (monotonic) {
            timespec t{};
            clock_gettime(CLOCK_MONOTONIC, &t);
            const long long us = (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000 + ms * 1000LL;
            tv.tv_sec = time_t(us / 1000000);
            tv.tv_usec = suseconds_t(us % 1000000) | (1L << 30);
        } else {
            gettimeofday(&tv, nullptr);
            const long long us = (long long)tv.tv_sec * 1000000 + tv.tv_usec + ms * 1000LL;
            tv.tv_sec = time_t(us / 1000000);
            tv.tv_usec = suseconds_t(us % 1000000);
        }
        return tv;
    };
    Fired mono, wall, freed, restarted;
    timeval t1 = in(40, true), t2 = in(40, false), t3 = in(20, true), t4 = in(5000, true);
    Api()->time_new(Api(), &t1, &Fired::Cb, &mono);
    Api()->time_new(Api(), &t2, &Fired::Cb, &wall);
    pa_time_event* gone = Api()->time_new(Api(), &t3, &Fired::Cb, &freed);
    pa_time_event* later = Api()->time_new(Api(), &t4, &Fired::Cb, &restarted);
    Api()->time_free(gone);
    const timeval soon = in(30, true);
    Api()->time_restart(later, &soon);
    g_main_context_iteration(context_, FALSE);
    EXPECT_EQ(mono.count + wall.count + restarted.count, 0);   // not before their time
    ASSERT_TRUE(RunUntil([&] { return mono.count && wall.count && restarted.count; }));
    Spin(60);
    EXPECT_EQ(mono.count, 1);
    EXPECT_EQ(wall.count, 1);
    EXPECT_EQ(restarted.count, 1);
    EXPECT_EQ(freed.count, 0);

    struct Defer {
        int runs = 0, destroyed = 0;
        bool freeSelf = false;
        static void Cb(pa_mainloop_api* a, pa_defer_event* e, void* u) {
            auto* d = static_cast<Defer*>(u);
            ++d->runs;
            if (d->freeSelf) a->defer_free(e);
        }
        static void Destroy(pa_mainloop_api*, pa_defer_event*, void* u) { ++static_cast<Defer*>(u)->destroyed; }
    } every, once;
    pa_defer_event* d1 = Api()->defer_new(Api(), &Defer::Cb, &every);
    once.freeSelf = true;
    pa_defer_event* d2 = Api()->defer_new(Api(), &Defer::Cb, &once);
    Api()->defer_set_destroy(d2, &Defer::Destroy);
    for (int i = 0; i < 3; ++i) g_main_context_iteration(context_, FALSE);
    EXPECT_EQ(every.runs, 3);
    EXPECT_EQ(once.runs, 1);
    EXPECT_EQ(once.destroyed, 1);
    Api()->defer_enable(d1, 0);
    g_main_context_iteration(context_, FALSE);
    EXPECT_EQ(every.runs, 3);
    Api()->defer_free(d1);

    // A descriptor freed by its own callback.
    Pipe p;
    struct Once {
        int calls = 0;
        static void Cb(pa_mainloop_api* a, pa_io_event* e, int, pa_io_event_flags_t, void* u) {
            ++static_cast<Once*>(u)->calls;
            a->io_free(e);
        }
    } one;
    Api()->io_new(Api(), p.fd[0], PA_IO_EVENT_INPUT, &Once::Cb, &one);
    p.Put("x");
    ASSERT_TRUE(RunUntil([&] { return one.calls == 1; }));
    Spin(30);
    EXPECT_EQ(one.calls, 1);
}

}  // namespace
