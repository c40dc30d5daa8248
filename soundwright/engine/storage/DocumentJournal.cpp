/*
 * Keeps the state of the open document in a checksummed journal file in the store's private
 * folder, so that unsaved work can be rebuilt after a crash. EncodeJournal writes the document
 * fields, a table of store files and each channel's slices as compact entries (silence, runs of
 * consecutive whole block records, parts of one block); DecodeJournal reads them back and bounds
 * every count and length. CheckJournalFiles checks each named record through
 * BlockStore::CheckRecord before RebuildFromJournal loads blocks and adopts the folder, and
 * FindLeftJournals lists folders left by programs that no longer run. JournalWriter runs a
 * background thread that merges posted states, then syncs block data, writes a temporary journal,
 * renames it into place and fsyncs the folder, in that order.
 */
#include "DocumentJournal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace sw {

namespace {

// File layout: magic, payload length (u32), payload, CRC-32 of the payload.
constexpr char kMagic[8] = {'S', 'W', 'J', 'O', 'U', 'R', 'N', '1'};
// DecodeJournal rejects a larger channel count before it builds any per-channel list.
constexpr std::uint32_t kMaxChannels = 32;
// More frames than any document has (about 200 days at 768 kHz).
constexpr SampleCount kMaxFrames = SampleCount(1) << 43;
// The new journal is written under this name beside the real one and then renamed over it, so a
// reader of kJournalFileName finds either the previous complete file or the new one.
constexpr const char* kNewJournalName = "journal.new";

// Appends each value's bytes in the host's own order and width; In reads them back the same way,
// so field order and types must match between EncodeJournal and DecodeJournal.
class Out {
public:
    void U8(std::uint8_t v) { b_.push_back(char(v)); }
    void U32(std::uint32_t v) { Raw(&v, sizeof v); }
    void I32(std::int32_t v) { Raw(&v, sizeof v); }
    void I64(std::int64_t v) { Raw(&v, sizeof v); }
    void F32(float v) { Raw(&v, sizeof v); }
    // A string is a u32 length followed by its bytes with no terminator, so zero bytes inside it
    // are kept.
    void Str(const std::string& s) {
        U32(std::uint32_t(s.size()));
        b_.append(s);
    }
    std::string& Bytes() { return b_; }

private:
    void Raw(const void* p, std::size_t n) { b_.append(static_cast<const char*>(p), n); }
    std::string b_;
};

// Reads the payload front to back; every read that would pass the end throws EngineError instead
// of touching memory beyond the buffer.
class In {
public:
    In(const char* p, std::size_t n) : p_(p), end_(p + n) {}
    std::uint8_t U8() { return Get<std::uint8_t>(); }
    std::uint32_t U32() { return Get<std::uint32_t>(); }
    std::int32_t I32() { return Get<std::int32_t>(); }
    std::int64_t I64() { return Get<std::int64_t>(); }
    float F32() { return Get<float>(); }
    std::string Str() {
        const std::uint32_t n = U32();
        Need(n);
        std::string s(p_, n);
        p_ += n;
        return s;
    }
    // A count of items of at least `minBytes` each that the rest can hold.
    std::uint32_t Count(std::size_t minBytes) {
        const std::uint32_t n = U32();
        // Dividing the remaining bytes by minBytes, rather than multiplying n, cannot overflow;
        // e.g. with 100 bytes left and minBytes 9 at most 11 items fit, so a count of 12 throws
        // before any loop or vector grows.
        if (std::size_t(end_ - p_) / minBytes < n) throw EngineError("a count is larger than the journal");
        return n;
    }
    bool AtEnd() const { return p_ == end_; }

private:
    void Need(std::size_t n) {
        if (std::size_t(end_ - p_) < n) throw EngineError("the journal is cut short");
    }
    // memcpy reads values at any position of the payload, whatever its alignment.
    template <class T> T Get() {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return v;
    }
    const char* p_;
    const char* end_;
};

// zlib CRC-32 of the buffer, started from the value crc32 returns for no data.
std::uint32_t Crc(const char* p, std::size_t n) {
    return std::uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(p), uInt(n)));
}

