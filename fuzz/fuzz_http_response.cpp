// Fuzz target for the stream's HTTP answer parser: whatever the server
// sends, no crash; the body is never longer than what carried it; feeding
// the bytes whole or in pieces gives the same answer; a body framed by its
// length is done only with exactly that many bytes; after the connection
// ends the answer is either done or failed with a reason.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "download/HttpResponse.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_http_response: invariant broken: %s\n", what);
    std::abort();
}

struct Result {
    rc::THttpResponseParser parser;
    QByteArray body;
};

void Run(const QByteArray& input, qsizetype piece, Result& r) {
    for (qsizetype at = 0; at < input.size(); at += piece) {
        QByteArray part = input.mid(at, piece);
        const qsizetype n = r.parser.Feed(part.data(), part.size());
        Check(n >= 0 && n <= part.size(), "the body is never longer than its carrier");
        r.body += part.left(n);
    }
    r.parser.End();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the piece size of the second feeding.
    const qsizetype piece = 1 + data[0] % 17;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    Result whole, pieces;
    Run(input, std::max<qsizetype>(1, input.size()), whole);
    Run(input, piece, pieces);
    const rc::THttpResponseParser& p = whole.parser;
    Check(whole.body.size() <= input.size(), "the body is in the input");
    Check(p.State() == rc::THttpResponseParser::TState::Done || p.State() == rc::THttpResponseParser::TState::Failed,
          "the end decides the answer");
    Check(p.State() != rc::THttpResponseParser::TState::Failed || !p.Error().isEmpty(), "a failure has a reason");
    Check(pieces.parser.State() == p.State(), "pieces give the same state");
    Check(pieces.body == whole.body, "pieces give the same body");
    Check(pieces.parser.Error() == p.Error(), "pieces give the same reason");
    Check(pieces.parser.Status() == p.Status(), "pieces give the same status");
    if (p.State() == rc::THttpResponseParser::TState::Done) {
        Check(p.HeadComplete() && p.Status() >= 200 && p.Status() <= 599, "a done answer has a final status");
        if (p.Framing() == rc::THttpResponseParser::TFraming::Length)
            Check(whole.body.size() == p.ContentLength(), "a length-framed body is complete");
    }
    return 0;
}
