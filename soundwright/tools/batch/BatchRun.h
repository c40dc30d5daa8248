#pragma once
// One batch conversion run: a worker thread reports the files one at a
// time in list order, each converted through reader, command chain and
// writer (the writer encodes on a thread of its own while the next blocks
// are read and processed). The next file is converted ahead meanwhile and
// reported at its turn; it is converted again then if it failed or changed.
// Everything the window shows arrives as queued calls on the thread that
// owns the run; the cancel flag is read at every block. After a failure the
// worker waits until the window has shown its messages before it reports
// the next file.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "BatchCommands.h"
#include "GlobalVars.h"
#include "OutputNames.h"
#include "codec/OutputFormat.h"

// A row of the file list: the name with extension and the folder with its
// trailing slash.
struct TBatchFileItem {
    QString FileName;
    QString Folder;
    QString Path() const { return Folder + FileName; }
};

struct TBatchOptions {
    bool formatUseTheSame = true;   // BatchFileFormatUseTheSame
    int formatIndex = 1;            // BatchFileFormatIndex: 0 .wav, 1 .mp3, 2 .ogg, 3 .wma
    bool folderUseTheSame = true;   // BatchFileSaveFolderUseTheSame
    QString saveFolder;             // BatchFileSaveFolderpath
    TGlobalVars vars;               // the output format settings
    sw::LameEncParams lame;
    // Whether a file exists (names of outputs); the file system by default.
    std::function<bool(const QString&)> exists;
};

// The outcome of one file.
struct TBatchFileResult {
    bool ok = false;
    QString output;          // the output path chosen ("" when none was)
    QStringList messages;    // the specific failure message(s), then the batch one
};

class TBatchRun : public QObject {
    Q_OBJECT
public:
    struct Events {
        std::function<void(int index, int total, const QString& input)> fileStarted;
        std::function<void(int percent)> fileProgress;
        // After a failure the worker waits for Acknowledge(), called by
        // whoever showed the messages (or at once without a handler).
        std::function<void(int index, const TBatchFileResult& result)> fileDone;
        std::function<void(int done, int failed, bool cancelled)> finished;
    };

    explicit TBatchRun(QObject* parent = nullptr);
    ~TBatchRun() override;

    Events events;

    void Start(const QList<TBatchFileItem>& files, const std::vector<TBatchCommand>& commands,
               const TBatchOptions& options);
    void Cancel() { cancel_ = true; }
    bool CancelRequested() const { return cancel_; }
    bool Running() const { return running_; }
    // The messages of a failed file were shown: the next file may start.
    void Acknowledge();
    // Blocks until the worker has ended (tests, the benchmark).
    void Wait();

    // Converts one file on the calling thread. `cancelled` is read at every
    // block; `progress` gets 0..100.
    static TBatchFileResult ConvertFile(const QString& input, const std::vector<TBatchCommand>& commands,
                                        const TBatchOptions& options, OutputNameReservations& names,
                                        const std::function<bool()>& cancelled,
                                        const std::function<void(int)>& progress);

    // The output folder of an input file (with a trailing slash).
    static QString OutputFolder(const QString& inputFolder, const TBatchOptions& options);
    // The WMA profile for an input of `bitsPerSecond`.
    static int WmaProfileForBitRate(long long bitsPerSecond);

    static const char* const kBatchFailure;   // "Something wasn't as expected! ..."

private:
    struct Job;
    // ConvertFile; `writing` runs when the writing pass starts (the output
    // name is reserved and the measuring passes are done).
    static TBatchFileResult convert(const QString& input, const std::vector<TBatchCommand>& commands,
                                    const TBatchOptions& options, OutputNameReservations& names,
                                    const std::function<bool()>& cancelled, const std::function<void(int)>& progress,
                                    const std::function<void()>& writing);
    void work(QList<TBatchFileItem> files, std::vector<TBatchCommand> commands, TBatchOptions options);
    void post(std::function<void()> f);
    void postProgress(int percent);

    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::condition_variable acknowledged_;
    bool ackPending_ = false;
    bool abandoned_ = false;
};
