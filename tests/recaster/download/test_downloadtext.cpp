// What the download road reads from the site's answers and how it names
// files: tables of inputs and the texts they give.
#include <gtest/gtest.h>

#include "download/DownloadText.h"
#include "download/Qualities.h"

using namespace rc;

namespace {

// Each row pairs an input with its expected decoding. A "+" turns into a space, and a percent sign
// followed by two hex digits in either case turns into that byte, so "%e2%82%ac" gives three raw
// bytes. An escape that is not hex or is cut short stays as written. "%00" yields nothing. A
// decoded "%25" is not decoded again, so "%2541" ends as "%41".
TEST(PercentDecode, Table) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a+b", "a b"},
        {"%41%42", "AB"},
        {"x%00y", "xy"},          // NUL dropped with its escape
        {"%zz", "%zz"},           // not hex: kept
        {"ab%4", "ab%4"},         // cut at the end: kept
        {"%", "%"},
        {"%e2%82%ac", "\xe2\x82\xac"},
        {"%2541", "%41"},         // decoded once only
        {"%FF", "\xff"},
    };
    // The loop itself has no trace, so the input is streamed into the failure message to show
    // which row broke.
    for (const auto& [in, out] : cases) EXPECT_EQ(PercentDecode(in), out) << in.toStdString();
}

