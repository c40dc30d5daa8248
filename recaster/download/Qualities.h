#pragma once
// The qualities the video site offers, the default one and the preference
// order built from them.
#include <QString>
#include <array>

namespace rc {

inline constexpr int kQualityCount = 8;
// Index of the default quality's stream address; qualities 0..7 follow at 1..8.
inline constexpr int kDefaultStreamSlot = 0;
inline constexpr int kDefaultStreamId = 5;

struct TQuality {
    QString ShortName;    // "[HQ18]"
    int StreamId;         // itag
    QString Extension;    // ".mp4"
    QString Format, Video, Audio;
    QString Description;
};

const TQuality& DefaultQuality();
// Quality 0..7; any other number gives the default quality.
const TQuality& QualityAt(int number);
// The stream address index of a stream id (0 for id 5, 1..8 for the eight
// qualities), -1 for ids the program does not use.
int StreamSlotOfId(int streamId);
// The quality number whose short name this is; 0 when none.
int QualityOfShortName(const QString& shortName);

using TPreferenceOrder = std::array<int, kQualityCount>;
inline constexpr TPreferenceOrder kDefaultOrder{1, 2, 3, 0, 4, 5, 6, 7};
inline constexpr TPreferenceOrder kBestAvailableOrder{7, 3, 2, 1, 0, 6, 4, 5};

// The text below the preference check box.
QString PreferenceText(bool prefer, const TPreferenceOrder& order);

}  // namespace rc
