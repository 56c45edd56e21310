/*
 * Turns the fields of one usage task into display strings and a colour tone. The functions keep no
 * state and do not depend on each other. statusText and statusTone list the same four end states
 * and treat every other status as processing, so a new end state has to be added to both.
 */
#include "Services/Cloud/CloudUsageRowText.h"

#include "Foundation/FormatUtils.h"
#include "Foundation/Iso8601WholeSeconds.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Services/Cloud/CloudAPIError.h"

#include <QLocale>

namespace {

const QString kNone = QStringLiteral("—");

} // namespace

namespace CloudUsageRowText {

QString timeText(const std::optional<QString> &createdAt)
{
    if (!createdAt || createdAt->isEmpty())
        return kNone;
    const std::optional<QDateTime> moment = Iso8601WholeSeconds::parse(*createdAt);
    if (!moment)
        return *createdAt;
    // Converted to local time first, so the row shows the user's own clock rather than the zone in
    // the text.
    return QLocale::system().toString(moment->toLocalTime(), QLocale::ShortFormat);
}

QString durationText(const std::optional<qint64> &durationMs)
{
    if (!durationMs || *durationMs <= 0)
        return kNone;
    return FormatUtils::duration(double(*durationMs) / 1000.0);
}

QString chargedText(const std::optional<qint64> &chargedPoints)
{
    // Unlike a duration, a charge of 0 is a real value and is shown with its unit.
    if (!chargedPoints)
        return kNone;
    return QString::number(*chargedPoints) + QLatin1Char(' ') + L10n::text(L10nKeys::Cloud::pointsUnit);
}

QString statusText(CloudTaskStatus status)
{
    using namespace L10nKeys;
    switch (status) {
    case CloudTaskStatus::succeeded: return L10n::text(Cloud::usageSucceeded);
    case CloudTaskStatus::failed: return L10n::text(Cloud::usageFailed);
    case CloudTaskStatus::canceled: return L10n::text(Cloud::usageCanceled);
    case CloudTaskStatus::expired: return L10n::text(Cloud::usageExpired);
    default: break;
    }
    return L10n::text(Cloud::usageProcessing);
}

StatusTone statusTone(CloudTaskStatus status)
{
    switch (status) {
    case CloudTaskStatus::succeeded: return StatusTone::success;
    case CloudTaskStatus::failed: return StatusTone::failure;
    case CloudTaskStatus::canceled:
    case CloudTaskStatus::expired: return StatusTone::muted;
    default: break;
    }
    return StatusTone::processing;
}

std::optional<QString> note(const CloudUsageTask &task)
{
    std::optional<QString> text;
    if (task.status == CloudTaskStatus::failed) {
        // The kind of the code speaks, not the server's wording.
        text = task.errorCode ? CloudAPIError::make(*task.errorCode, task.errorMessage).errorDescription()
                              : task.errorMessage;
    } else if (task.status == CloudTaskStatus::canceled && task.chargedPoints && *task.chargedPoints > 0) {
        // Any other billing reason leaves the row without a note, even though points were charged.
        if (task.billingReason == CloudBillingReason::cancelAfterASR)
            text = L10n::text(L10nKeys::Cloud::billingCancelFull);
        else if (task.billingReason == CloudBillingReason::cancelAfterUpload)
            text = L10n::text(L10nKeys::Cloud::billingCancelHalf);
    }
    // A server message can be present but empty; returning none here lets callers test only for
    // presence and never show a blank note.
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace CloudUsageRowText
