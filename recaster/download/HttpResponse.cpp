/*
 * Incremental parser for one HTTP/1 response, run as a state machine driven by Feed. In Head it
 * gathers CRLF- or LF-ended lines into line_ through TakeLine and hands each to StatusLine or
 * FieldLine; the empty line calls HeadEnd, which picks the framing and moves to Body or Done. In
 * Body, Feed moves body bytes toward the front of the caller's buffer, and for chunked framing it
 * walks the TChunk sub-states: size line, data, data end and trailer. A failure sticks and keeps
 * its first reason. End settles what an early close means, and PlainBodyLeft tells a caller when
 * bytes may skip the parser.
 */
#include "HttpResponse.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace rc {

namespace {

// Characters allowed in a field name. The explicit test against '\0' is needed because strchr
// counts the terminating NUL as part of the string and would otherwise find it.
bool IsTokenChar(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

// Gives -1 for a non-digit, which ChunkSizeLine uses to stop at the first character after the
// size.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

QByteArray TrimmedOws(const QByteArray& s) {
    // Strips only spaces and tabs, at both ends; e.g. a space, 42 and a tab becomes 42.
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.mid(b, e - b);
}

}  // namespace

void THttpResponseParser::Fail(const QString& reason) {
    // Only the first failure is kept, so the reported reason is the one that stopped parsing.
    if (state_ == TState::Failed) return;
    state_ = TState::Failed;
    error_ = reason;
}

QByteArray THttpResponseParser::Field(const QByteArray& name) const {
    for (const auto& [n, v] : fields_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// Appends to line_ rather than replacing it, so a line split over several Feed calls is joined,
// and p moves past everything consumed either way. The limit covers the bytes already held plus
// the new ones. A single CR right before the LF is treated as the line end; any other CR, or a
// NUL, fails.
bool THttpResponseParser::TakeLine(const char*& p, const char* end, qsizetype limit) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* stop = nl ? nl : end;
    if (line_.size() + (stop - p) > limit) {
        Fail(QStringLiteral("a line of the answer is too long"));
        return false;
    }
    line_.append(p, stop - p);
    p = nl ? nl + 1 : end;
    if (!nl) return false;
    if (line_.endsWith('\r')) line_.chop(1);
    if (line_.contains('\r') || line_.contains('\0')) {
        Fail(QStringLiteral("a line of the answer holds a stray control character"));
        return false;
    }
    return true;
}

// Compacts in place: out trails p, takeBody moves body bytes down to out, and framing bytes (head
// lines, chunk sizes, CRLFs) are skipped. E.g. the eight chunked bytes 3 CR LF abc CR LF return 3,
// with abc at data[0].
qsizetype THttpResponseParser::Feed(char* data, qsizetype size) {
    const char* p = data;
    const char* const end = data + size;
    char* out = data;
    auto takeBody = [&](qint64 limit) {
        // A negative limit takes everything left (Close framing); otherwise at most what remains
        // of the body or chunk.
        const qint64 n = limit < 0 ? qint64(end - p) : std::min<qint64>(limit, end - p);
        if (out != p) std::memmove(out, p, size_t(n));
        out += n;
        p += n;
        bodyBytes_ += n;
        return n;
    };
    while (p < end && (state_ == TState::Head || state_ == TState::Body)) {
        if (state_ == TState::Head) {
            // On an incomplete line p is already at end, so continue ends the loop; on failure the
            // state leaves Head. The limit shrinks by what the head has already used, which bounds
            // the whole head by kMaxHeadBytes.
            if (!TakeLine(p, end, kMaxHeadBytes - headBytes_)) continue;
            // Counts 2 for the line end whether it was CRLF or LF.
            headBytes_ += line_.size() + 2;
            // line_ is emptied before HeadLine runs, so the next line starts fresh.
            const QByteArray line = std::exchange(line_, {});
            HeadLine(line);
            continue;
        }
        switch (framing_) {
        case TFraming::Length:
            remaining_ -= takeBody(remaining_);
            if (remaining_ == 0) state_ = TState::Done;
            break;
        case TFraming::Close:
            takeBody(-1);
            break;
        case TFraming::Chunked:
            switch (chunk_) {
            case TChunk::Size:
                // line_ is cleared only after a complete, valid size line; a partial line stays
                // for the next Feed.
                if (TakeLine(p, end, kMaxChunkLine) && ChunkSizeLine(line_)) line_.clear();
                break;
            case TChunk::Data:
                remaining_ -= takeBody(remaining_);
                if (remaining_ == 0) chunk_ = TChunk::DataEnd;
                break;
            case TChunk::DataEnd:
                // CRLF (or LF) right after the chunk's data.
                if (*p == '\r' && line_.isEmpty()) {
                    // A CR at the end of one Feed is remembered in line_ so that its LF may arrive
                    // in the next; a second CR reaches the failure branch.
                    line_ = "\r";
                    ++p;
                } else if (*p == '\n') {
                    ++p;
                    line_.clear();
                    chunk_ = TChunk::Size;
                } else {
                    Fail(QStringLiteral("a chunk of the answer is longer than its size"));
                }
                break;
            case TChunk::Trailer:
                // Trailers share the head's byte budget; their fields are only checked, not
                // stored.
                if (!TakeLine(p, end, kMaxHeadBytes - headBytes_)) break;
                headBytes_ += line_.size() + 2;
                if (line_.isEmpty()) state_ = TState::Done;
                else if (line_.indexOf(':') <= 0 || !IsTokenChar(line_[0]))
                    Fail(QStringLiteral("a trailer field of the chunked answer is malformed"));
                line_.clear();
                break;
            }
            break;
        case TFraming::None:
            state_ = TState::Done;
            break;
        }
    }
    return out - data;
}

bool THttpResponseParser::HeadLine(const QByteArray& line) {
    return statusSeen_ ? FieldLine(line) : StatusLine(line);
}

// Needs exactly HTTP/1. plus one digit, a space and a three-digit status from 100 to 599. E.g.
// HTTP/1.1 404 Not Found gives minor 1, status 404 and reason Not Found; a 12-byte line gives an
// empty reason.
bool THttpResponseParser::StatusLine(const QByteArray& line) {
    // HTTP/1.x SP 3DIGIT [SP reason]
    const bool ok = line.size() >= 12 && line.startsWith("HTTP/1.") && line[7] >= '0' && line[7] <= '9' &&
                    line[8] == ' ' && line[9] >= '1' && line[9] <= '5' && line[10] >= '0' && line[10] <= '9' &&
                    line[11] >= '0' && line[11] <= '9' && (line.size() == 12 || line[12] == ' ');
    if (!ok) {
        Fail(QStringLiteral("the answer does not start with an HTTP/1 status line"));
        return false;
    }
    minorVersion_ = line[7] - '0';
    status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    reason_ = line.mid(13);
    statusSeen_ = true;
    return true;
}

bool THttpResponseParser::FieldLine(const QByteArray& line) {
    if (line.isEmpty()) {
        HeadEnd();
        return state_ != TState::Failed;
    }
    // A leading space or tab would continue the previous field (line folding), which is refused.
    if (line[0] == ' ' || line[0] == '\t') {
        Fail(QStringLiteral("the answer folds a header field over lines"));
        return false;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        Fail(QStringLiteral("a header field of the answer is malformed"));
        return false;
    }
    for (qsizetype i = 0; i < colon; ++i)
        if (!IsTokenChar(line[i])) {
            Fail(QStringLiteral("a header field name of the answer is malformed"));
            return false;
        }
    if (fields_.size() >= kMaxFields) {
        Fail(QStringLiteral("the answer has more than %1 header fields").arg(kMaxFields));
        return false;
    }
    // The name is kept as sent, and lookups compare it case-insensitively; the value loses its
    // surrounding spaces and tabs.
    fields_.append({line.left(colon), TrimmedOws(line.mid(colon + 1))});
    return true;
}

void THttpResponseParser::HeadEnd() {
    // A 1xx answer other than 101 is interim: the parser forgets it and stays in Head for the next
    // status line, without setting headDone_.
    if (status_ >= 100 && status_ <= 199) {
        if (status_ == 101) {
            Fail(QStringLiteral("the server switched protocols unasked"));
            return;
        }
        // An interim answer: the real one follows.
        statusSeen_ = false;
        fields_.clear();
        status_ = 0;
        reason_.clear();
        return;
    }
    headDone_ = true;
    // 204 and 304 are taken as having no body, whatever their fields say.
    if (status_ == 204 || status_ == 304) {
        framing_ = TFraming::None;
        state_ = TState::Done;
        return;
    }
    QByteArray coding;
    bool hasCoding = false;
    qint64 length = -1;
    for (const auto& [name, value] : fields_) {
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // All Transfer-Encoding fields are joined with commas, so the whole list of codings is
            // checked at once below.
            coding += (hasCoding ? "," : "") + value;
            hasCoding = true;
        } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // Repeated values, in one field or in several, must agree; e.g. 10, 10 gives 10 and
            // 10, 12 fails. At most 18 digits keeps the value inside qint64.
            for (const QByteArray& part : value.split(',')) {
                const QByteArray digits = TrimmedOws(part);
                bool ok = !digits.isEmpty() && digits.size() <= 18;
                for (const char c : digits) ok = ok && c >= '0' && c <= '9';
                if (!ok) {
                    Fail(QStringLiteral("the answer's Content-Length is malformed"));
                    return;
                }
                const qint64 n = digits.toLongLong();
                if (length >= 0 && n != length) {
                    Fail(QStringLiteral("the answer gives two different lengths"));
                    return;
                }
                length = n;
            }
        }
    }
    state_ = TState::Body;
    // Transfer-Encoding wins over Content-Length. Only a sole chunked coding is accepted, so gzip,
    // chunked fails.
    if (hasCoding) {
        if (TrimmedOws(coding).toLower() != "chunked") {
            Fail(QStringLiteral("the answer's transfer coding \"%1\" is not supported")
                     .arg(QString::fromLatin1(coding.left(80))));
            return;
        }
        framing_ = TFraming::Chunked;
        chunk_ = TChunk::Size;
    } else if (length >= 0) {
        framing_ = TFraming::Length;
        contentLength_ = length;
        remaining_ = length;
        if (length == 0) state_ = TState::Done;
    } else {
        // With neither field, the body runs until the connection closes, which End then accepts.
        framing_ = TFraming::Close;
    }
}

