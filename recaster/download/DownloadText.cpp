/*
 * Turns the site's raw answers into text and names. Percent decoding and HTML reference decoding
 * feed the title, stream-map and failure parsers. DownloadFileName turns a title into a name that
 * fits the folder, and progress reports become cell texts through HoursMinutesSeconds. No state is
 * shared apart from the function-local static patterns and tables.
 */
#include "DownloadText.h"

#include <QRegularExpression>

#include "Qualities.h"

namespace rc {

namespace {

// Returns -1 for a non-hex character, so callers test for >= 0.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Covers the C0 controls, DEL and the C1 controls.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// A numeric reference "&#N;" or "&#xH;" starting at `at` (the "&"): the
// character and the length of the reference, or nothing.
std::optional<std::pair<char32_t, qsizetype>> NumericReference(const QString& s, qsizetype at) {
    qsizetype i = at + 2;
    if (i > s.size() || s.mid(at, 2) != QLatin1String("&#")) return std::nullopt;
    const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (hex) ++i;
    const qsizetype first = i;
    uint64_t code = 0;
    while (i < s.size()) {
        const char16_t c = s[i].unicode();
        const int v = c < 0x80 ? (hex ? HexValue(char(c)) : (c >= '0' && c <= '9' ? c - '0' : -1)) : -1;
        if (v < 0) break;
        // The clamp keeps a long digit run from overflowing; the clamped value is above 0x10FFFF
        // and is rejected below.
        code = std::min<uint64_t>(code * (hex ? 16 : 10) + uint64_t(v), 0x7fffffff);
        ++i;
    }
    // A reference needs at least one digit and a closing ";", so "&#38" at the end of the text is
    // not one. The length runs from "&" through ";": "&#x41;" gives 'A' and 6.
    if (i == first || i >= s.size() || s[i] != ';') return std::nullopt;
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return std::nullopt;
    return std::make_pair(char32_t(code), i + 1 - at);
}

}  // namespace

QByteArray PercentDecode(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < n && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            const int v = HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]);
            if (v != 0) out += char(v);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QString DecodeReferences(const QString& text) {
    static const std::pair<QLatin1String, QChar> kNamed[] = {
        {QLatin1String("&amp;"), QChar('&')},  {QLatin1String("&lt;"), QChar('<')},
        {QLatin1String("&gt;"), QChar('>')},   {QLatin1String("&nbsp;"), QChar(' ')},
        {QLatin1String("&quot;"), QChar('"')},
    };
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        // Numeric references are tried first, then the named ones; a "&" matching neither is
        // copied and the scan resumes after it, so "&&amp;" gives "&&".
        if (const auto ref = NumericReference(text, i)) {
            out += QString::fromUcs4(&ref->first, 1);
            i += ref->second;
            continue;
        }
        bool named = false;
        for (const auto& [name, ch] : kNamed) {
            // The match is case-sensitive: "&AMP;" stays as written.
            if (QStringView(text).mid(i).startsWith(name)) {
                out += ch;
                i += name.size();
                named = true;
                break;
            }
        }
        if (!named) out += text[i++];
    }
    return out;
}

QString PageTitle(const QString& page) {
    // A title containing "<" does not match, and the result is empty.
    static const QRegularExpression re(QStringLiteral("<meta name=\"title\" content=\"([^<]+)\">"));
    const QRegularExpressionMatch m = re.match(page);
    return m.hasMatch() ? DecodeReferences(m.captured(1)) : QString();
}

QString VideoIdQuery(const QString& page) {
    static const QRegularExpression re(QStringLiteral("video_id=(.*?)&"));
    const QRegularExpressionMatch m = re.match(page);
    // The result includes "video_id=" and the closing "&": "...video_id=abc&x=1" gives
    // "video_id=abc&".
    return m.hasMatch() ? m.captured(0) : QString();
}