// Reads the whole file into memory, retrying reads interrupted by a signal; O_NOFOLLOW makes
// opening a journal that is a symlink fail instead of following it.
std::string ReadWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw EngineError("the journal cannot be read: " + std::string(std::strerror(errno)));
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw EngineError("the journal cannot be read: " + std::string(std::strerror(err)));
        }
        if (n == 0) break;
        out.append(buf, std::size_t(n));
    }
    ::close(fd);
    return out;
}

[[noreturn]] void ThrowJournalWrite(const std::string& path, int err) {
    throw EngineError("Cannot write the recovery journal \"" + path + "\": " + std::strerror(err));
}

// Writes `bytes` to `path` and makes them durable; throws on failure.
void WriteDurable(const std::string& path, const std::string& bytes) {
    // O_TRUNC lets a journal.new left by an interrupted write be overwritten; mode 0600 gives
    // access to the owner alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) ThrowJournalWrite(path, errno);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns zero bytes is reported as ENOSPC, so the loop cannot spin without
        // progress.
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ThrowJournalWrite(path, err);
        }
        p += n;
        left -= std::size_t(n);
    }
    // The fsync comes before the caller's rename, so the renamed file never has contents that have
    // not yet reached the disk.
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ThrowJournalWrite(path, err);
    }
    ::close(fd);
}

// Journal names are relative to the folder unless they start with '/'; e.g. "s1" in folder "/w/f"
// becomes "/w/f/s1", while "/old/s1" is kept as it is.
std::string FullPath(const std::string& name, const std::string& folder) {
    return !name.empty() && name[0] == '/' ? name : folder + "/" + name;
}

// Test hook: SW_TEST_KILL_BEFORE_JOURNAL=<n> kills the process at the n-th
// journal write that follows new block data, after the block files were made
// durable and before the journal is written, as a crash at the worst moment
// would.
void KillBeforeJournalForTests(int write) {
    // The variable is read once, on the first call; when it is unset or not a number, atoi gives 0
    // and nothing is ever killed.
    static const int at = [] {
        const char* v = std::getenv("SW_TEST_KILL_BEFORE_JOURNAL");
        return v ? std::atoi(v) : 0;
    }();
    if (at > 0 && write == at) std::raise(SIGKILL);
}

}  // namespace

