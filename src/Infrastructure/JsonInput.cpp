#include "Infrastructure/JsonInput.h"

#include <string>

namespace JsonInput {

namespace {

// One pass over the text counting the arrays and objects open at each point
// (outside strings). A parser callback could enforce the limit too, but
// nlohmann's callback parser rescans the enclosing container at the end of
// every object, which makes a long array of objects quadratic.
void checkDepth(const char *begin, const char *end)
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
                throw nlohmann::json::parse_error::create(
                    101, std::size_t(p - begin) + 1,
                    "arrays and objects nested deeper than " + std::to_string(maxDepth) + " levels", nullptr);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

} // namespace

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
