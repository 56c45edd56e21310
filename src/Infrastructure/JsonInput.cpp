#include "Infrastructure/JsonInput.h"

#include <string>

namespace JsonInput {

nlohmann::json parse(const char *begin, const char *end)
{
    // The parser itself keeps its nesting on the heap; the callback stops it
    // at the first container below the limit, before anything recursive sees it.
    const nlohmann::json::parser_callback_t limitDepth = [](int depth, nlohmann::json::parse_event_t event,
                                                            nlohmann::json &) {
        // `depth` counts the containers around the one that starts.
        if ((event == nlohmann::json::parse_event_t::object_start
             || event == nlohmann::json::parse_event_t::array_start)
            && depth >= maxDepth)
            throw nlohmann::json::parse_error::create(
                101, 0, "arrays and objects nested deeper than " + std::to_string(maxDepth) + " levels", nullptr);
        return true;
    };
    return nlohmann::json::parse(begin, end, limitDepth);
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
