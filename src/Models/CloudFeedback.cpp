/*
 * Converts feedback receipts, single entries and pages of entries between JSON and records.
 * Reading is strict: apart from the reply text and its time, each field is required. A page reads
 * and writes its entries through CloudFeedbackItem, so a change to an entry's fields reaches pages
 * as well.
 */
#include "Models/CloudFeedback.h"

#include "Models/CloudJsonReading.h"

using namespace JsonFields;

CloudFeedbackSubmission CloudFeedbackSubmission::fromJson(const nlohmann::json &j)
{
    // Braced values are evaluated left to right, in the order of the struct's members; reordering
    // either side would mix up the number and the token.
    return {required<QString>(j, "feedbackNo"), required<QString>(j, "feedbackToken"), required<qint64>(j, "createAt")};
}

nlohmann::json CloudFeedbackSubmission::toJson() const
{
    return {{"feedbackNo", text(feedbackNo)}, {"feedbackToken", text(feedbackToken)}, {"createAt", createAt}};
}

CloudFeedbackItem CloudFeedbackItem::fromJson(const nlohmann::json &j)
{
    CloudFeedbackItem i;
    i.feedbackNo = required<QString>(j, "feedbackNo");
    i.channel = required<qint64>(j, "channel");
    i.category = required<qint64>(j, "category");
    i.status = required<qint64>(j, "status");
    i.content = required<QString>(j, "content");
    // An entry without an answer is valid, so both reply fields may be absent.
    i.replyContent = optional<QString>(j, "replyContent");
    i.repliedAt = optional<qint64>(j, "repliedAt");
    i.createAt = required<qint64>(j, "createAt");
    i.updateAt = required<qint64>(j, "updateAt");
    return i;
}

nlohmann::json CloudFeedbackItem::toJson() const
{
    nlohmann::json j = {{"feedbackNo", text(feedbackNo)}, {"channel", channel}, {"category", category},
                        {"status", status}, {"content", text(content)}, {"createAt", createAt},
                        {"updateAt", updateAt}};
    putOptional(j, "replyContent", replyContent);
    putOptional(j, "repliedAt", repliedAt);
    return j;
}

CloudFeedbackPage CloudFeedbackPage::fromJson(const nlohmann::json &j)
{
    // Needed before find(), which returns end() for a value that is not an object; a list would
    // otherwise be reported as a missing "items".
    requireObject(j);
    CloudFeedbackPage p;
    const auto it = j.find("items");
    if (it == j.end())
        throw ReadError("/items", "missing key");
    // The added path places an error inside an entry below "/items".
    p.items = withPath("/items", [&] { return CloudJsonReading::recordList<CloudFeedbackItem>(*it); });
    p.total = required<qint64>(j, "total");
    p.page = required<qint64>(j, "page");
    p.perPage = required<qint64>(j, "perPage");
    return p;
}

nlohmann::json CloudFeedbackPage::toJson() const
{
    // Made an array at once, so a page without entries writes [] and not null.
    nlohmann::json items = nlohmann::json::array();
    // The local array hides the member of the same name, hence this->.
    for (const auto &item : this->items)
        items.push_back(item.toJson());
    return {{"items", items}, {"total", total}, {"page", page}, {"perPage", perPage}};
}
