#pragma once
// Audio CDs: the drives, their tables of contents and reading a track
// (libcdio, libcdio-paranoia).
//
// A drive is a device path ("/dev/sr0") or a disc image (".cue", ".toc" or
// ".nrg"). The drives are libcdio's CD devices, each physical drive once
// ("/dev/cdrom"-style links resolved); the environment variable
// SW_CD_DRIVES, when set, replaces them by its ":"-separated entries (empty:
// no drive). A track is named "<drive>/TrackNN.cda" (NN its number, two
// digits), so every file command can open it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../EngineTypes.h"

namespace sw {

class AudioDecoder;

namespace cd {

constexpr int kFramesPerSector = 588;   // 2352 bytes of 16-bit stereo
constexpr int kSectorsPerSecond = 75;

std::vector<std::string> Drives();

struct Track {
    int number = 0;
    bool audio = true;
    std::int32_t start = 0;     // first sector (LSN)
    std::int32_t sectors = 0;
};

struct Toc {
    int firstTrack = 1;
    std::vector<Track> tracks;   // every track, data tracks too, in order
    std::int32_t leadOut = 0;    // LSN of the lead-out
    bool HasAudio() const;
    const Track* Find(int number) const;
};

// The table of contents of the disc in `drive`; nothing when the drive or
// image cannot be opened or holds no disc.
std::optional<Toc> ReadToc(const std::string& drive);

// What tells one disc from another in a drive: for an image its presence,
// size and modification time; for a device its table of contents. "" when
// no disc is there.
std::string DiscSignature(const std::string& drive);

std::string TrackPath(const std::string& drive, int number);
// Splits "<drive>/TrackNN.cda" when <drive> is an existing device or image
// file (not a folder); false for anything else.
bool SplitTrackPath(const std::string& path, std::string& drive, int& number);

// Opens an audio track for reading as 44100 Hz stereo float (v/32768),
// through paranoia with full checking. Throws EngineError naming the track
// when the drive, disc or track is missing; an unrecoverable sector fails
// the read with the track and the time.
std::unique_ptr<AudioDecoder> OpenTrack(const std::string& drive, int number);

}  // namespace cd
}  // namespace sw