std::string EncodeJournal(const JournalState& s, const std::string& folder) {
    Out o;
    // Bit 0 holds open and bit 1 holds modified; DecodeJournal reads the same bits.
    o.U8(std::uint8_t((s.open ? 1 : 0) | (s.modified ? 2 : 0)));
    o.I64(s.changedAt);
    o.I64(s.undoPosition);
    o.I32(s.sampleRate);
    o.Str(s.fileName);
    o.Str(s.recordingFile);
    o.I64(s.selStart);
    o.I64(s.selEnd);
    o.I64(s.cursor);
    o.U8(s.hasSelection ? 1 : 0);
    o.Str(s.tags.title);
    o.Str(s.tags.artist);
    o.Str(s.tags.album);
    o.Str(s.tags.comment);
    o.I32(s.tags.genre);
    o.I32(s.tags.year);
    o.U32(std::uint32_t(s.markers.size()));
    for (const auto& m : s.markers) {
        o.I64(m.position);
        o.I64(m.length);
        o.Str(m.name);
        o.Str(m.kind);
        for (int v : {m.a, m.b, m.c, m.d, m.f}) o.I32(v);
    }

    // The store files, then the channels' entries naming them by index.
    std::vector<std::string> files;
    // files lists each distinct store file once, and index maps a block's StoreId to its position
    // there, so entries name files by a u32 index.
    std::map<const void*, std::uint32_t> index;
    Out entries;
    entries.U32(std::uint32_t(s.channels.size()));
    const std::string prefix = folder + "/";
    // lastStore and lastFile cache the latest lookup, so the map is searched only when the store
    // file changes between slices.
    const void* lastStore = nullptr;
    std::uint32_t lastFile = 0;
    for (const auto& ch : s.channels) {
        std::vector<ParsedJournal::Entry> list;
        // The record end of the last whole block added to a Run, or -1; the next whole block
        // extends that Run only when its record starts exactly there, because the decoder finds
        // each following record from the previous one's RecordEnd.
        std::int64_t runEnd = -1;
        ch.ForEachSlice([&](const Sequence::SliceView& r) {
            const Block& b = *r.block;
            if (b.IsSilence()) {
                // Neighbouring silent slices merge into one Silence entry counting their frames;
                // e.g. silent slices of 1000 and 500 frames become one entry of 1500.
                if (!list.empty() && list.back().kind == ParsedJournal::Entry::Silence)
                    list.back().count += r.length;
                else
                    list.push_back({ParsedJournal::Entry::Silence, 0, 0, r.length, 0, {}});
                return;
            }
            // Neighbouring slices mostly share their store file.
            if (b.StoreId() != lastStore) {
                auto [it, added] = index.try_emplace(b.StoreId(), std::uint32_t(files.size()));
                if (added) {
                    const std::string& path = b.StorePath();
                    // Paths inside this store's folder are kept relative, and FullPath resolves
                    // them against the folder at decode time; other paths stay absolute.
                    files.push_back(path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path);
                }
                lastStore = b.StoreId();
                lastFile = it->second;
            }
            const std::uint32_t file = lastFile;
            // Only a slice that covers its whole block may join a Run; rebuilding gives it offset
            // 0, the block's full frame count and its Overall extremes.
            if (r.offset == 0 && r.length == b.Frames()) {
                auto* last = list.empty() ? nullptr : &list.back();
                if (last && last->kind == ParsedJournal::Entry::Run && last->file == file &&
                    runEnd == b.RecordOffset())
                    ++last->count;
                else
                    list.push_back({ParsedJournal::Entry::Run, file, b.RecordOffset(), 1, 0, {}});
                runEnd = b.RecordEnd();
                return;
            }
            // A partial slice keeps its offset within the block in count, its length and its own
            // extremes, so rebuilding it needs no sample reads.
            list.push_back({ParsedJournal::Entry::Part, file, b.RecordOffset(), r.offset, r.length, r.extremes});
            runEnd = -1;
        });
        entries.U32(std::uint32_t(list.size()));
        for (const auto& e : list) {
            entries.U8(e.kind);
            switch (e.kind) {
            case ParsedJournal::Entry::Run:
                entries.U32(e.file);
                entries.I64(e.record);
                entries.I64(e.count);
                break;
            case ParsedJournal::Entry::Part:
                entries.U32(e.file);
                entries.I64(e.record);
                entries.I64(e.count);
                entries.I64(e.length);
                entries.F32(e.extremes.min);
                entries.F32(e.extremes.max);
                break;
            case ParsedJournal::Entry::Silence: entries.I64(e.count); break;
            }
        }
    }
    // The file table comes before the channel entries, so the decoder can check each entry's file
    // index against it as it reads.
    o.U32(std::uint32_t(files.size()));
    for (const auto& f : files) o.Str(f);
    o.Bytes() += entries.Bytes();

    const std::string& payload = o.Bytes();
    // Framing: magic, u32 payload length, payload, then the CRC-32 of the payload alone.
    std::string out(kMagic, sizeof kMagic);
    const std::uint32_t len = std::uint32_t(payload.size());
    out.append(reinterpret_cast<const char*>(&len), sizeof len);
    out += payload;
    const std::uint32_t crc = Crc(payload.data(), payload.size());
    out.append(reinterpret_cast<const char*>(&crc), sizeof crc);
    return out;
}

