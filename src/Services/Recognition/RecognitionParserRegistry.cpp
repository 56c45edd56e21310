/*
 * Finds the parser for a provider and answer format by a linear search through a table that is
 * built once, on first use, and owns its parsers until the program ends.
 */
#include "Services/Recognition/RecognitionParserRegistry.h"

#include "Services/Recognition/VolcRawParser.h"

#include <memory>
#include <vector>

namespace RecognitionParserRegistry {

namespace {

const std::vector<std::unique_ptr<RecognitionRawParser>> &parsers()
{
    // A lambda fills the list because an initializer list would copy its elements, and unique_ptr
    // cannot be copied.
    static const std::vector<std::unique_ptr<RecognitionRawParser>> table = [] {
        std::vector<std::unique_ptr<RecognitionRawParser>> list;
        list.push_back(std::make_unique<VolcRawParser>());
        return list;
    }();
    return table;
}

} // namespace

const RecognitionRawParser *parser(const QString &provider, const QString &schema)
{
    for (const auto &p : parsers())
        if (p->provider() == provider && p->supportedSchemas().contains(schema))
            return p.get();
    return nullptr;
}

const RecognitionRawParser *parser(const RecognitionRawEnvelope &envelope)
{
    return parser(envelope.provider.id, envelope.provider.responseSchema);
}

} // namespace RecognitionParserRegistry
