/*
 * Checks the functions that turn a cloud usage record into the texts of a row: duration, charge,
 * time, status and note. They are called directly with plain values, without widgets or a client.
 * Expected wording is looked up through L10n when the test runs, so the checks do not depend on
 * the active language. Values that are missing or unusable must still give a row something to
 * show, or no note at all.
 */
#include "Services/Cloud/CloudUsageRowText.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/CloudError.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace {

namespace K = L10nKeys::Cloud;
// Stands for a value that is not known, as opposed to a known zero.
const QString kDash = QStringLiteral("—");

TEST(CloudUsageRowTextTest, MissingAndUnusableValuesNeverFailARow)
{
    struct DurationCase {
        std::optional<qint64> ms;
        QString expected;
    };
    // Zero and negative lengths count as unknown, but 999 ms is a real length and shows as
    // 0:00:00. Part seconds are dropped, so 59,999 ms gives 0:00:59. Hours are not padded and may
    // take two digits.
    const std::vector<DurationCase> durations = {
        {std::nullopt, kDash},       {0, kDash},
        {-5, kDash},                 {999, QStringLiteral("0:00:00")},
        {59'999, QStringLiteral("0:00:59")}, {3'723'000, QStringLiteral("1:02:03")},
        {36'000'000, QStringLiteral("10:00:00")},
    };
    for (const DurationCase &c : durations)
        EXPECT_EQ(CloudUsageRowText::durationText(c.ms), c.expected) << c.ms.value_or(-1);

    const QString unit = L10n::text(K::pointsUnit);
    EXPECT_EQ(CloudUsageRowText::chargedText(std::nullopt), kDash);
    // Zero points is a known charge and keeps its unit; only a missing charge becomes a dash.
    EXPECT_EQ(CloudUsageRowText::chargedText(0), QStringLiteral("0 ") + unit);
    EXPECT_EQ(CloudUsageRowText::chargedText(1234567), QStringLiteral("1234567 ") + unit) << "no grouping";

    EXPECT_EQ(CloudUsageRowText::timeText(std::nullopt), kDash);
    EXPECT_EQ(CloudUsageRowText::timeText(QString()), kDash);
    // Fractional seconds are not read: shown exactly as received.
    EXPECT_EQ(CloudUsageRowText::timeText(QStringLiteral("2024-05-01T08:30:00.123Z")),
              QStringLiteral("2024-05-01T08:30:00.123Z"));
    // Text that cannot be read as a time is passed through, not replaced by a dash.
    EXPECT_EQ(CloudUsageRowText::timeText(QStringLiteral("yesterday")), QStringLiteral("yesterday"));
    // A readable UTC time is shown in local time and the system's short format. The expected text
    // is made the same way, so the test holds in any time zone.
    const QDateTime moment(QDate(2024, 5, 1), QTime(8, 30), QTimeZone::utc());
    EXPECT_EQ(CloudUsageRowText::timeText(QStringLiteral("2024-05-01T08:30:00Z")),
              QLocale::system().toString(moment.toLocalTime(), QLocale::ShortFormat));
}

TEST(CloudUsageRowTextTest, StatusTextsTonesAndNotes)
{
    using Tone = CloudUsageRowText::StatusTone;
    struct StatusCase {
        CloudTaskStatus status;
        // Points at the key; the text itself is looked up in the loop below.
        const L10nKey *key;
        Tone tone;
    };
    // Canceling, queued and unknown share one text and tone, so a status that is not recognized
    // looks unfinished, not failed.
    const std::vector<StatusCase> statuses = {
        {CloudTaskStatus::succeeded, &K::usageSucceeded, Tone::success},
        {CloudTaskStatus::failed, &K::usageFailed, Tone::failure},
        {CloudTaskStatus::canceled, &K::usageCanceled, Tone::muted},
        {CloudTaskStatus::expired, &K::usageExpired, Tone::muted},
        {CloudTaskStatus::canceling, &K::usageProcessing, Tone::processing},
        {CloudTaskStatus::queued, &K::usageProcessing, Tone::processing},
        {CloudTaskStatus::unknown, &K::usageProcessing, Tone::processing},
    };
    for (const StatusCase &c : statuses) {
        EXPECT_EQ(CloudUsageRowText::statusText(c.status), L10n::text(*c.key));
        EXPECT_EQ(CloudUsageRowText::statusTone(c.status), c.tone);
    }

    struct NoteCase {
        const char *name;
        CloudTaskStatus status;
        CloudBillingReason reason;
        std::optional<qint64> charged;
        std::optional<qint64> errorCode;
        std::optional<QString> errorMessage;
        // Empty means that the row has no note, which is not equal to a note with empty text.
        std::optional<QString> expected;
    };
    // Markup in a server message must come back character for character, neither stripped nor
    // escaped.
    const QString server = QStringLiteral("<b>server says</b>");
    // A canceled task gets a note only for a charge above zero and a reason that explains it: 12
    // points after recognition does, 0 or no charge does not. For a failed task any code beats the
    // server's message, so 42901 gives the rate limit text. Code 0 and the unlisted 77777 give the
    // internal error text, and the message is used only when there is no code.
    const std::vector<NoteCase> notes = {
        {"cancel after recognition, charged", CloudTaskStatus::canceled, CloudBillingReason::cancelAfterASR, 12, {}, {},
         L10n::text(K::billingCancelFull)},
        {"cancel after upload, charged", CloudTaskStatus::canceled, CloudBillingReason::cancelAfterUpload, 6, {}, {},
         L10n::text(K::billingCancelHalf)},
        {"cancel, nothing charged", CloudTaskStatus::canceled, CloudBillingReason::cancelAfterASR, 0, {}, {}, {}},
        {"cancel, no charge known", CloudTaskStatus::canceled, CloudBillingReason::cancelAfterASR, {}, {}, {}, {}},
        {"cancel, free reason", CloudTaskStatus::canceled, CloudBillingReason::legacyCancelFree, 12, {}, {}, {}},
        {"failed, nothing known", CloudTaskStatus::failed, CloudBillingReason::none, {}, {}, {}, {}},
        {"failed, message only", CloudTaskStatus::failed, CloudBillingReason::none, {}, {}, server, server},
        {"failed, rate limited", CloudTaskStatus::failed, CloudBillingReason::none, {}, 42901, server,
         L10n::text(L10nKeys::CloudError::rateLimited)},
        {"failed, code 0", CloudTaskStatus::failed, CloudBillingReason::none, {}, 0, server,
         L10n::text(L10nKeys::CloudError::internalError)},
        {"failed, unlisted code", CloudTaskStatus::failed, CloudBillingReason::none, {}, 77777, {},
         L10n::text(L10nKeys::CloudError::internalError)},
        {"failed, too large", CloudTaskStatus::failed, CloudBillingReason::none, {}, 41301, {},
         L10n::text(L10nKeys::CloudError::tooLarge)},
        {"canceling never has a note", CloudTaskStatus::canceling, CloudBillingReason::cancelAfterASR, 12, 42901,
         server, {}},
    };
    // A new task for each case, so nothing is left over from the one before.
    for (const NoteCase &c : notes) {
        CloudUsageTask task;
        task.taskId = QStringLiteral("t");
        task.status = c.status;
        task.billingReason = c.reason;
        task.chargedPoints = c.charged;
        task.errorCode = c.errorCode;
        task.errorMessage = c.errorMessage;
        EXPECT_EQ(CloudUsageRowText::note(task), c.expected) << c.name;
    }
}

} // namespace
