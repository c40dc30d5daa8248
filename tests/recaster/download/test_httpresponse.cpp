// The stream's HTTP answer parser without a socket: framings, cuts at every
// place of a chunked body, malformed and oversized heads. Each case is fed
// whole and byte by byte; both ways must agree.
#include <gtest/gtest.h>

#include "download/HttpResponse.h"

using rc::THttpResponseParser;
using TState = THttpResponseParser::TState;

namespace {

// Fed holds what one parser run reports, so the whole-input run and the byte-by-byte run can be
// compared field by field.
struct Fed {
    TState state;
    QByteArray body;
    QString error;
    int status;
    qint64 length;
};

// The input goes in pieces of `piece` bytes. Each Feed call returns how many bytes at the front of
// the writable piece are body, and only those are kept. Head, chunk framing, trailers and bytes
// after the end are never added. End() is called only when the row says the connection closes,
// which is what finishes close-delimited bodies and reveals cuts.
Fed Feed(const QByteArray& input, bool end, qsizetype piece) {
    THttpResponseParser p;
    QByteArray body;
    for (qsizetype at = 0; at < input.size(); at += piece) {
        QByteArray part = input.mid(at, piece);
        const qsizetype n = p.Feed(part.data(), part.size());
        EXPECT_LE(n, part.size());
        body += part.left(n);
    }
    if (end) p.End();
    return {p.State(), body, p.Error(), p.Status(), p.ContentLength()};
}

// In the table, an empty error string is a substring of any text, so success rows check only state
// and body.
struct Case {
    const char* name;
    QByteArray input;
    bool end;  // the connection ends after the input
    TState state;
    QByteArray body;
    const char* error;  // part of the reason, when failed
};

// This head is shared by every chunked row so each row shows only its body bytes.
const QByteArray kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

TEST(HttpResponseParser, Table) {
    // In these rows, bytes after a finished answer ("EXTRA", "after") are never body. Chunk
    // extensions, a space after a chunk size and trailers with a colon are accepted, and chunked
    // framing overrides Content-Length. An early close gives an error naming where the cut fell:
    // inside the head, inside a chunk, between chunks or before the closing line. A head over the
    // size limit or with more than 100 fields fails.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", false, TState::Done, "hello", ""},
        {"length cut", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", true, TState::Failed, "hello",
         "ended after 5 of 10 bytes"},
        {"length zero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, TState::Done, "", ""},
        {"chunked", kChunkedHead + "5;ext=1\r\nhello\r\n6 \r\n world\r\n0\r\nTrailer: x\r\n\r\nafter", false,
         TState::Done, "hello world", ""},
        {"chunked wins over a length",
         "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false,
         TState::Done, "hello", ""},
        {"cut inside a chunk", kChunkedHead + "5\r\nhello\r\n6\r\n wo", true, TState::Failed, "hello wo",
         "inside a chunk"},
        {"cut before a chunk's line end", kChunkedHead + "5\r\nhello", true, TState::Failed, "hello", "inside a chunk"},
        {"cut between chunks", kChunkedHead + "5\r\nhello\r\n", true, TState::Failed, "hello", "before its last chunk"},
        {"cut inside a size line", kChunkedHead + "5\r\nhello\r\n6", true, TState::Failed, "hello",
         "before its last chunk"},
        {"no closing line", kChunkedHead + "5\r\nhello\r\n0\r\n", true, TState::Failed, "hello",
         "before its closing line"},
        {"chunk size not hex", kChunkedHead + "zz\r\nhello\r\n", false, TState::Failed, "", "malformed"},
        {"chunk size negative", kChunkedHead + "-1\r\n", false, TState::Failed, "", "malformed"},
        {"chunk size empty", kChunkedHead + "\r\n", false, TState::Failed, "", "malformed"},
        {"chunk size too large", kChunkedHead + "1000000000000000\r\n", false, TState::Failed, "", "too large"},
        {"chunk longer than its size", kChunkedHead + "3\r\nhello\r\n", false, TState::Failed, "hel",
         "longer than its size"},
        {"chunk line too long", kChunkedHead + "5;" + QByteArray(2000, 'x') + "\r\n", false, TState::Failed, "",
         "too long"},
        {"bad trailer", kChunkedHead + "0\r\nno colon\r\n\r\n", false, TState::Failed, "", "trailer"},
        {"until the end", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nabc", true, TState::Done, "abc", ""},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nab", false, TState::Done, "ab", ""},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", false,
         TState::Done, "x", ""},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, TState::Done, "", ""},
        {"not http", "HTTX/1.1 200 OK\r\n\r\n", false, TState::Failed, "", "status line"},
        {"status out of range", "HTTP/1.1 999 What\r\n\r\n", false, TState::Failed, "", "status line"},
        {"switching protocols", "HTTP/1.1 101 Switching\r\n\r\n", false, TState::Failed, "", "switched"},
        {"folded field", "HTTP/1.1 200 OK\r\nA: b\r\n c\r\n\r\n", false, TState::Failed, "", "folds"},
        {"field without name", "HTTP/1.1 200 OK\r\n: b\r\n\r\n", false, TState::Failed, "", "malformed"},
        {"stray carriage return", "HTTP/1.1 200 OK\r\nA: b\rc\r\n\r\n", false, TState::Failed, "", "control"},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", false, TState::Failed, "",
         "two different lengths"},
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\n", false, TState::Failed, "",
         "Content-Length"},
        {"length too long", "HTTP/1.1 200 OK\r\nContent-Length: 1234567890123456789\r\n\r\n", false, TState::Failed,
         "", "Content-Length"},
        {"other transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", false,
         TState::Failed, "", "transfer coding"},
        {"head too long", "HTTP/1.1 200 OK\r\nA: " + QByteArray(70000, 'x') + "\r\n\r\n", false, TState::Failed, "",
         "too long"},
        {"too many fields", "HTTP/1.1 200 OK\r\n" + QByteArray("A: b\r\n").repeated(101) + "\r\n", false,
         TState::Failed, "", "more than 100"},
        {"no answer", "", true, TState::Failed, "", "no answer"},
        {"cut head", "HTTP/1.1 200 OK\r\nContent-Le", true, TState::Failed, "", "inside its head"},
    };
    // SCOPED_TRACE attaches the row's name to every failure inside this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The max keeps the piece positive for the empty "no answer" row.
        const Fed whole = Feed(c.input, c.end, std::max<qsizetype>(1, c.input.size()));
        const Fed bytes = Feed(c.input, c.end, 1);
        EXPECT_EQ(whole.state, c.state) << whole.error.toStdString();
        EXPECT_EQ(whole.body, c.body);
        EXPECT_TRUE(whole.error.contains(QLatin1String(c.error))) << whole.error.toStdString();
        // The byte-by-byte run must match exactly, error text included. This shows the outcome
        // does not depend on how reads split the stream, for example a CRLF cut between two calls.
        EXPECT_EQ(bytes.state, whole.state);
        EXPECT_EQ(bytes.body, whole.body);
        EXPECT_EQ(bytes.error, whole.error);
    }
}

