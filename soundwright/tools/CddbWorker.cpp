/*
 * Runs each disc database call on a detached thread and hands its result back as a queued call on
 * the receiver's thread. A shared Mailbox, kept alive by every thread holding it, carries a
 * generation counter. Each start, Cancel and the destructor bump that counter, and a result is
 * delivered only while the count still equals the one its call began with.
 */
#include "CddbWorker.h"

#include <QMetaObject>
#include <mutex>
#include <thread>

// What a worker thread shares with the window thread: where to deliver, and
// which call is still wanted.
struct TCddbWorker::Mailbox {
    std::mutex lock;
    QObject* receiver = nullptr;
    // Bumped by every start, Cancel and the destructor; a call's answer counts only while this
    // still equals its own number.
    std::uint64_t generation = 0;
};

TCddbWorker::TCddbWorker(QObject* receiver) : box_(std::make_shared<Mailbox>()) { box_->receiver = receiver; }

TCddbWorker::~TCddbWorker() {
    std::lock_guard lock(box_->lock);
    // With the receiver null, a thread that finishes after the worker is gone returns before
    // posting anything.
    box_->receiver = nullptr;
    ++box_->generation;
}

void TCddbWorker::Cancel() {
    std::lock_guard lock(box_->lock);
    ++box_->generation;
    running_ = false;
}

template <class Result>
void TCddbWorker::start(std::function<Result()> call, std::function<void(const Result&)> done) {
    std::uint64_t generation;
    {
        std::lock_guard lock(box_->lock);
        generation = ++box_->generation;
    }
    running_ = true;
    // The thread holds its own reference to the Mailbox, so the Mailbox outlives the worker.
    std::thread([box = box_, generation, call = std::move(call), done = std::move(done), this]() mutable {
        Result result = call();
        std::lock_guard lock(box->lock);
        // Checked under the lock after the blocking call returns, so a Cancel or a newer start
        // while the call ran drops the result without posting it.
        if (!box->receiver || box->generation != generation) return;
        // Delivered on the receiver's thread; the receiver's destruction
        // removes a call still queued, and a Cancel in between drops it here.
        QMetaObject::invokeMethod(
            box->receiver,
            [box, generation, done = std::move(done), result = std::move(result), this] {
                {
                    std::lock_guard lock(box->lock);
                    if (box->generation != generation) return;
                }
                // running_ is cleared before done runs, so done may itself start the next call.
                running_ = false;
                done(result);
            },
            Qt::QueuedConnection);
    }).detach();
}

void TCddbWorker::Query(const sw::cddb::Server& server, const sw::cd::Toc& toc,
                        std::function<void(const sw::cddb::QueryResult&)> done) {
    // The server and TOC are captured by value, so the thread works on its own copies.
    start<sw::cddb::QueryResult>([server, toc] { return sw::cddb::Query(server, toc); }, std::move(done));
}

void TCddbWorker::Read(const sw::cddb::Server& server, const sw::cd::Toc& toc, const sw::cddb::Match& match,
                       std::function<void(const sw::cddb::ReadResult&)> done) {
    start<sw::cddb::ReadResult>([server, toc, match] { return sw::cddb::Read(server, toc, match); },
                                std::move(done));
}
