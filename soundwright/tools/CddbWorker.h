#pragma once
// Runs disc-database calls (which block on the network) on worker threads,
// each with its own connection. A result comes back as a queued call on the
// receiver's thread, unless Cancel() was called since it started or the
// receiver is gone by then: the thread ends by itself and its late answer is
// dropped.
#include <QObject>
#include <functional>
#include <memory>

#include "codec/CddbClient.h"

class TCddbWorker {
public:
    explicit TCddbWorker(QObject* receiver);
    ~TCddbWorker();
    TCddbWorker(const TCddbWorker&) = delete;
    TCddbWorker& operator=(const TCddbWorker&) = delete;

    void Query(const sw::cddb::Server& server, const sw::cd::Toc& toc,
               std::function<void(const sw::cddb::QueryResult&)> done);
    void Read(const sw::cddb::Server& server, const sw::cd::Toc& toc, const sw::cddb::Match& match,
              std::function<void(const sw::cddb::ReadResult&)> done);
    // Drops the answer of the running call (if any).
    void Cancel();
    bool Running() const { return running_; }

private:
    struct Mailbox;
    template <class Result> void start(std::function<Result()> call, std::function<void(const Result&)> done);

    std::shared_ptr<Mailbox> box_;
    bool running_ = false;
};