// Only "abc" counts as body, so Feed returns 3. Field lookup ignores the name's case, and the
// value loses its outer spaces but keeps the inner one. A missing field is a null QString, not
// merely an empty one.
TEST(HttpResponseParser, HeadFields) {
    THttpResponseParser p;
    QByteArray in = "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\nx-a:  v w \r\nSet-Cookie: a=1\r\n\r\nabc";
    EXPECT_EQ(p.Feed(in.data(), in.size()), 3);
    EXPECT_EQ(p.Status(), 404);
    EXPECT_EQ(p.Reason(), "Not Found");
    EXPECT_EQ(p.Field("X-A"), "v w");
    EXPECT_TRUE(p.Field("Location").isNull());
    EXPECT_EQ(p.ContentLength(), 3);
    EXPECT_EQ(p.Framing(), THttpResponseParser::TFraming::Length);
    EXPECT_EQ(p.State(), TState::Done);
}

// An error answer's body is skipped: the answer is done at its head.
TEST(HttpResponseParser, SkipBody) {
    // Here the head of a 500 arrives with no body bytes, so the parser waits in Body with 100
    // bytes left. SkipBody reaches Done without those bytes ever being fed.
    THttpResponseParser p;
    QByteArray in = "HTTP/1.1 500 Oops\r\nContent-Length: 100\r\n\r\n";
    p.Feed(in.data(), in.size());
    EXPECT_EQ(p.State(), TState::Body);
    EXPECT_EQ(p.PlainBodyLeft(), 100);
    p.SkipBody();
    EXPECT_EQ(p.State(), TState::Done);
}

}  // namespace