// Decimal and hex references are both taken, with "x" or "X", and a code point above U+FFFF such
// as 128512 becomes two UTF-16 units in the QString. A reference stays exactly as written when it
// would give NUL, a lone surrogate, a value past U+10FFFF or one too large to hold, or when it
// lacks digits or its closing ";". Named ones (amp, lt, gt, quot, nbsp) decode in the same single
// pass.
TEST(DecodeReferences, Table) {
    const std::pair<QString, QString> cases[] = {
        {"it&#39;s", "it's"},
        {"right&#8217;quote", QString("right") + QChar(0x2019) + "quote"},
        {"&#8364;", QString(QChar(0x20ac))},
        {"&#x20AC;&#X41;", QString(QChar(0x20ac)) + "A"},
        {"&#128512;", QString::fromUcs4(U"\U0001F600")},
        {"&amp;#39;", "&#39;"},           // one pass: no double decoding
        {"&amp;amp;", "&amp;"},
        {"&lt;b&gt; &quot;x&quot;&nbsp;y", "<b> \"x\" y"},
        {"&x", "&x"},
        {"&#0;", "&#0;"},                 // NUL stays as written
        {"&#55357;", "&#55357;"},         // a surrogate
        {"&#x110000;", "&#x110000;"},     // beyond Unicode
        {"&#99999999999999999999;", "&#99999999999999999999;"},
        {"&#65", "&#65"},                 // no ";"
        {"&#;", "&#;"},
        {"&", "&"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(DecodeReferences(in), out) << in.toStdString();
}

// The title comes only from the meta "title" tag's content, with references decoded, and a plain
// title element gives "". VideoIdQuery keeps "video_id=" through the "&" that ends its value, and
// with no such "&" it returns "".
TEST(PageText, TitleAndVideoId) {
    EXPECT_EQ(PageTitle("<head><meta name=\"title\" content=\"Tom &amp; Jerry&#39;s\"></head>"), "Tom & Jerry's");
    EXPECT_EQ(PageTitle("<head><title>no meta</title></head>"), "");
    EXPECT_EQ(VideoIdQuery("x = \"&video_id=abc123&t=vjVQa1&\";"), "video_id=abc123&");
    EXPECT_EQ(VideoIdQuery("video_id=abc"), "");
}

// The entry list is escaped once more as the value of url_encoded_fmt_stream_map, with other
// fields on both sides, so the parser must find the field by its name, not its place.
QByteArray Map(const QList<QByteArray>& entries) {
    return "status=ok&url_encoded_fmt_stream_map=" + entries.join(',').toPercentEncoding() + "&x=1";
}

TEST(StreamMap, Table) {
    // Entries: "url=" + escaped address + "&itag=" + id, the list escaped again.
    auto entry = [](const QByteArray& url, const QByteArray& id) { return "url=" + url.toPercentEncoding() + "&itag=" + id; };
    // Each entry's address is escaped on its own and then escaped again inside the list, so the
    // parser has to undo two layers before "a=1&b=2" reads as the address's own query.
    const TStreamAddresses a = ParseStreamMap(Map({
        entry("http://h/18?a=1&b=2", "18"),
        entry("http://h/5", "5"),
        entry("http://h/old37", "37"),
        entry("http://h/new37", "37"),   // a later entry wins
        entry("http://h/x", "1x"),       // not an integer: skipped
        entry("http://h/99", "99"),      // unknown id: ignored
        "broken",
    }));
    // Id 5 lands in slot 0 of the table.
    EXPECT_EQ(a[0], "http://h/5");
    EXPECT_EQ(a[size_t(StreamSlotOfId(18))], "http://h/18?a=1&b=2");
    EXPECT_EQ(a[size_t(StreamSlotOfId(37))], "http://h/new37");
    // Only ids 18, 5 and 37 fill slots. The repeated 37 overwrites its slot instead of taking
    // another, and "1x", 99 and "broken" fill none, so the count is 3.
    int filled = 0;
    for (const QByteArray& s : a) filled += !s.isEmpty();
    EXPECT_EQ(filled, 3);
    // A status other than ok gives a table equal to a default-built one, every slot empty.
    EXPECT_EQ(ParseStreamMap("status=fail&reason=gone"), TStreamAddresses{});
    // InfoFailure returns the decoded reason, with "+" as a space and "%21" as "!", only when the
    // status is not ok. With status=ok it returns nullopt.
    EXPECT_EQ(InfoFailure("status=fail&errorcode=150&reason=Not+here%21"), std::optional<QString>("Not here!"));
    EXPECT_EQ(InfoFailure("status=ok"), std::nullopt);
}

TEST(DownloadFileName, Table) {
    const std::pair<std::pair<QString, QString>, QString> cases[] = {
        {{"a/b: c?", ".mp4"}, "a_b_ c_.mp4"},
        {{"\\*\"<>|", ".flv"}, "______.flv"},
        {{QString("tab\there") + QChar(0x7f) + QChar(0x85) + QChar(0), ".3gp"}, "tab_here___.3gp"},
        {{"", ".flv"}, "_.flv"},
        {{".hidden", ".flv"}, "_.hidden.flv"},
        {{"caf\u00e9", ".mp4"}, "caf\u00e9.mp4"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(DownloadFileName(in.first, in.second), out);
}

// Each unit is 1, 2, 3 or 4 UTF-8 bytes long. The name must leave room for the longest counter
// "(32767)" plus ".mp4", which is 244 bytes of title. With the 4-byte unit that is 61 characters
// and exactly 255 bytes. With the 3-byte unit it is 81 characters and 254 bytes. Either way the
// total stays above 250.
TEST(DownloadFileName, LongTitlesFitWithTheCounter) {
    for (const QString& unit : {QString("a"), QString("\u00e9"), QString("\u20ac"), QString::fromUcs4(U"\U0001F600")}) {
        const QString name = DownloadFileName(unit.repeated(1000), ".mp4");
        // chopped(4) drops ".mp4" so the counter goes where a clash number would sit, before the
        // extension.
        const QByteArray bytes = (name.chopped(4) + "(32767).mp4").toUtf8();
        EXPECT_LE(bytes.size(), 255) << unit.toStdString();
        EXPECT_GT(bytes.size(), 250) << unit.toStdString();
        EXPECT_TRUE(name.endsWith(".mp4"));
        EXPECT_FALSE(name.contains(QChar(0xfffd)));  // never cut inside a character
        // The cut trims the title's end and keeps its start whole.
        EXPECT_TRUE(name.chopped(4).startsWith(unit));
    }
}

TEST(Addresses, CheckAndLines) {
    EXPECT_TRUE(AddressAccepted("https://www.YouTube.com/watch?v=1", "youtube.com"));
    EXPECT_FALSE(AddressAccepted("https://vimeo.com/1", "youtube.com"));
    EXPECT_FALSE(AddressAccepted("youtube.com/watch", "youtube.com"));
    EXPECT_EQ(ClipboardLines("a\r\n\r\nb\nc\r\n  \r\nd"), (QStringList{"a", "b", "c", "d"}));
}

// With false, PreferenceText names the default quality. With true, it lists the order's short
// names joined by " > ". An index of -1 falls back to the default quality, and an unknown short
// name gives 0.
TEST(Qualities, PreferenceText) {
    EXPECT_EQ(PreferenceText(false, kDefaultOrder), "[Default Quality - HQ5 - (FLV, 400 x 240, Mono 44KHz MP3)]");
    EXPECT_EQ(PreferenceText(true, kDefaultOrder),
              "Prefer: [HQ18] > [HQ35] > [HQ22] > [HQ6] > [HQ13] > [HQ17] > [HQ34] > [HQ37]");
    EXPECT_EQ(QualityAt(9).Extension, ".flv");
    EXPECT_EQ(QualityAt(-1).Description, DefaultQuality().Description);
    EXPECT_EQ(QualityOfShortName("[HQ37]"), 7);
    EXPECT_EQ(QualityOfShortName("nonsense"), 0);
}

// Worked numbers: 8*1048576+5000 bytes shows as "8.00MB". 2048*1024 bytes over 4 seconds is 524288
// per second, or "512.00 KB/s". 3725 seconds is 1 h 2 min 5 s. A default report leaves every cell
// empty rather than showing zeros.
TEST(ProgressCells, ZeroValuesLeaveCells) {
    TProgressReport r;
    r.Status = "Downloading...";
    r.DataSize = 8 * 1048576 + 5000;
    r.BytesRead = 2048 * 1024;
    r.ElapsedSeconds = 4;
    r.TimeLeftSeconds = 3725;
    r.Percent = 25;
    const TProgressCells c = ProgressCellsFor(r);
    EXPECT_EQ(c.Status, "Downloading...");
    EXPECT_EQ(c.Size, "8.00MB");
    EXPECT_EQ(c.Speed, "512.00 KB/s");
    EXPECT_EQ(c.Percent, "25%");
    EXPECT_EQ(c.Elapsed, "00:00:04");
    EXPECT_EQ(c.TimeLeft, "01:02:05");
    const TProgressCells none = ProgressCellsFor(TProgressReport{});
    for (const QString& t : {none.Status, none.Size, none.Speed, none.Percent, none.Elapsed, none.TimeLeft})
        EXPECT_TRUE(t.isEmpty());
}

}  // namespace
