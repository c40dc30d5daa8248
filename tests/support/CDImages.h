#pragma once
// Disc images for the CD tests: CUE/BIN files with raw 16-bit stereo
// 44.1 kHz audio in 2352-byte sectors, and data tracks (MODE1/2352).
#include <QString>
#include <QList>
#include <cstdint>

namespace swtest {

// The three audio tracks of the test disc: a 440 Hz tone, a 1 kHz tone in
// opposite phase on the right, and full-scale white noise.
extern const QList<int> kTestDiscSectors;   // 187, 150, 263

// The sample the generator puts at `frame` of `channel` (0 left, 1 right) of
// the 0-based audio track `track`.
std::int16_t TestDiscSample(int track, std::int64_t frame, int channel);

struct ImageTrack {
    bool audio = true;
    int sectors = 0;
    int generator = 0;   // which TestDiscSample track fills an audio track
};

// Writes <dir>/<name>.bin and <dir>/<name>.cue; returns the .cue path ("" on failure).
QString WriteCueImage(const QString& dir, const QString& name, const QList<ImageTrack>& tracks);
// The test disc: the three audio tracks.
QString WriteTestDisc(const QString& dir, const QString& name = "image");

}  // namespace swtest
