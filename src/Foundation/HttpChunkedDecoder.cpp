/*
 * Decodes a chunked body with a state machine that takes input cut at any byte, since state,
 * remaining size and counters live in members between calls. Control runs from the size line
 * through data and its CRLF back to the next size line, until a zero size leads to the trailer
 * section. Chunk data goes straight to the caller's function without being buffered. Extensions
 * and trailers draw on one shared count of spent bytes. The first outcome other than `more`
 * sticks, and later calls return it without reading.
 */
#include "Foundation/HttpChunkedDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Control characters other than a tab end a line early or hide one.
bool isControl(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
}

bool isTokenChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // strchr also matches the terminating NUL of its list, so NUL is ruled out separately. The
    // bound at 0x80 keeps the locale from admitting further letters.
    return u < 0x80 && (std::isalnum(u) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr) && c != '\0';
}

// Sixteen hex digits hold 64 bits; no body comes near 2^60 bytes.
constexpr int maxSizeDigits = 16;
constexpr qint64 maxSize = qint64(1) << 60;

} // namespace

HttpChunkedDecoder::Status HttpChunkedDecoder::feed(QByteArrayView bytes, const Data &data)
{
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    // Storing the status as well as returning it is what makes a failure final: the loop below
    // doesn't start again.
    const auto fail = [this](Status status) { return m_status = status; };
    const auto spend = [this](qint64 count) { return (m_spent += count) <= m_budget; };

    while (m_status == Status::more && at < end) {
        switch (m_state) {
        case State::size: {
            const char c = *at++;
            const int digit = hexValue(c);
            if (digit >= 0) {
                // Checked before multiplying: a size below 2^56 stays below 2^60 after one more
                // digit, so the arithmetic can't overflow. Leading zeros count as digits, so a
                // seventeenth digit fails even when the value is small.
                if (++m_digits > maxSizeDigits || m_size >= maxSize / 16)
                    return fail(Status::malformed);
                // "1A" gives 1, then 1 * 16 + 10 = 26.
                m_size = m_size * 16 + digit;
            } else if (m_digits == 0) {
                return fail(Status::malformed);
            } else if (c == '\r') {
                m_state = State::sizeLf;
            } else if (c == ';') {
                if (!spend(1))
                    return fail(Status::extensionsTooLarge);
                m_state = State::extension;
            } else if (c == ' ' || c == '\t') {
                m_state = State::sizeSpace;
            } else {
                return fail(Status::malformed);
            }
            break;
        }
        case State::sizeSpace: {
            // Whitespace only before an extension.
            const char c = *at++;
            if (c == ';')
                m_state = State::extension;
            else if (c != ' ' && c != '\t')
                return fail(Status::malformed);
            if (!spend(1))
                return fail(Status::extensionsTooLarge);
            break;
        }
        case State::extension: {
            // Up to the CR, in one step: a long extension is the usual attack.
            const char *stop = at;
            while (stop < end && *stop != '\r' && !isControl(*stop))
                ++stop;
            if (!spend(stop - at))
                return fail(Status::extensionsTooLarge);
            at = stop;
            // Input ran out inside the extension; the state stays, and the next call goes on from
            // here.
            if (at == end)
                break;
            if (*at++ != '\r')
                return fail(Status::malformed);
            m_state = State::sizeLf;
            break;
        }
        case State::sizeLf:
            if (*at++ != '\n')
                return fail(Status::malformed);
            // m_size needs no reset, as it has counted down to 0 by the time another size line
            // begins.
            m_digits = 0;
            m_state = m_size == 0 ? State::trailerStart : State::data;
            break;
        case State::data: {
            // With 26 bytes due and 10 at hand, 10 are passed on and 16 stay due for the next
            // call. A piece is never empty, because a zero size doesn't enter this state.
            const qint64 piece = std::min<qint64>(m_size, end - at);
            if (data && !data(QByteArrayView(at, qsizetype(piece))))
                return fail(Status::refused);
            at += piece;
            m_size -= piece;
            if (m_size == 0)
                m_state = State::dataCr;
            break;
        }
        case State::dataCr:
            if (*at++ != '\r')
                return fail(Status::malformed);
            m_state = State::dataLf;
            break;
        case State::dataLf:
            if (*at++ != '\n')
                return fail(Status::malformed);
            m_state = State::size;
            break;
        case State::trailerStart:
            if (*at == '\r') {
                ++at;
                m_state = State::finalLf;
                break;
            }
            // A line that begins with whitespace would continue the one above.
            if (*at == ' ' || *at == '\t')
                return fail(Status::malformed);
            // The byte looked at is not consumed: the trailer state reads it again as the first of
            // the field name.
            m_trailerHasColon = false;
            m_trailerNameLength = 0;
            m_state = State::trailer;
            break;
        case State::trailer: {
            const char c = *at++;
            if (!spend(1))
                return fail(Status::trailersTooLarge);
            if (c == '\r') {
                // Catches a line without a colon and one that starts with it, such as ": x".
                // Further colons belong to the value.
                if (!m_trailerHasColon || m_trailerNameLength == 0)
                    return fail(Status::malformed);
                m_state = State::trailerLf;
            } else if (isControl(c)) {
                return fail(Status::malformed);
            } else if (!m_trailerHasColon) {
                if (c == ':')
                    m_trailerHasColon = true;
                else if (isTokenChar(c))
                    ++m_trailerNameLength;
                else
                    return fail(Status::malformed);
            }
            break;
        }
        case State::trailerLf:
            if (*at++ != '\n')
                return fail(Status::malformed);
            if (!spend(2))
                return fail(Status::trailersTooLarge);
            m_state = State::trailerStart;
            break;
        case State::finalLf:
            if (*at++ != '\n')
                return fail(Status::malformed);
            // Returns at once, leaving any bytes after the final LF unread.
            return m_status = Status::done;
        }
    }
    return m_status;
}
