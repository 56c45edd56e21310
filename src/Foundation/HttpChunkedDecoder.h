#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <functional>

// Takes an HTTP/1.1 chunked body apart as its bytes arrive, strictly: a
// chunk-size line is hex digits, an optional extension and CRLF, the data is
// followed by CRLF, and the trailer section is field lines ending in CRLF up
// to an empty one. Anything else (a bare LF, a NUL, a size that would not fit
// in 60 bits) is malformed: a lenient reading could find another body than a
// proxy in between does.
//
// Extensions and trailers are only counted, never kept; together they may
// hold at most `metadataBudget` bytes, so a peer that never ends them costs
// neither memory nor an endless exchange.
class HttpChunkedDecoder
{
public:
    enum class Status {
        more,                // the body goes on
        done,                // the last chunk and the trailers are in
        malformed,           // not chunked framing
        extensionsTooLarge,  // chunk extensions past the budget
        trailersTooLarge,    // trailers past the budget
        refused,             // the data function said stop
    };
    // Each piece of chunk data as it comes; false stops the decoding.
    using Data = std::function<bool(QByteArrayView)>;

    explicit HttpChunkedDecoder(qint64 metadataBudget) : m_budget(metadataBudget) {}

    // Feeds the next bytes of the body as they came from the connection.
    // After anything but `more` the decoder takes no more bytes; what follows
    // the end of the body is not looked at.
    Status feed(QByteArrayView bytes, const Data &data);

    Status status() const { return m_status; }

private:
    enum class State { size, sizeSpace, extension, sizeLf, data, dataCr, dataLf, trailerStart, trailer, trailerLf, finalLf };

    qint64 m_budget;
    qint64 m_spent = 0;
    State m_state = State::size;
    Status m_status = Status::more;
    qint64 m_size = 0;
    int m_digits = 0;
    bool m_trailerHasColon = false;
    qint64 m_trailerNameLength = 0;
};
