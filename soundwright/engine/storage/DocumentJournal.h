#pragma once
// The crash journal: the state of the open document, kept in the block
// store's private folder, so that after a crash, a kill or a power cut the
// next start can bring the unsaved document back from the blocks on disk.
//
// The journal names blocks, never samples: per channel a list of entries
// (runs of whole blocks lying one after the other in one store file, parts
// of blocks with their extremes, and silence), so writing it costs
// O(number of blocks) and rebuilding the document reads no sample.
//
// A JournalWriter writes it on its own thread, the newest posted state
// winning, once a burst of changes has settled (within 50 ms of a change):
// the store files are made durable first, then the journal is written
// beside, fsynced, renamed over the old one and the folder fsynced.
// The writer keeps the blocks of the journal on disk alive until a newer
// journal no longer names them.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Sequence.h"

namespace sw {

struct JournalMarker {
    SampleCount position = 0, length = 0;
    std::string name, kind;
    int a = 0, b = 0, c = 0, d = 0, f = 0;
    bool operator==(const JournalMarker&) const = default;
};

struct JournalTags {
    std::string title, artist, album, comment;
    int genre = -1, year = 0;
    bool operator==(const JournalTags&) const = default;
};

// What the journal keeps of a document.
struct JournalState {
    bool open = false;              // false: no document (nothing to recover)
    bool modified = false;
    std::string fileName;           // the document's name (a path, or "Untitled")
    std::int64_t changedAt = 0;     // ms since the epoch of the last change
    std::int64_t undoPosition = 0;  // undo steps behind the state
    int sampleRate = 44100;
    std::vector<Sequence> channels;
    SampleCount selStart = 0, selEnd = 0, cursor = 0;
    bool hasSelection = false;
    std::vector<JournalMarker> markers;
    JournalTags tags;
    // The recording file of a take that was running, "" when none.
    std::string recordingFile;

    bool Recoverable() const { return open && modified; }
};

// The journal's file name inside a private folder.
constexpr const char* kJournalFileName = "journal";

// The journal's bytes for `state`; store files inside `folder` are named
// relative to it, others by their full path.
std::string EncodeJournal(const JournalState& state, const std::string& folder);

// A journal read back: the state without its channels, and the block
// references. Throws EngineError on any damage (bad header, checksum, cut
// short, values out of range).
struct ParsedJournal {
    JournalState state;   // channels empty
    struct Entry {
        enum Kind : std::uint8_t { Run = 0, Part = 1, Silence = 2 } kind = Run;
        std::uint32_t file = 0;
        std::int64_t record = 0;      // Run: first record; Part: the record
        std::int64_t count = 0;       // Run: blocks; Part: slice offset; Silence: frames
        std::int64_t length = 0;      // Part: slice length
        MinMax extremes;              // Part
    };
    std::vector<std::string> files;   // full paths
    std::vector<std::vector<Entry>> channels;
};
ParsedJournal DecodeJournal(const std::string& bytes, const std::string& folder);

// Reads `folder`'s journal. Throws EngineError naming the problem.
ParsedJournal ReadJournal(const std::string& folder);

// Checks that every store file the journal names exists and is long
// enough for the records named in it. Throws EngineError naming the file.
void CheckJournalFiles(const ParsedJournal& journal);

// Rebuilds the document: takes the folder over into the store, loads the
// named blocks from their record headers and joins them (no sample is read
// or copied). Throws EngineError naming the folder and the problem.
JournalState RebuildFromJournal(const std::string& folder, BlockStore& store = BlockStore::Instance());

// Whether a left folder must wait for the user: its journal holds unsaved
// changes, or it cannot be read. False without a journal.
bool JournalAsksToKeep(const std::string& folder);

// A private folder in the work folder whose program no longer runs and
// whose journal holds unsaved changes, or cannot be read.
struct LeftJournal {
    std::string folder;
    bool damaged = false;
    std::string problem;      // when damaged
    JournalState state;       // when not damaged (channels empty)
};
// Newest change first; damaged ones after the readable ones. Folders whose
// journal names no unsaved document are removed on the way.
std::vector<LeftJournal> FindLeftJournals(const std::string& workDir);

class JournalWriter {
public:
    explicit JournalWriter(BlockStore& store = BlockStore::Instance());
    ~JournalWriter();   // writes what was posted, then stops
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // The newest document state; written on the writer's thread within
    // 50 ms (plus the time of the write itself).
    void Post(JournalState state);
    // Waits until everything posted is written (or failed).
    void Flush();
    // The text of the last failure, "" after a success.
    std::string LastError() const;
    // The journal written last ("" before the first).
    std::string JournalPath() const;

private:
    void Run();
    void WriteNow(JournalState& state);

    BlockStore& store_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::optional<JournalState> pending_;
    bool busy_ = false, stop_ = false, idle_ = false;
    std::uint64_t posts_ = 0;
    int flushers_ = 0;
    static constexpr std::chrono::milliseconds kSettle{5}, kMaxDelay{50};
    std::string lastError_, journalPath_;
    JournalState written_;   // keeps the blocks the journal on disk names
    int writes_ = 0;   // journal writes after new block data (the test kill hook counts them)
    std::thread thread_;
};

}  // namespace sw
