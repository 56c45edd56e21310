/*
 * Writes an export type as its raw text and reads it back; an unlisted text becomes unknownPreset
 * without being kept, and a non-string throws.
 */
#include "Models/ExportType.h"

#include "Models/RawValueJson.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &j, const ExportType &value)
{
    RawValueJson::write(j, value);
}

void from_json(const nlohmann::json &j, ExportType &value)
{
    if (!j.is_string())
        throw RawValueJson::UnknownRawValue(RawValueTable<ExportType>::typeName, j.dump());
    value = fromRawValue<ExportType>(std::string_view(j.get_ref<const std::string &>()))
                .value_or(ExportType::unknownPreset);
}
