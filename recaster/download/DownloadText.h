#pragma once
// What the download road reads from the video site's answers and how it
// names what it saves: percent-decoding, HTML references, the title and
// video id of a watch page, the stream map of the info answer, file names,
// the address check, the clipboard's lines and the progress cells.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace rc {

inline constexpr int kStreamAddressSlots = 9;
using TStreamAddresses = std::array<QByteArray, kStreamAddressSlots>;

// "+" becomes a blank, "%" and two hex digits the byte of that value (the
// three characters are dropped when it is 0); everything else is copied.
QByteArray PercentDecode(const QByteArray& text);

// One left-to-right pass over "&#N;", "&#xH;", "&amp;", "&lt;", "&gt;",
// "&nbsp;" and "&quot;"; the decoded text is never decoded again. A numeric
// reference to NUL, a surrogate or a code above U+10FFFF stays as written.
QString DecodeReferences(const QString& text);

// The title of a watch page (references decoded); empty when there is none.
QString PageTitle(const QString& page);
// The whole match of "video_id=(.*?)&" in a watch page; empty when none.
QString VideoIdQuery(const QString& page);

// The stream addresses of an info answer: slot 0 for stream id 5, 1..8 for
// the eight qualities; a later entry of an id replaces an earlier one.
TStreamAddresses ParseStreamMap(const QByteArray& info);
// The site's reason when the info answer says "status=fail".
std::optional<QString> InfoFailure(const QByteArray& info);

// The file name of a download: characters a path cannot hold and control
// characters become "_", a leading "." gets "_" in front, and the title is
// cut so that the name with a "(32767)" counter fits 255 bytes.
QString DownloadFileName(const QString& title, const QString& extension);
inline constexpr int kMaxNameBytes = 255;

// An address is accepted when its lower-cased text holds "http" and the domain.
bool AddressAccepted(const QString& address, const QString& domain);
// The non-empty lines of a clipboard text (CR LF, LF or CR ends a line).
QStringList ClipboardLines(const QString& text);

// One progress report of a request, as the site's client reports it.
struct TProgressReport {
    QString Status;            // empty: not given
    int64_t DataSize = 0;      // bytes the answer announced, 0 when unknown
    int64_t BytesRead = 0;
    double ElapsedSeconds = 0;
    int64_t TimeLeftSeconds = 0;
    int Percent = 0;
};
// The texts of the cells; an empty text leaves its cell as it was.
struct TProgressCells {
    QString Status, Size, Speed, Percent, Elapsed, TimeLeft;
    int PercentValue = 0;
};
TProgressCells ProgressCellsFor(const TProgressReport& report);
// "hh:mm:ss" of seconds.
QString HoursMinutesSeconds(int64_t seconds);

}  // namespace rc
