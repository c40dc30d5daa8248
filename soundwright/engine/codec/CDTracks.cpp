/*
 * Lists CD drives, reads a disc's table of contents through libcdio, builds and parses
 * "<drive>/TrackNN.cda" names, and decodes one audio track as stereo float. OpenDrive opens a
 * device or an image, choosing the libcdio driver by extension, and TocOf turns the handle into a
 * Toc. ReadToc, DiscSignature and CDTrackDecoder::Open all start from those two. OpenTrack calls
 * Open before returning the decoder, because Read relies on the track bounds and the paranoia
 * handle that Open sets up. Every failure is thrown as EngineError naming the two-digit track and
 * the drive.
 */
#include "CDTracks.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include "Decoder.h"

namespace sw::cd {

namespace {

// libcdio writes its complaints to stderr; every failure here is reported
// through EngineError instead.
void QuietCdio() {
    static std::once_flag once;
    // call_once installs the empty handler a single time, even when several threads open drives at
    // once.
    std::call_once(once, [] { cdio_log_set_handler([](cdio_log_level_t, const char*) {}); });
}

std::string Lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    // Only the path's tail is lowercased, so `tail` must be given in lowercase; "DISC.CUE" then
    // matches ".cue".
    return s.size() >= n && Lower(s.substr(s.size() - n)) == tail;
}

driver_id_t DriverFor(const std::string& drive) {
    if (EndsWith(drive, ".cue")) return DRIVER_BINCUE;
    if (EndsWith(drive, ".toc")) return DRIVER_CDRDAO;
    if (EndsWith(drive, ".nrg")) return DRIVER_NRG;
    // Any other name, a bare ".bin" included, is opened with the device driver.
    return DRIVER_DEVICE;
}

bool IsImage(const std::string& drive) { return DriverFor(drive) != DRIVER_DEVICE; }

std::string Canonical(const std::string& path) {
    char buffer[PATH_MAX];
    // When realpath fails, the path is kept as given. Resolving links lets "/dev/cdrom" and
    // "/dev/sr0" collapse into one entry in Drives.
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

struct CdioCloser {
    void operator()(CdIo_t* p) const { cdio_destroy(p); }
};
using CdioPtr = std::unique_ptr<CdIo_t, CdioCloser>;

CdioPtr OpenDrive(const std::string& drive) {
    QuietCdio();
    // An image must exist as a file: libcdio would otherwise look for a
    // device of that name.
    struct stat st {};
    // A device node passes this check as well, since it exists and is not a folder.
    if (::stat(drive.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
    return CdioPtr(cdio_open(drive.c_str(), DriverFor(drive)));
}

std::optional<Toc> TocOf(CdIo_t* p) {
    const track_t first = cdio_get_first_track_num(p);
    const track_t count = cdio_get_num_tracks(p);
    // A count of zero is treated like a failed read, so an empty drive yields no Toc.
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return std::nullopt;
    Toc toc;
    toc.firstTrack = first;
    for (int t = first; t < first + count; ++t) {
        Track track;
        track.number = t;
        track.audio = cdio_get_track_format(p, track_t(t)) == TRACK_FORMAT_AUDIO;
        track.start = cdio_get_track_lsn(p, track_t(t));
        const lsn_t last = cdio_get_track_last_lsn(p, track_t(t));
        if (track.start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN) return std::nullopt;
        // The last sector is inclusive: start 0 and last 14999 give 15000 sectors, which is 200 s
        // at 75 sectors per second.
        track.sectors = last - track.start + 1;
        toc.tracks.push_back(track);
    }
    toc.leadOut = cdio_get_track_lsn(p, CDIO_CDROM_LEADOUT_TRACK);
    if (toc.leadOut == CDIO_INVALID_LSN) return std::nullopt;
    return toc;
}

std::string TwoDigits(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

std::string TimeOf(std::int64_t sector) {
    // Milliseconds are truncated: sector 4500 gives 60000 ms, shown as "1:00.000"; sector 7 gives
    // 93 ms, shown as "0:00.093".
    const std::int64_t ms = sector * 1000 / kSectorsPerSecond;
    char b[32];
    std::snprintf(b, sizeof b, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return b;
}

// Paranoia reports through a plain function: the reader that is reading on
// this thread notes a sector it had to give up on.
thread_local bool t_skipped = false;
// The flag is thread_local because the callback receives no user data. Decoders reading on
// different threads therefore never see each other's skips; readSector clears the flag before each
// read.
void ParanoiaCallback(long, paranoia_cb_mode_t mode) {
    if (mode == PARANOIA_CB_SKIP) t_skipped = true;
}

class CDTrackDecoder : public AudioDecoder {
public:
    CDTrackDecoder(const std::string& drive, int number) : drive_(drive), number_(number) {}

    // Paranoia is freed before the cdda handle it was built on. The _no_free_cdio close leaves
    // cdio_ to its CdioPtr member, which is destroyed after this body runs.
    ~CDTrackDecoder() override {
        if (paranoia_) cdio_paranoia_free(paranoia_);
        if (cdda_) cdio_cddap_close_no_free_cdio(cdda_);
    }

    void Open() {
        cdio_ = OpenDrive(drive_);
        if (!cdio_) Fail("the drive or disc image \"" + drive_ + "\" cannot be opened.");
        const auto toc = TocOf(cdio_.get());
        if (!toc) Fail("there is no disc in \"" + drive_ + "\".");
        const Track* t = toc->Find(number_);
        if (!t) Fail("the disc has no such track.");
        if (!t->audio) Fail("it is a data track, not an audio track.");
        first_ = t->start;
        sectors_ = t->sectors;
        // Paranoia hands out silence for the sectors an image lacks (a BIN
        // cut short) without reporting it: find the first missing one.
        if (IsImage(drive_) && !Readable(first_ + sectors_ - 1)) {
            // The search assumes the readable sectors of a short image form a prefix, so lo..hi
            // always brackets the first gap. For a 1000-sector track whose image ends after sector
            // 599, it settles on hi = 600, and the message reports 600 sectors as "0:08.000".
            std::int32_t lo = first_, hi = first_ + sectors_ - 1;   // hi is unreadable
            while (lo < hi) {
                const std::int32_t mid = lo + (hi - lo) / 2;
                if (Readable(mid)) lo = mid + 1;
                else hi = mid;
            }
            FailRead(hi - first_);
        }
        // The cdda and paranoia handles are built only after the image check, on the same cdio
        // handle, so an image cut short fails before paranoia is set up.
        cdda_ = cdio_cddap_identify_cdio(cdio_.get(), CDDA_MESSAGE_FORGETIT, nullptr);
        if (!cdda_ || cdio_cddap_open(cdda_) != 0) Fail("the disc cannot be read as an audio CD.");
        paranoia_ = cdio_paranoia_init(cdda_);
        if (!paranoia_) Fail("the disc cannot be read as an audio CD.");
        // XOR removes NEVERSKIP from full mode. Paranoia may then give up on a sector and report
        // PARANOIA_CB_SKIP instead of retrying without end.
        cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        cdio_paranoia_seek(paranoia_, first_, SEEK_SET);
    }

    int SampleRate() const override { return 44100; }
    int Channels() const override { return 2; }
    // The estimate is exact for a CD track: 15000 sectors give 8,820,000 frames.
    SampleCount LengthEstimate() const override { return SampleCount(sectors_) * kFramesPerSector; }
    std::int64_t StoredBitRate() const override { return 44100LL * 2 * 16; }
    std::string Description() const override { return "CD Audio Track, 44100 Hz, 16 Bits, Stereo"; }
    int StoredBitsPerSample() const override { return 16; }

    // bufferPos_ starts at kFramesPerSector, so the first call reads a sector. Samples are
    // interleaved left/right int16, scaled into [-1, 1). The loop returns fewer than maxFrames
    // only after all sectors_ sectors have been delivered.
    int Read(float* const* planar, int maxFrames) override {
        int done = 0;
        while (done < maxFrames) {
            if (bufferPos_ == kFramesPerSector) {
                if (read_ == sectors_) break;
                readSector();
            }
            const int n = std::min(maxFrames - done, kFramesPerSector - bufferPos_);
            for (int i = 0; i < n; ++i) {
                planar[0][done + i] = float(buffer_[2 * (bufferPos_ + i)]) / 32768.0f;
                planar[1][done + i] = float(buffer_[2 * (bufferPos_ + i) + 1]) / 32768.0f;
            }
            bufferPos_ += n;
            done += n;
        }
        return done;
    }

private:
    [[noreturn]] void Fail(const std::string& why) const {
        throw EngineError("Track " + TwoDigits(number_) + " of \"" + drive_ + "\" cannot be opened: " + why);
    }

    // Reads one raw sector straight through libcdio, bypassing paranoia, into a scratch buffer
    // that is then discarded; only success matters.
    bool Readable(std::int32_t sector) {
        std::int16_t probe[2 * kFramesPerSector];
        return cdio_read_audio_sector(cdio_.get(), probe, sector) == DRIVER_OP_SUCCESS;
    }

    [[noreturn]] void FailRead(std::int64_t sectorInTrack) const {
        throw EngineError("Track " + TwoDigits(number_) + " of \"" + drive_ + "\" cannot be read at " +
                          TimeOf(sectorInTrack) + ": the sector could not be recovered.");
    }

    void readSector() {
        t_skipped = false;
        // Paranoia gets a retry limit of 20. A null result or a reported skip fails the read at
        // read_, the index within the track of the sector being read.
        const std::int16_t* data = cdio_paranoia_read_limited(paranoia_, ParanoiaCallback, 20);
        if (!data || t_skipped) FailRead(read_);
        // The copy always takes one whole sector: 1176 samples, or 2352 bytes.
        std::memcpy(buffer_, data, sizeof buffer_);
        ++read_;
        bufferPos_ = 0;
    }

    std::string drive_;
    int number_;
    CdioPtr cdio_;
    cdrom_drive_t* cdda_ = nullptr;
    cdrom_paranoia_t* paranoia_ = nullptr;
    // first_ and sectors_ come from the TOC entry; read_ counts the sectors already handed to
    // buffer_.
    std::int32_t first_ = 0, sectors_ = 0, read_ = 0;
    std::int16_t buffer_[2 * kFramesPerSector] = {};
    int bufferPos_ = kFramesPerSector;
};

}  // namespace

bool Toc::HasAudio() const {
    return std::any_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.audio; });
}

const Track* Toc::Find(int number) const {
    for (const Track& t : tracks)
        if (t.number == number) return &t;
    return nullptr;
}

std::vector<std::string> Drives() {
    std::vector<std::string> drives;
    if (const char* env = std::getenv("SW_CD_DRIVES")) {
        std::string list = env;
        std::size_t from = 0;
        // An empty variable skips the loop, giving no drive without asking libcdio. Empty entries
        // are dropped: "a::b:" yields "a" and "b".
        while (from <= list.size() && !list.empty()) {
            const std::size_t colon = std::min(list.find(':', from), list.size());
            if (colon > from) drives.push_back(list.substr(from, colon - from));
            from = colon + 1;
        }
        return drives;
    }
    QuietCdio();
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    for (char** d = devices; d && *d; ++d) {
        const std::string path = Canonical(*d);
        // Duplicates are compared after canonicalization, so two links to one drive appear once.
        if (std::find(drives.begin(), drives.end(), path) == drives.end()) drives.push_back(path);
    }
    if (devices) cdio_free_device_list(devices);
    return drives;
}

std::optional<Toc> ReadToc(const std::string& drive) {
    CdioPtr p = OpenDrive(drive);
    if (!p) return std::nullopt;
    return TocOf(p.get());
}

std::string DiscSignature(const std::string& drive) {
    // For an image the signature is "<size>@<seconds>.<nanoseconds>" of its modification time, and
    // "" if it is gone.
    if (IsImage(drive)) {
        struct stat st {};
        if (::stat(drive.c_str(), &st) != 0) return {};
        std::string s = std::to_string(st.st_size);
        s += '@';
        s += std::to_string(st.st_mtim.tv_sec);
        s += '.';
        s += std::to_string(st.st_mtim.tv_nsec);
        return s;
    }
    const auto toc = ReadToc(drive);
    if (!toc) return {};
    // For a device the signature is the lead-out, then ":<start>a" or ":<start>d" per track. An
    // audio track at 0 and a data track at 20000, with lead-out 30000, give "30000:0a:20000d".
    std::string s = std::to_string(toc->leadOut);
    for (const Track& t : toc->tracks) {
        s += ':';
        s += std::to_string(t.start);
        s += t.audio ? 'a' : 'd';
    }
    return s;
}

std::string TrackPath(const std::string& drive, int number) {
    // ("/dev/sr0", 2) becomes "/dev/sr0/Track02.cda". A number above 99 prints three digits, which
    // SplitTrackPath rejects.
    return drive + "/Track" + TwoDigits(number) + ".cda";
}

bool SplitTrackPath(const std::string& path, std::string& drive, int& number) {
    const std::size_t slash = path.find_last_of('/');
    // A slash at position 0 would leave an empty drive, so "/Track01.cda" is rejected.
    if (slash == std::string::npos || slash == 0) return false;
    const std::string name = Lower(path.substr(slash + 1));
    // The lowercased name must be exactly "track", two digits, then ".cda"; "TRACK07.CDA" passes.
    if (name.size() != 11 || name.compare(0, 5, "track") != 0 || name.compare(7, 4, ".cda") != 0 ||
        !std::isdigit(static_cast<unsigned char>(name[5])) || !std::isdigit(static_cast<unsigned char>(name[6])))
        return false;
    const std::string d = path.substr(0, slash);
    // The drive part must be a device or an image (which may have vanished
    // since: its name still says it is one); a folder holds real files.
    struct stat st {};
    const bool exists = ::stat(d.c_str(), &st) == 0;
    // Any existing non-folder passes, whatever its name. A missing path passes only when its name
    // ends in an image extension.
    if (exists ? S_ISDIR(st.st_mode) : !IsImage(d)) return false;
    drive = d;
    // "07" gives 7. "00" is accepted here; the track lookup in Open rejects it later.
    number = (name[5] - '0') * 10 + (name[6] - '0');
    return true;
}

std::unique_ptr<AudioDecoder> OpenTrack(const std::string& drive, int number) {
    auto d = std::make_unique<CDTrackDecoder>(drive, number);
    // If Open throws, the unique_ptr destroys the half-opened decoder.
    d->Open();
    return d;
}

}  // namespace sw::cd
