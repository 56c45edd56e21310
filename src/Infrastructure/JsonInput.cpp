#include "Infrastructure/JsonInput.h"

#include <string>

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
    return nlohmann::json::parse(begin, end);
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