ParsedJournal DecodeJournal(const std::string& bytes, const std::string& folder) {
    constexpr std::size_t head = sizeof kMagic + sizeof(std::uint32_t);
    if (bytes.size() < head || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        throw EngineError(bytes.size() < sizeof kMagic ? "the journal is cut short" : "the journal is not a journal");
    std::uint32_t len = 0;
    std::memcpy(&len, bytes.data() + sizeof kMagic, sizeof len);
    // The size must match the framing exactly: shorter means cut short, longer means trailing
    // bytes; the sum is computed in size_t.
    if (bytes.size() < head + std::size_t(len) + sizeof(std::uint32_t)) throw EngineError("the journal is cut short");
    if (bytes.size() > head + std::size_t(len) + sizeof(std::uint32_t))
        throw EngineError("the journal has bytes after its end");
    std::uint32_t crc = 0;
    std::memcpy(&crc, bytes.data() + head + len, sizeof crc);
    // The checksum is verified before any field is parsed, so a damaged payload is rejected as a
    // whole.
    if (crc != Crc(bytes.data() + head, len)) throw EngineError("the journal's checksum does not match");

    ParsedJournal j;
    JournalState& s = j.state;
    In in(bytes.data() + head, len);
    const std::uint8_t flags = in.U8();
    s.open = (flags & 1) != 0;
    s.modified = (flags & 2) != 0;
    s.changedAt = in.I64();
    s.undoPosition = in.I64();
    s.sampleRate = in.I32();
    s.fileName = in.Str();
    s.recordingFile = in.Str();
    s.selStart = in.I64();
    s.selEnd = in.I64();
    s.cursor = in.I64();
    s.hasSelection = in.U8() != 0;
    s.tags.title = in.Str();
    s.tags.artist = in.Str();
    s.tags.album = in.Str();
    s.tags.comment = in.Str();
    s.tags.genre = in.I32();
    s.tags.year = in.I32();
    // Each marker takes at least 40 bytes, which bounds the count by the remaining payload before
    // the loop runs.
    const std::uint32_t markers = in.Count(40);
    for (std::uint32_t i = 0; i < markers; ++i) {
        JournalMarker m;
        m.position = in.I64();
        m.length = in.I64();
        m.name = in.Str();
        m.kind = in.Str();
        for (int* v : {&m.a, &m.b, &m.c, &m.d, &m.f}) *v = in.I32();
        s.markers.push_back(std::move(m));
    }
    const std::uint32_t files = in.Count(4);
    for (std::uint32_t i = 0; i < files; ++i) {
        const std::string name = in.Str();
        // An empty name would resolve to the folder itself, and a name with a zero byte would be
        // cut short by c_str() when opened, so both are rejected.
        if (name.empty() || name.find('\0') != std::string::npos) throw EngineError("the journal names a block file badly");
        j.files.push_back(FullPath(name, folder));
    }
    const std::uint32_t channels = in.U32();
    // A plain U32 is enough here because the count is bounded by kMaxChannels at once.
    if (channels > kMaxChannels) throw EngineError("the journal names too many channels");
    for (std::uint32_t c = 0; c < channels; ++c) {
        std::vector<ParsedJournal::Entry> list;
        // 9 bytes is the smallest entry, a Silence: its kind byte and its i64 count.
        const std::uint32_t n = in.Count(9);
        SampleCount total = 0;   // frames of the channel, kept far from overflowing
        const auto add = [&](SampleCount frames) {
            // Written as frames > kMaxFrames - total so the check itself cannot overflow.
            if (frames > kMaxFrames - total) throw EngineError("the journal names too many frames");
            total += frames;
        };
        for (std::uint32_t i = 0; i < n; ++i) {
            ParsedJournal::Entry e;
            const std::uint8_t kind = in.U8();
            if (kind > ParsedJournal::Entry::Silence) throw EngineError("the journal holds an unknown entry");
            e.kind = ParsedJournal::Entry::Kind(kind);
            if (e.kind == ParsedJournal::Entry::Silence) {
                e.count = in.I64();
                if (e.count <= 0) throw EngineError("the journal holds a bad silence");
                add(e.count);
            } else {
                e.file = in.U32();
                e.record = in.I64();
                e.count = in.I64();
                // A Run must name at least one block; a Part's count is its offset within the
                // block and may be zero.
                if (e.file >= j.files.size() || e.record < 0 || e.count < (e.kind == ParsedJournal::Entry::Run ? 1 : 0))
                    throw EngineError("the journal holds a bad block reference");
                if (e.kind == ParsedJournal::Entry::Part) {
                    e.length = in.I64();
                    e.extremes.min = in.F32();
                    e.extremes.max = in.F32();
                    // The part must lie inside one block; e.g. offset 65000 with length 600 is
                    // rejected because 600 > 65536 - 65000 = 536.
                    if (e.count > kBlockFrames || e.length <= 0 || e.length > kBlockFrames - e.count)
                        throw EngineError("the journal holds a bad block reference");
                    add(e.length);
                } else {
                    // Dividing first keeps count * kBlockFrames from overflowing: at most 2^43 /
                    // 2^16 = 2^27 blocks, each counted as a full block toward the total.
                    if (e.count > kMaxFrames / kBlockFrames) throw EngineError("the journal names too many frames");
                    add(e.count * kBlockFrames);
                }
            }
            list.push_back(e);
        }
        j.channels.push_back(std::move(list));
    }
    if (!in.AtEnd()) throw EngineError("the journal has bytes after its end");
    // Only a journal of an open document must name a usable format; a closed one may carry any
    // rate and no channels.
    if (s.open && (s.sampleRate < 1000 || s.sampleRate > 768000 || channels < 1))
        throw EngineError("the journal names no valid audio format");
    return j;
}

ParsedJournal ReadJournal(const std::string& folder) {
    return DecodeJournal(ReadWhole(folder + "/" + kJournalFileName), folder);
}

namespace {

// Walks every record the journal names, reading only record headers;
// onBlock gets each non-silent block's file index, record offset and frames.
template <class Fn> void WalkRecords(const ParsedJournal& j, Fn&& onBlock) {
    // onBlock returns the offset where the next record starts; a Run's records follow one another,
    // so each is found from the end of the one before.
    for (const auto& list : j.channels)
        for (const auto& e : list) {
            if (e.kind == ParsedJournal::Entry::Silence) continue;
            std::int64_t at = e.record;
            const std::int64_t blocks = e.kind == ParsedJournal::Entry::Run ? e.count : 1;
            for (std::int64_t i = 0; i < blocks; ++i) at = onBlock(e, at);
        }
}

}  // namespace

// Opens every named file once, records its size and checks each record reachable from the entries,
// closing every descriptor whether the checks pass or throw.
void CheckJournalFiles(const ParsedJournal& j) {
    struct Open {
        int fd = -1;
        std::int64_t size = 0;
    };
    std::vector<Open> open(j.files.size());
    const auto closeAll = [&] {
        for (auto& o : open)
            if (o.fd >= 0) ::close(o.fd);
    };
    try {
        for (std::size_t i = 0; i < j.files.size(); ++i) {
            open[i].fd = ::open(j.files[i].c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (open[i].fd < 0)
                throw EngineError("the block file \"" + j.files[i] + "\" is missing");
            struct stat st {};
            // Anything that is not a regular file, such as a folder or a device, is rejected
            // before its size is used to bound records.
            if (::fstat(open[i].fd, &st) != 0 || !S_ISREG(st.st_mode))
                throw EngineError("the block file \"" + j.files[i] + "\" is no file");
            open[i].size = st.st_size;
        }
        WalkRecords(j, [&](const ParsedJournal::Entry& e, std::int64_t at) {
            SampleCount frames = 0;
            const std::int64_t end = BlockStore::CheckRecord(open[e.file].fd, j.files[e.file], at, open[e.file].size, &frames);
            // A part must end within the record's real frame count, which can be smaller than
            // kBlockFrames.
            if (e.kind == ParsedJournal::Entry::Part && e.count + e.length > frames)
                throw EngineError("the journal names frames past the end of a block in \"" + j.files[e.file] + "\"");
            return end;
        });
    } catch (...) {
        closeAll();
        throw;
    }
    closeAll();
}

// Reads and checks the journal, loads each block through the store, rebuilds the channels and only
// then adopts the folder; any EngineError undoes the take-over and is reported with the folder's
// name.
JournalState RebuildFromJournal(const std::string& folder, BlockStore& store) {
    try {
        ParsedJournal j = ReadJournal(folder);
        // Everything is checked before the store takes a file over: a
        // failure must leave the folder exactly as it was.
        CheckJournalFiles(j);
        JournalState s = std::move(j.state);
        for (const auto& list : j.channels) {
            std::vector<Sequence::SliceRef> slices;
            for (const auto& e : list) {
                switch (e.kind) {
                case ParsedJournal::Entry::Silence:
                    slices.push_back({Block::Silence(e.count), 0, e.count, {}});
                    break;
                case ParsedJournal::Entry::Part: {
                    BlockPtr b = store.LoadBlock(j.files[e.file], e.record);
                    slices.push_back({b, e.count, e.length, e.extremes});
                    break;
                }
                case ParsedJournal::Entry::Run: {
                    std::int64_t at = e.record;
                    for (std::int64_t i = 0; i < e.count; ++i) {
                        BlockPtr b = store.LoadBlock(j.files[e.file], at);
                        // Each following record of a Run starts where the previous block's record
                        // ends.
                        at = b->RecordEnd();
                        slices.push_back({b, 0, b->Frames(), b->Overall()});
                    }
                    break;
                }
                }
            }
            s.channels.push_back(Sequence::FromSlices(slices));
        }
        // Channels are compared only after all of them are rebuilt, and still before the folder is
        // adopted.
        for (const auto& ch : s.channels)
            if (ch.Length() != s.channels.front().Length())
                throw EngineError("the journal's channels differ in length");
        // Adopting comes last, so only a fully rebuilt document makes the folder this store's
        // private folder.
        store.AdoptFolder(folder);
        return s;
    } catch (const EngineError& e) {
        store.AbandonTakeOver();
        throw EngineError("The unsaved document in the work folder \"" + folder + "\" cannot be recovered: " +
                          e.what() + ".");
    }
}

// No journal means there is nothing to keep; a journal that cannot be read or decoded counts as
// worth keeping, so the folder waits for the user's decision. symlink_status makes a symlinked
// journal count as present without following it.
bool JournalAsksToKeep(const std::string& folder) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder + "/" + kJournalFileName, ec))) return false;
    try {
        return ReadJournal(folder).state.Recoverable();
    } catch (const EngineError&) {
        return true;
    }
}

