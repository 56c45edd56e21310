#include "Foundation/JsonInput.h"

#include "Foundation/ErrorTextExcerpt.h"

#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace JsonInput {

namespace {

// One pass over the text counting the arrays and objects open at each point
// (outside strings). A parser callback could enforce the limit too, but
// nlohmann's callback parser rescans the enclosing container at the end of
// every object, which makes a long array of objects quadratic. Gives the
// offset of the bracket that opens one level too many, or -1.
std::ptrdiff_t tooDeepAt(const char *begin, const char *end)
{
    int depth = 0;
    bool inString = false;
    for (const char *p = begin; p < end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\')
                ++p;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return p - begin;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return -1;
}

void checkDepth(const char *begin, const char *end)
{
    if (const std::ptrdiff_t at = tooDeepAt(begin, end); at >= 0)
        throw nlohmann::json::parse_error::create(
            101, std::size_t(at) + 1,
            "arrays and objects nested deeper than " + std::to_string(maxDepth) + " levels", nullptr);
}

// Walks a text without building anything, so no depth matters; notes whether
// the first thing that stopped it was a number out of the range of a double.
struct LimitProbe : nlohmann::json_sax<nlohmann::json> {
    bool numberOverflow = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t &) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::json::exception &error) override
    {
        numberOverflow = dynamic_cast<const nlohmann::json::out_of_range *>(&error) != nullptr;
        return false;
    }
};

// The library quotes the token it stopped at in full ("last read: '…'",
// "number overflow parsing '…'"), and the token of an unterminated string is
// all the rest of the text: a broken file or answer of hundreds of megabytes
// would go whole into a message that is logged and shown. Gives `message`
// with that quote cut to an excerpt; none when the quote is short already.
std::optional<std::string> withShortQuote(const std::string &message)
{
    static constexpr std::string_view openers[] = {"; last read: '", "number overflow parsing '"};
    for (const std::string_view opener : openers) {
        const std::size_t at = message.find(opener);
        if (at == std::string::npos)
            continue;
        const std::size_t begin = at + opener.size();
        // What the parser expected may follow the quote, itself quoted.
        std::size_t end = message.rfind("'; expected ");
        if (end == std::string::npos || end < begin)
            end = message.rfind('\'');
        if (end == std::string::npos || end < begin)
            return std::nullopt;
        const std::string_view quoted(message.data() + begin, end - begin);
        const std::string excerpt = ErrorTextExcerpt::ofUtf8(quoted);
        if (excerpt == quoted)
            return std::nullopt;
        return message.substr(0, begin) + excerpt + message.substr(end);
    }
    return std::nullopt;
}

// Throws `error` again with its quote cut short, same kind, id and position;
// returns when there is nothing to cut.
void throwWithShortQuote(const nlohmann::json::parse_error &error)
{
    // "[json.exception.parse_error.101] parse error at line 1, column 9: <message>"
    const std::string what = error.what();
    const std::size_t headEnd = what.find(": ");
    if (headEnd == std::string::npos)
        return;
    const std::optional<std::string> message = withShortQuote(what.substr(headEnd + 2));
    if (!message)
        return;
    const std::string head = what.substr(0, headEnd);
    unsigned long long line = 0;
    unsigned long long column = 0;
    const std::size_t place = head.find(" at line ");
    if (place != std::string::npos
        && std::sscanf(head.c_str() + place, " at line %llu, column %llu", &line, &column) == 2 && line > 0) {
        const nlohmann::detail::position_t position{error.byte, std::size_t(column), std::size_t(line - 1)};
        throw nlohmann::json::parse_error::create(error.id, position, *message, nullptr);
    }
    throw nlohmann::json::parse_error::create(error.id, error.byte, *message, nullptr);
}

void throwWithShortQuote(const nlohmann::json::out_of_range &error)
{
    // "[json.exception.out_of_range.406] <message>"
    const std::string what = error.what();
    const std::size_t headEnd = what.find("] ");
    if (headEnd == std::string::npos)
        return;
    if (const std::optional<std::string> message = withShortQuote(what.substr(headEnd + 2)))
        throw nlohmann::json::out_of_range::create(error.id, *message, nullptr);
}

} // namespace

bool withinDepth(const QByteArray &text) { return tooDeepAt(text.constData(), text.constData() + text.size()) < 0; }

bool exceedsLimits(const QByteArray &text)
{
    LimitProbe probe;
    // Well-formed at any depth, or stopped by a number too large: JSON beyond our limits.
    if (nlohmann::json::sax_parse(text.constData(), text.constData() + text.size(), &probe))
        return !withinDepth(text);
    return probe.numberOverflow;
}

nlohmann::json parse(const char *begin, const char *end)
{
    // The parser keeps its own nesting on the heap; the check stops a deep text
    // before anything recursive (copying, comparing, destroying) sees it.
    checkDepth(begin, end);
    try {
        return nlohmann::json::parse(begin, end);
    } catch (const nlohmann::json::parse_error &error) {
        throwWithShortQuote(error);
        throw;
    } catch (const nlohmann::json::out_of_range &error) {
        throwWithShortQuote(error);
        throw;
    }
}

nlohmann::json parse(const QByteArray &text)
{
    return parse(text.constData(), text.constData() + text.size());
}

nlohmann::json parseOrDiscarded(const QByteArray &text)
{
    try {
        return parse(text);
    } catch (const nlohmann::json::exception &) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
}

} // namespace JsonInput

QString JsonInput::text(std::string_view utf8)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}
