#pragma once
// The answer to one HTTP/1.1 GET, read as it arrives: the status line, the
// header fields and the body in its framing (Content-Length, chunked, or up
// to the end of the connection). Knows no socket: bytes go in, body bytes
// come out. Sizes are bounded and anything malformed fails with a reason;
// a body cut before its end (fewer bytes than announced, a chunk or the
// closing chunk missing) fails when the connection ends.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace rc {

class THttpResponseParser {
public:
    enum class TState { Head, Body, Done, Failed };
    enum class TFraming { None, Length, Chunked, Close };

    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;   // status line, fields, trailers
    static constexpr int kMaxFields = 100;
    static constexpr qsizetype kMaxChunkLine = 1024;        // size and extensions

    // Reads `size` bytes at `data`. The body bytes among them are moved to
    // the front of `data`, in order (the body is never longer than what
    // carries it); returns their count. Bytes after the end of the answer
    // are ignored.
    qsizetype Feed(char* data, qsizetype size);
    // The connection ended: the answer is complete when it was delimited by
    // the end, or already done; otherwise it failed.
    void End();
    // For an answer whose body is not wanted (an error status): done now.
    void SkipBody();

    TState State() const { return state_; }
    bool HeadComplete() const { return headDone_; }
    const QString& Error() const { return error_; }
    int Status() const { return status_; }
    const QByteArray& Reason() const { return reason_; }
    const QList<QPair<QByteArray, QByteArray>>& Fields() const { return fields_; }
    // The first field of that name (case-insensitive), null when absent.
    QByteArray Field(const QByteArray& name) const;
    TFraming Framing() const { return framing_; }
    qint64 ContentLength() const { return contentLength_; }  // -1 when not given
    qint64 BodyBytes() const { return bodyBytes_; }
    // While the body is framed by its length or by the end of the
    // connection, every further byte up to this many is body, unchanged
    // (-1: no limit); 0 otherwise.
    qint64 PlainBodyLeft() const;

private:
    enum class TChunk { Size, Data, DataEnd, Trailer };

    void Fail(const QString& reason);
    // A complete line of the head (without its end); false when it failed.
    bool HeadLine(const QByteArray& line);
    bool StatusLine(const QByteArray& line);
    bool FieldLine(const QByteArray& line);
    // The head is complete: decides the framing.
    void HeadEnd();
    bool ChunkSizeLine(const QByteArray& line);
    // Takes bytes into line_ up to LF; true when a line is complete (in
    // line_, end removed). Fails when it grows beyond `limit`.
    bool TakeLine(const char*& p, const char* end, qsizetype limit);

    TState state_ = TState::Head;
    bool headDone_ = false;
    bool statusSeen_ = false;
    QString error_;
    int status_ = 0;
    int minorVersion_ = 1;
    QByteArray reason_;
    QList<QPair<QByteArray, QByteArray>> fields_;
    TFraming framing_ = TFraming::None;
    qint64 contentLength_ = -1;
    qint64 remaining_ = 0;  // of the body (Length) or of the chunk (Chunked)
    qint64 bodyBytes_ = 0;
    qsizetype headBytes_ = 0;
    TChunk chunk_ = TChunk::Size;
    QByteArray line_;
};

}  // namespace rc