// Scans the work folder for private subfolders that are real folders, hold a journal and whose
// lock no program holds; folders whose journal is not recoverable are removed, and damaged ones
// are listed with their problem.
std::vector<LeftJournal> FindLeftJournals(const std::string& workDir) {
    std::vector<LeftJournal> out;
    std::error_code ec;
    fs::directory_iterator it(workDir, ec), end;
    const std::string prefix = BlockStore::kFolderPrefix;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code sec;
        if (!fs::is_directory(it->symlink_status(sec))) continue;
        const std::string folder = it->path().string();
        if (!fs::exists(fs::symlink_status(folder + "/" + kJournalFileName, sec))) continue;
        if (BlockStore::FolderInUse(folder)) continue;
        LeftJournal left;
        left.folder = folder;
        try {
            ParsedJournal j = ReadJournal(folder);
            if (!j.state.Recoverable()) {
                BlockStore::RemoveFolder(folder);
                continue;
            }
            CheckJournalFiles(j);
            left.state = std::move(j.state);
        } catch (const EngineError& e) {
            left.damaged = true;
            left.problem = e.what();
        }
        out.push_back(std::move(left));
    }
    // Undamaged journals come first, newest changedAt first, then by folder name so the order is
    // stable.
    std::stable_sort(out.begin(), out.end(), [](const LeftJournal& a, const LeftJournal& b) {
        if (a.damaged != b.damaged) return !a.damaged;
        if (a.state.changedAt != b.state.changedAt) return a.state.changedAt > b.state.changedAt;
        return a.folder < b.folder;
    });
    return out;
}

