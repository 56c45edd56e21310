/*
 * Copies a JSON value into shared constant storage and compares by content.
 */
#include "Models/PreservedJson.h"

#include <nlohmann/json.hpp>

PreservedJson::PreservedJson(const nlohmann::json &value) : m_value(std::make_shared<const nlohmann::json>(value)) {}

bool operator==(const PreservedJson &a, const PreservedJson &b)
{
    // Copies share one pointer, which spares them the deep comparison.
    return a.m_value == b.m_value || *a.m_value == *b.m_value;
}
