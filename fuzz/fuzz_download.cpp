// Fuzz target for what the download road reads from the video site: the
// percent-decoding, the HTML references, the title and video id of a watch
// page, the stream map of an info answer and the file names made from
// titles. Whatever the bytes: no crash, decoded text never longer than its
// input, and names that are safe to create in the download folder.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "download/DownloadText.h"
#include "download/Qualities.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_download: invariant broken: %s\n", what);
    std::abort();
}

void CheckName(const QString& name) {
    const QByteArray bytes = name.toUtf8();
    Check(!bytes.contains('/'), "a name holds no slash");
    Check(!bytes.contains('\0'), "a name holds no NUL");
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        Check(u >= 0x20 && !(u >= 0x7f && u <= 0x9f), "a name holds no control character");
    }
    Check(!name.startsWith('.'), "a name never starts with a dot");
    Check(bytes.size() <= rc::kMaxNameBytes, "a name fits 255 bytes");
    const qsizetype dot = name.lastIndexOf('.');
    const QString counted = name.left(dot) + QStringLiteral("(32767)") + name.mid(dot);
    Check(counted.toUtf8().size() <= rc::kMaxNameBytes, "a name with the counter fits 255 bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Check(rc::PercentDecode(bytes).size() <= bytes.size(), "percent-decoding never grows");

    const QString text = QString::fromUtf8(bytes);
    Check(rc::DecodeReferences(text).size() <= text.size(), "reference decoding never grows");

    const rc::TStreamAddresses streams = rc::ParseStreamMap(bytes);
    for (const QByteArray& address : streams) Check(address.size() <= bytes.size(), "a stream address is in the input");
    if (const auto reason = rc::InfoFailure(bytes)) Check(reason->toUtf8().size() <= bytes.size(), "the reason is in the input");

    const QString title = rc::PageTitle(text);
    Check(title.size() <= text.size(), "the title is in the page");
    Check(rc::VideoIdQuery(text).size() <= text.size(), "the video id is in the page");

    for (int q = -1; q < rc::kQualityCount; ++q) {
        const QString& ext = rc::QualityAt(q).Extension;
        CheckName(rc::DownloadFileName(title, ext));
        CheckName(rc::DownloadFileName(text, ext));
    }
    (void)rc::ClipboardLines(text);
    (void)rc::AddressAccepted(text, QStringLiteral("youtube.com"));
    return 0;
}
