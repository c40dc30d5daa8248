#pragma once
// Immutable sample blocks kept in files of the work folder.
//
// A block holds the float samples of one channel (up to kBlockFrames) plus
// min/max summaries per kSummaryFrames for drawing. Blocks are written once
// into append-only store files and read on demand; nothing of the samples
// stays resident. A store file is deleted when the last block in it dies.
//
// Each block is one record in its store file: a small header (frame count,
// sample format, overall extremes), the summaries, then the samples. A block
// can thus be taken up again from its file and offset without reading a
// single sample (crash recovery does this).
//
// The store owns a private subfolder of the work folder
// ("<dir>/soundwright-blocks-<pid>-<n>"), guarded by a lock file inside it that
// this process holds (flock). When the store first writes into a folder,
// subfolders there whose lock no live process holds are removed. Changing the
// folder affects new blocks only; blocks already written stay readable, and
// the private subfolder of the old folder goes away with its last block.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../EngineTypes.h"

namespace sw {

constexpr int kBlockFrames = 65536;
constexpr int kSummaryFrames = 256;
// Summary entries per coarse entry (kSummaryFrames * kCoarseEntries frames).
constexpr int kCoarseEntries = 16;

struct MinMax { float min = 0, max = 0; };

class StoreFile;  // one append-only file (internal)

class Block {
public:
    SampleCount Frames() const { return frames_; }
    // Copies frames [offset, offset+count) into out. Throws EngineError on an I/O failure.
    void Read(SampleCount offset, SampleCount count, float* out) const;
    // Summary of every kSummaryFrames frames (the last one may be shorter).
    // Empty for a silence block, whose extremes are all zero.
    const std::vector<MinMax>& Summary() const { return summary_; }
    // Extremes of every kCoarseEntries summary entries, so a range of a
    // block is summed up from a bounded number of entries.
    const std::vector<MinMax>& CoarseSummary() const { return coarse_; }
    MinMax Overall() const { return overall_; }
    bool IsSilence() const { return !file_; }

    // Where the block is kept: its store file ("" and 0 for silence), the
    // offset of its record there and the offset just past it (where the
    // next record of the same writer usually starts).
    const std::string& StorePath() const;
    const void* StoreId() const { return file_.get(); }
    std::int64_t RecordOffset() const { return recordOffset_; }
    std::int64_t RecordEnd() const;

    // A block of silence: no file, reads as zeros.
    static std::shared_ptr<const Block> Silence(SampleCount frames);

    ~Block();

private:
    friend class BlockStore;
    Block() = default;
    std::shared_ptr<StoreFile> file_;
    std::int64_t recordOffset_ = 0;
    std::int64_t byteOffset_ = 0;   // of the samples
    SampleCount frames_ = 0;
    // Samples that are all exact 16-bit values (audio decoded from 16-bit
    // files) are kept as int16 and turned back into the same floats on read:
    // half the bytes on disk, bit for bit the same samples.
    bool int16_ = false;
    std::vector<MinMax> summary_;
    std::vector<MinMax> coarse_;
    MinMax overall_;
};

using BlockPtr = std::shared_ptr<const Block>;

class BlockStore {
public:
    // The process-wide store.
    static BlockStore& Instance();

    // The work folder; a private subfolder is made in it on first write.
    void SetDirectory(const std::string& dir);
    std::string Directory() const;
    // The private subfolder now in use ("" before the first write).
    std::string PrivateFolder() const;

    // Writes frames (at most kBlockFrames) as a new block. Thread-safe.
    // All-zero input gives a silence block, which needs no file. Throws
    // EngineError when the work folder cannot take the data.
    BlockPtr Write(const float* samples, SampleCount frames);

    // Largest size of one store file before a new one is started
    // (256 MiB unless changed; small values are useful in tests).
    void SetStoreFileLimit(std::int64_t bytes);

    // The prefix of the private subfolders' names.
    static constexpr const char* kFolderPrefix = "soundwright-blocks-";

    // Removes subfolders of `dir` left by programs that no longer run,
    // except those whose journal holds unsaved changes (or cannot be read):
    // those wait for the user's decision at the next start.
    static void RemoveStaleFolders(const std::string& dir);

    // Makes the data of every block written so far durable: fdatasync of
    // each store file written since the last call, and fsync of each folder
    // that got a new store file (its name must survive a power loss too).
    // Safe while other threads write. Returns whether there was anything
    // to sync. Throws EngineError.
    bool SyncWritten();

    // The private subfolder, made now when there is none yet.
    std::string EnsurePrivateFolder();

    // Crash recovery. Takes over `folder`, left by a program that no longer
    // runs: locks it and makes it this store's private folder (new blocks
    // and files go there; it is removed like a folder this store made).
    // Throws EngineError when another program holds its lock.
    void AdoptFolder(const std::string& folder);
    // The block whose record starts at `offset` in the store file `path`,
    // read from its record header and summaries alone. The file's folder is
    // adopted as above when it is not this store's yet (without becoming
    // the private folder). Throws EngineError naming the file when it is
    // missing, cut short or holds no block record there. Until AdoptFolder,
    // folders taken over this way delete nothing, not even with their last
    // block; AbandonTakeOver (after a failed recovery) leaves them so.
    BlockPtr LoadBlock(const std::string& path, std::int64_t offset);
    void AbandonTakeOver();
    // Checks the block record at `offset` of the open store file `fd`
    // (`size` bytes long) from its header alone; returns the offset just
    // past the record and its frames. Throws EngineError naming `path`.
    static std::int64_t CheckRecord(int fd, const std::string& path, std::int64_t offset, std::int64_t size,
                                    SampleCount* frames);
    // fsync of a folder, so that names made, renamed or removed in it survive
    // a power loss. False (errno set) on failure.
    static bool SyncFolder(const std::string& folder);
    // Whether a program holds the lock of a private subfolder.
    static bool FolderInUse(const std::string& folder);
    // Removes a private subfolder unless a program holds its lock; false
    // when it is in use or could not be removed.
    static bool RemoveFolder(const std::string& folder);

    // Removes the private subfolders made by this store (called at exit).
    // Blocks still alive keep their open files and stay readable; new writes
    // make a new private subfolder.
    void Shutdown();

private:
    BlockStore();
    ~BlockStore();
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace sw
