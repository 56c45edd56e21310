/*
 * Turns the service's price list JSON into CloudPricing and its nested records, then answers from
 * it which support contact to show and how long the audio may be. The fromJson functions hand a
 * table of field readers to readRecord, and CloudPricing reaches the nested tables through
 * recordsField, recordField and record. The tables are function-local statics, built on the first
 * call and shared afterwards, so they must hold nothing that depends on one reply.
 */
#include "Models/Cloud/CloudPricing.h"

#include "Models/Cloud/CloudJsonReading.h"

#include <nlohmann/json.hpp>

using namespace JsonFields;
using namespace CloudJsonReading;

QString CloudPricePreset::id() const
{
    // 600 fen for 500 points labelled "A" gives "600-500-A"; a preset with nothing set gives
    // "-1--1-". Presets with equal fields share an id.
    return QString::number(amountFen.value_or(-1)) + QLatin1Char('-') + QString::number(points.value_or(-1))
           + QLatin1Char('-') + label.value_or(QString());
}

CloudPricePreset CloudPricePreset::fromJson(const nlohmann::json &j)
{
    using R = CloudPricePreset;
    static const FieldTable<R> fields{
        optionalField("amountFen", &R::amountFen),
        optionalField("points", &R::points),
        optionalField("label", &R::label),
    };
    return readRecord(j, fields);
}

CloudBilling CloudBilling::fromJson(const nlohmann::json &j)
{
    using R = CloudBilling;
    static const FieldTable<R> fields{
        optionalField("priceLiPerMinute", &R::priceLiPerMinute),
        defaultedField("pointsPerMinute", &R::pointsPerMinute),
        defaultedField("maxDurationMs", &R::maxDurationMs),
        optionalField("maxAudioSizeBytes", &R::maxAudioSizeBytes),
    };
    return readRecord(j, fields);
}

CloudRetention CloudRetention::fromJson(const nlohmann::json &j)
{
    using R = CloudRetention;
    static const FieldTable<R> fields{
        optionalField("resultMinutes", &R::resultMinutes),
        optionalField("uploadExpireMinutes", &R::uploadExpireMinutes),
    };
    return readRecord(j, fields);
}

CloudPricing CloudPricing::fromJson(const nlohmann::json &j)
{
    using R = CloudPricing;
    static const FieldTable<R> fields{
        defaultedField("pointsPerYuan", &R::pointsPerYuan),
        optionalField("minAmountFen", &R::minAmountFen),
        optionalField("maxAmountFen", &R::maxAmountFen),
        optionalField("balanceCapPoints", &R::balanceCapPoints),
        recordsField("presets", &R::presets),
        ruledField("billing", &R::billing,
                   [](const nlohmann::json &object, const char *key) {
                       // billing is not optional, so an absent or null key has to become a value
                       // here: 0 points per minute and a limit of 18,000,000 ms.
                       return record<CloudBilling>(object, key).value_or(CloudBilling::empty());
                   }),
        recordField("retention", &R::retention),
        optionalField("announcement", &R::announcement),
        // Any JSON at all: shown as far as supportDisplayText can make sense of it.
        ruledField("support", &R::support,
                   [](const nlohmann::json &object, const char *key) -> std::optional<SubtitleJSONValue> {
                       const auto it = object.find(key);
                       if (it == object.end() || it->is_null())
                           return std::nullopt;
                       return SubtitleJSONValue::fromJson(*it);
                   }),
        defaultedField("maintenanceMode", &R::maintenanceMode),
    };
    CloudPricing pricing = readRecord(j, fields);
    // Stamped after parsing, and compared by operator== like the other fields, so two reads of the
    // same JSON normally differ.
    pricing.fetchedAt = QDateTime::currentDateTimeUtc();
    return pricing;
}

std::optional<QString> CloudPricing::supportDisplayText() const
{
    if (!support)
        return std::nullopt;
    if (const QString *text = support->asString())
        return text->isEmpty() ? std::nullopt : std::optional<QString>(*text);
    if (const auto *object = support->asObject()) {
        // The order is the priority: with "email" empty and "url" set, the loop passes over the
        // first and returns the second. Values that are not text are skipped, not converted.
        for (const char *key : {"email", "wechat", "weChat", "url", "name"}) {
            const auto it = object->find(QString::fromLatin1(key));
            if (it == object->end())
                continue;
            if (const QString *text = it->second.asString(); text && !text->isEmpty())
                return *text;
        }
    }
    return std::nullopt;
}

qint64 CloudPricing::maxDurationMs(const std::optional<CloudPricing> &pricing)
{
    // A loaded list's limit is returned as read, even 0; the default applies only without a list.
    return pricing ? pricing->billing.maxDurationMs : CloudBilling::empty().maxDurationMs;
}