// ---------------------------------------------------------------------------
// JournalWriter

JournalWriter::JournalWriter(BlockStore& store) : store_(store) {
    // The thread lowers its own priority, with its thread id from gettid, so journal writes yield
    // to the window thread.
    thread_ = std::thread([this] {
        // Background work: the window thread goes first.
        setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10);
        Run();
    });
}

// A state still pending at destruction is written before the thread ends, because Run leaves its
// loop only once nothing is pending.
JournalWriter::~JournalWriter() {
    {
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

// Only the newest state is kept: an older pending one is moved out and destroyed after the lock is
// released, so freeing it does not hold up the writer thread. posts_ lets the settling loop notice
// new posts.
void JournalWriter::Post(JournalState state) {
    std::optional<JournalState> replaced;   // freed outside the lock
    bool wake = false;
    {
        std::lock_guard lock(mu_);
        replaced = std::move(pending_);
        pending_ = std::move(state);
        ++posts_;
        // A writer that is settling or writing looks for the newest state
        // on its own.
        wake = idle_;
    }
    if (wake) cv_.notify_all();
}

// Registering as a flusher cuts the writer's settling short; the wait ends once nothing is pending
// and no write is running. Errors are not returned here but are left in LastError.
void JournalWriter::Flush() {
    std::unique_lock lock(mu_);
    ++flushers_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !pending_ && !busy_; });
    --flushers_;
}