TStreamAddresses ParseStreamMap(const QByteArray& info) {
    static const QByteArray kKey("url_encoded_fmt_stream_map");
    static const QByteArray kItag("&itag=");
    TStreamAddresses addresses;
    for (const QByteArray& part : info.split('&')) {
        // The part must carry at least one character after the key; that character is skipped
        // before decoding.
        if (!part.startsWith(kKey) || part.size() < kKey.size() + 1) continue;
        const QByteArray map = PercentDecode(part.mid(kKey.size() + 1));
        for (const QByteArray& entry : map.split(',')) {
            // The first four bytes of each entry are dropped before the search for "&itag=".
            const QByteArray rest = entry.mid(4);
            const qsizetype at = rest.indexOf(kItag);
            if (at < 0) continue;
            bool ok = false;
            // Everything after "&itag=" must parse as a number, so an entry with more fields after
            // the id is skipped.
            const int id = rest.mid(at + kItag.size()).toInt(&ok);
            if (!ok) continue;
            const int slot = StreamSlotOfId(id);
            if (slot < 0) continue;
            // The address part is percent-decoded a second time, after the map itself was decoded
            // once.
            addresses[size_t(slot)] = PercentDecode(rest.left(at));
        }
    }
    return addresses;
}

std::optional<QString> InfoFailure(const QByteArray& info) {
    bool failed = false;
    QString reason;
    for (const QByteArray& part : info.split('&')) {
        if (part == "status=fail") failed = true;
        else if (part.startsWith("reason=")) reason = QString::fromUtf8(PercentDecode(part.mid(7)));
    }
    if (!failed) return std::nullopt;
    // A failure without a "reason=" part still returns a value, the empty string; with several
    // such parts, the last one wins.
    return reason;
}

QString DownloadFileName(const QString& title, const QString& extension) {
    static const QString kForbidden = QStringLiteral("\\/:*?\"<>|");
    auto clean = [](const QString& text) {
        QString out;
        const QList<uint> codes = text.toUcs4();
        for (uint c : codes) {
            // Lone surrogates come out of toUcs4 as themselves: not a character.
            const bool bad = IsControl(c) || (c < 0x80 && kForbidden.contains(QChar(char16_t(c)))) ||
                             (c >= 0xd800 && c <= 0xdfff);
            if (bad) out += '_';
            else out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        }
        return out;
    };
    QString base = clean(title);
    const QString ext = clean(extension);
    // The test runs on the joined name, so an empty title with ".mp4" becomes "_.mp4".
    if ((base + ext).startsWith('.')) base.prepend('_');
    // Room for the counter the unique rule may add.
    const qsizetype room = kMaxNameBytes - qsizetype(QByteArrayLiteral("(32767)").size()) - ext.toUtf8().size();
    while (!base.isEmpty() && base.toUtf8().size() > room) {
        qsizetype cut = base.size() - 1;
        // A trailing surrogate pair is cut as a whole, so no lone high surrogate is left behind.
        if (cut > 0 && base[cut].isLowSurrogate() && base[cut - 1].isHighSurrogate()) --cut;
        base.truncate(cut);
    }
    return base + ext;
}

bool AddressAccepted(const QString& address, const QString& domain) {
    const QString lower = address.toLower();
    // Both tests are plain substring checks, anywhere in the address.
    return lower.contains(QLatin1String("http")) && !domain.isEmpty() && lower.contains(domain.toLower());
}

QStringList ClipboardLines(const QString& text) {
    static const QRegularExpression re(QStringLiteral("\r\n|\n|\r"));
    QStringList lines;
    for (const QString& line : text.split(re, Qt::SkipEmptyParts)) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) lines << t;
    }
    return lines;
}

QString HoursMinutesSeconds(int64_t seconds) {
    // Hours do not wrap: 90061 seconds gives "25:01:01".
    if (seconds < 0) seconds = 0;
    return QString::asprintf("%.2lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
}

TProgressCells ProgressCellsFor(const TProgressReport& r) {
    TProgressCells c;
    c.Status = r.Status;
    // A size of 5242880 bytes gives "5.00MB".
    if (r.DataSize > 0) c.Size = QString::number(double(r.DataSize) / 1048576.0, 'f', 2) + QStringLiteral("MB");
    if (r.BytesRead > 0 && r.ElapsedSeconds > 0)
        c.Speed = QString::number(double(r.BytesRead) / 1024.0 / r.ElapsedSeconds, 'f', 2) + QStringLiteral(" KB/s");
    if (r.Percent > 0) {
        c.Percent = QString::number(r.Percent) + '%';
        c.PercentValue = r.Percent;
    }
    // Elapsed time is cut to whole seconds, so under one second the cell is left as it was.
    if (int64_t(r.ElapsedSeconds) > 0) c.Elapsed = HoursMinutesSeconds(int64_t(r.ElapsedSeconds));
    if (r.TimeLeftSeconds > 0) c.TimeLeft = HoursMinutesSeconds(r.TimeLeftSeconds);
    return c;
}

}  // namespace rc
