/*
 * Reads the price list with its presets, billing rules and retention times, and answers two
 * questions about it: which support contact to show and how long a recording may be. Limits that
 * may be absent stay optional, so callers can tell "no limit given" from 0. The billing part is
 * filled in even when absent, which lets maxDurationMs() read it without a check.
 */
#include "Models/CloudPricing.h"

#include "Models/CloudJsonReading.h"

using namespace JsonFields;

QString CloudPricePreset::id() const
{
    // Amount 1000, 1200 points and the label "Hot" give "1000-1200-Hot"; with all three absent the
    // id is "-1--1-". Presets that agree in all three values share an id.
    return QString::number(amountFen.value_or(-1)) + QLatin1Char('-') + QString::number(points.value_or(-1))
           + QLatin1Char('-') + label.value_or(QString());
}

CloudPricePreset CloudPricePreset::fromJson(const nlohmann::json &j)
{
    CloudPricePreset p;
    p.amountFen = optional<qint64>(j, "amountFen");
    p.points = optional<qint64>(j, "points");
    p.label = optional<QString>(j, "label");
    return p;
}

CloudBilling CloudBilling::fromJson(const nlohmann::json &j)
{
    CloudBilling b;
    b.priceLiPerMinute = optional<double>(j, "priceLiPerMinute");
    b.pointsPerMinute = optional<qint64>(j, "pointsPerMinute").value_or(0);
    // 18,000,000 ms are 5 hours.
    b.maxDurationMs = optional<qint64>(j, "maxDurationMs").value_or(18'000'000);
    b.maxAudioSizeBytes = optional<qint64>(j, "maxAudioSizeBytes");
    return b;
}

CloudRetention CloudRetention::fromJson(const nlohmann::json &j)
{
    CloudRetention r;
    r.resultMinutes = optional<qint64>(j, "resultMinutes");
    r.uploadExpireMinutes = optional<qint64>(j, "uploadExpireMinutes");
    return r;
}


CloudPricing CloudPricing::fromJson(const nlohmann::json &j)
{
    CloudPricing p;
    p.pointsPerYuan = optional<qint64>(j, "pointsPerYuan").value_or(100);
    p.minAmountFen = optional<qint64>(j, "minAmountFen");
    p.maxAmountFen = optional<qint64>(j, "maxAmountFen");
    p.balanceCapPoints = optional<qint64>(j, "balanceCapPoints");
    p.presets = CloudJsonReading::records<CloudPricePreset>(j, "presets");
    p.billing = CloudJsonReading::record<CloudBilling>(j, "billing").value_or(CloudBilling::empty());
    p.retention = CloudJsonReading::record<CloudRetention>(j, "retention");
    p.announcement = optional<QString>(j, "announcement");
    // Kept as a general JSON value because it may be a plain text or an object;
    // supportDisplayText() sorts that out later.
    if (const auto it = j.find("support"); it != j.end() && !it->is_null())
        p.support = SubtitleJSONValue::fromJson(*it);
    p.maintenanceMode = optional<bool>(j, "maintenanceMode").value_or(false);
    // Taken from the local clock and not from the reply, so reading the same JSON twice gives
    // records with different times.
    p.fetchedAt = QDateTime::currentDateTimeUtc();
    return p;
}

std::optional<QString> CloudPricing::supportDisplayText() const
{
    if (!support)
        return std::nullopt;
    // A plain text ends the search here, even an empty one, which gives none.
    if (const QString *text = support->asString())
        return text->isEmpty() ? std::nullopt : std::optional<QString>(*text);
    if (const auto *object = support->asObject()) {
        // The order is the preference: an object with an empty "email" and a filled "wechat" shows
        // the latter. Values that are not texts are passed over.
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
    return pricing ? pricing->billing.maxDurationMs : CloudBilling::empty().maxDurationMs;
}
