/*
 * Fixed table of the eight qualities and a separate default quality, with lookups by index, stream
 * id and short name, plus the summary text of a preference order. A preference order is an array
 * of indexes into this table. The dialog fills its rows through QualityAt and reads them back
 * through QualityOfShortName.
 */
#include "Qualities.h"

#include <QStringList>

namespace rc {

namespace {
const TQuality kDefault{"", kDefaultStreamId, ".flv", "", "", "",
                        "[Default Quality - HQ5 - (FLV, 400 x 240, Mono 44KHz MP3)]"};
const std::array<TQuality, kQualityCount> kQualities{{
    {"[HQ6]", 6, ".flv", "FLV", "480 x 360", "Mono 44KHz MP3", "[HQ6] - (FLV, 480 x 360, Mono 44KHz MP3)"},
    {"[HQ18]", 18, ".mp4", "MP4(H.264)", "640 x 360", "Stereo 44KHz AAC",
     "[HQ18] - (MP4(H.264), 640 x 360, Stereo 44KHz AAC)"},
    {"[HQ35]", 35, ".flv", "FLV", "854 x 480", "Stereo 44KHz AAC", "[HQ35] - (FLV, 854 x 480, Stereo 44KHz AAC)"},
    {"[HQ22]", 22, ".mp4", "MP4(H.264)", "1280x720", "Stereo 44KHz AAC",
     "[HQ22] - (MP4(H.264), 1280 x 720, Stereo 44KHz AAC)"},
    {"[HQ13]", 13, ".3gp", "3GP", "176x144", "Stereo 8KHz", "[HQ13] - (3GP, 176 x 144, Stereo 8KHz)"},
    {"[HQ17]", 17, ".3gp", "3GP", "176x144", "Stereo 44KHz AAC", "[HQ17] - (3GP, 176 x 144, Stereo 44KHz AAC)"},
    {"[HQ34]", 34, ".flv", "FLV", "640 x 360", "Stereo 44KHz AAC", "[HQ34] - (FLV, 640 x 360, Stereo 44KHz AAC)"},
    {"[HQ37]", 37, ".mp4", "MP4(H.264)", "1920x1080", "Stereo 44KHz AAC",
     "[HQ37] - (MP4(H.264), 1920 x 1080, Stereo 44KHz AAC)"},
}};
}  // namespace

const TQuality& DefaultQuality() { return kDefault; }

const TQuality& QualityAt(int number) {
    // Numbers out of range fall back to the default quality instead of failing.
    return number >= 0 && number < kQualityCount ? kQualities[size_t(number)] : kDefault;
}

// Slots are the quality index plus one, leaving 0 for the default id; e.g. id 18 is quality 1 and
// so slot 2.
int StreamSlotOfId(int streamId) {
    if (streamId == kDefaultStreamId) return kDefaultStreamSlot;
    for (int q = 0; q < kQualityCount; ++q)
        if (kQualities[size_t(q)].StreamId == streamId) return q + 1;
    return -1;
}

// An unknown name returns 0, the same as a match on [HQ6], so the caller cannot tell the two
// apart.
int QualityOfShortName(const QString& shortName) {
    for (int q = 0; q < kQualityCount; ++q)
        if (kQualities[size_t(q)].ShortName == shortName) return q;
    return 0;
}

QString PreferenceText(bool prefer, const TPreferenceOrder& order) {
    // E.g. kDefaultOrder gives Prefer: [HQ18] > [HQ35] > [HQ22] > [HQ6] > [HQ13] > [HQ17] > [HQ34]
    // > [HQ37].
    if (!prefer) return kDefault.Description;
    QString text = QStringLiteral("Prefer: %1");
    QStringList names;
    for (int q : order) names << QualityAt(q).ShortName;
    return text.arg(names.join(QStringLiteral(" > ")));
}

}  // namespace rc
