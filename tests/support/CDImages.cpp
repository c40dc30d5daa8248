/*
 * Builds CUE/BIN disc images for the CD tests, with generated audio or data sectors in the .bin
 * and a CUE sheet that marks where each track starts. WriteCueImage walks the tracks in order: it
 * appends each track's sectors to the .bin and its TRACK/INDEX lines to the cue text. It writes
 * the .cue only after every track's data has gone into the .bin. WriteTestDisc builds the track
 * list from kTestDiscSectors and gives track t generator t.
 */
#include "CDImages.h"

#include <QFile>
#include <cmath>

namespace swtest {

const QList<int> kTestDiscSectors = {187, 150, 263};

std::int16_t TestDiscSample(int track, std::int64_t frame, int channel) {
    constexpr double kPi = 3.14159265358979323846;
    switch (track) {
    case 0:
        // Track 0 is a 440 Hz sine at 16384 peak, about half of full scale, with the same value on
        // both channels.
        return std::int16_t(std::lround(16384.0 * std::sin(2 * kPi * 440.0 * double(frame) / 44100.0)));
    case 1: {
        const auto v = std::int16_t(std::lround(16384.0 * std::sin(2 * kPi * 1000.0 * double(frame) / 44100.0)));
        // The right channel is the negated left, so a mono sum of the two cancels to zero.
        return channel == 0 ? v : std::int16_t(-v);
    }
    default: {
        // A fixed 64-bit mix of the position: full-scale white noise that
        // every call reproduces.
        std::uint64_t x = std::uint64_t(frame) * 2 + std::uint64_t(channel) + 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        x ^= x >> 31;
        // Keeps the low 16 bits as a signed sample, so any value from -32768 to 32767 can come
        // out.
        return std::int16_t(std::uint16_t(x & 0xFFFF));
    }
    }
}

QString WriteCueImage(const QString& dir, const QString& name, const QList<ImageTrack>& tracks) {
    QFile bin(dir + "/" + name + ".bin");
    if (!bin.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    QString cue = QString("FILE \"%1.bin\" BINARY\n").arg(name);
    // Running start of the current track, counted in sectors at 75 per second.
    int sector = 0;
    for (int t = 0; t < tracks.size(); ++t) {
        const ImageTrack& tr = tracks[t];
        cue += QString("  TRACK %1 %2\n").arg(t + 1, 2, 10, QChar('0')).arg(tr.audio ? "AUDIO" : "MODE1/2352");
        // Converts the start sector to minutes:seconds:frames. For example, track 3 starts at
        // 187+150=337, giving 337/4500=0, 337/75%60=4 and 337%75=37, so 00:04:37.
        cue += QString("    INDEX 01 %1:%2:%3\n")
                   .arg(sector / 4500, 2, 10, QChar('0'))
                   .arg(sector / 75 % 60, 2, 10, QChar('0'))
                   .arg(sector % 75, 2, 10, QChar('0'));
        // 2352 bytes per sector hold 588 stereo frames of 4 bytes each. Bytes that are not filled
        // stay zero.
        QByteArray data(qsizetype(tr.sectors) * 2352, '\0');
        if (tr.audio) {
            auto* p = reinterpret_cast<unsigned char*>(data.data());
            for (std::int64_t f = 0; f < std::int64_t(tr.sectors) * 588; ++f)
                for (int c = 0; c < 2; ++c) {
                    const auto v = std::uint16_t(TestDiscSample(tr.generator, f, c));
                    // Each frame is stored as little-endian 16-bit left, then right.
                    p[f * 4 + c * 2] = std::uint8_t(v & 0xFF);
                    p[f * 4 + c * 2 + 1] = std::uint8_t(v >> 8);
                }
        } else {
            // Sync pattern and mode byte of each data sector.
            for (int s = 0; s < tr.sectors; ++s) {
                char* h = data.data() + qsizetype(s) * 2352;
                h[0] = h[11] = '\0';
                for (int i = 1; i < 11; ++i) h[i] = char(0xFF);
                h[15] = 1;
            }
        }
        // A short write returns "" at once, and no .cue is written.
        if (bin.write(data) != data.size()) return {};
        sector += tr.sectors;
    }
    QFile f(dir + "/" + name + ".cue");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(cue.toUtf8()) < 0) return {};
    return f.fileName();
}

QString WriteTestDisc(const QString& dir, const QString& name) {
    QList<ImageTrack> tracks;
    for (int t = 0; t < kTestDiscSectors.size(); ++t) tracks.append({true, kTestDiscSectors[t], t});
    return WriteCueImage(dir, name, tracks);
}

}  // namespace swtest