std::string JournalWriter::LastError() const {
    std::lock_guard lock(mu_);
    return lastError_;
}

std::string JournalWriter::JournalPath() const {
    std::lock_guard lock(mu_);
    return journalPath_;
}

// idle_ is true only while the thread waits for a first post, so Post wakes it only then.
void JournalWriter::Run() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mu_);
    for (;;) {
        idle_ = true;
        cv_.wait(lock, [&] { return stop_ || pending_; });
        idle_ = false;
        if (!pending_) break;   // stopping with nothing left
        // A burst of changes (a command made of several steps, a held key)
        // settles first: the journal is written once no change came for
        // kSettle, at the latest kMaxDelay after the first one, at once when
        // someone waits for it.
        const auto first = Clock::now();
        while (!stop_ && flushers_ == 0) {
            const std::uint64_t seen = posts_;
            // Each wait lasts kSettle from now but never past kMaxDelay after the first post; a
            // post only raises posts_ without waking this wait, so the loop ends after a quiet
            // wait with no new post or once kMaxDelay has passed.
            const auto until = std::min(Clock::now() + kSettle, first + kMaxDelay);
            cv_.wait_until(lock, until, [&] { return stop_ || flushers_ > 0; });
            if (posts_ == seen || Clock::now() >= first + kMaxDelay) break;
        }
        JournalState s = std::move(*pending_);
        pending_.reset();
        // busy_ keeps Flush waiting while the write runs without the lock; posts during the write
        // fill pending_ again and are written on the next turn.
        busy_ = true;
        lock.unlock();
        std::string error;
        try {
            WriteNow(s);
        } catch (const std::exception& e) {
            error = e.what();
        }
        lock.lock();
        // Each write overwrites lastError_, so a successful write clears an earlier error.
        lastError_ = error;
        busy_ = false;
        cv_.notify_all();
    }
}

void JournalWriter::WriteNow(JournalState& state) {
    // The private folder is made here if needed, so a journal can be written before any block has
    // been.
    const std::string folder = store_.EnsurePrivateFolder();
    // 1. The samples of every block the journal will name reach the disk
    //    (and the names of new store files their folder), so that the journal
    //    never names data a power cut could take away.
    if (store_.SyncWritten()) KillBeforeJournalForTests(++writes_);
    const std::string bytes = EncodeJournal(state, folder);
    // 2. The new journal is written beside and fsynced: a rename that
    //    reached the disk before its contents would leave an empty journal.
    const std::string tmp = folder + "/" + kNewJournalName;
    const std::string path = folder + "/" + kJournalFileName;
    WriteDurable(tmp, bytes);
    // 3. The rename replaces the old journal in one step, and the folder's
    //    fsync makes that lasting before blocks only the old one named may go.
    if (::rename(tmp.c_str(), path.c_str()) != 0) ThrowJournalWrite(path, errno);
    if (!BlockStore::SyncFolder(folder)) ThrowJournalWrite(folder, errno);
    std::string previous;
    {
        std::lock_guard lock(mu_);
        previous = journalPath_;
        // Set under the lock because JournalPath reads it from other threads.
        journalPath_ = path;
    }
    if (!previous.empty() && previous != path) {
        // The document's blocks moved to another work folder: the old
        // journal must not offer an outdated state after a crash.
        ::unlink(previous.c_str());
        // Failures to remove the old journal or sync its folder do not fail this write, which is
        // already durable.
        BlockStore::SyncFolder(fs::path(previous).parent_path().string());
    }
    // Blocks only the old journal named may now go.
    written_ = std::move(state);
}

}  // namespace sw