bool THttpResponseParser::ChunkSizeLine(const QByteArray& line) {
    // 1*HEXDIG [BWS ";" extensions]
    qsizetype i = 0;
    qint64 size = 0;
    while (i < line.size() && HexValue(line[i]) >= 0) {
        // At most 15 hex digits are accepted, leading zeros included, so the size stays below
        // 16^15 and cannot overflow. E.g. 1A;x=y gives 26 and moves to Data; 0 moves to Trailer.
        if (i >= 15) {
            Fail(QStringLiteral("a chunk size of the answer is too large"));
            return false;
        }
        size = size * 16 + HexValue(line[i]);
        ++i;
    }
    qsizetype j = i;
    while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
    // Only spaces and tabs, then a semicolon, may follow the digits; anything after the semicolon
    // is ignored.
    if (i == 0 || (j < line.size() && line[j] != ';')) {
        Fail(QStringLiteral("a chunk size of the answer is malformed"));
        return false;
    }
    if (size == 0) {
        chunk_ = TChunk::Trailer;
    } else {
        remaining_ = size;
        chunk_ = TChunk::Data;
    }
    return true;
}

// Tells a silent server (nothing read) from a cut head. In Body only Close and None framing count
// as complete at the end, and each chunked sub-state gets its own reason.
void THttpResponseParser::End() {
    switch (state_) {
    case TState::Head:
        Fail(headBytes_ == 0 && line_.isEmpty() ? QStringLiteral("the server sent no answer")
                                                : QStringLiteral("the answer ended inside its head"));
        break;
    case TState::Body:
        if (framing_ == TFraming::Close || framing_ == TFraming::None) {
            state_ = TState::Done;
        } else if (framing_ == TFraming::Length) {
            Fail(QStringLiteral("the answer ended after %1 of %2 bytes").arg(bodyBytes_).arg(contentLength_));
        } else if (chunk_ == TChunk::Data || chunk_ == TChunk::DataEnd) {
            Fail(QStringLiteral("the chunked answer ended inside a chunk, after %1 bytes").arg(bodyBytes_));
        } else if (chunk_ == TChunk::Size) {
            Fail(QStringLiteral("the chunked answer ended before its last chunk, after %1 bytes").arg(bodyBytes_));
        } else {
            Fail(QStringLiteral("the chunked answer ended before its closing line, after %1 bytes").arg(bodyBytes_));
        }
        break;
    default: break;
    }
}

// Chunked bodies give 0 because Feed must strip their framing; Close gives -1 for no limit.
qint64 THttpResponseParser::PlainBodyLeft() const {
    if (state_ != TState::Body) return 0;
    if (framing_ == TFraming::Length) return remaining_;
    return framing_ == TFraming::Close ? -1 : 0;
}

void THttpResponseParser::SkipBody() {
    // Moves only Body to Done, so Feed ignores later bytes; the other states stay as they are.
    if (state_ == TState::Body) state_ = TState::Done;
}

}  // namespace rc
