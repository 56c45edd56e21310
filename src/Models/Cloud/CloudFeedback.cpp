/*
 * Converts feedback submissions, items and pages between JSON and structs. Reading is driven by
 * field tables that name each key, its member and whether it must be present. Writing is spelled
 * out by hand, with a page calling toJson() on its items, so a new field has to be added in both
 * directions.
 */
#include "Models/Cloud/CloudFeedback.h"

#include "Models/Cloud/CloudJsonReading.h"

#include <nlohmann/json.hpp>

using namespace JsonFields;
using namespace CloudJsonReading;

CloudFeedbackSubmission CloudFeedbackSubmission::fromJson(const nlohmann::json &j)
{
    using R = CloudFeedbackSubmission;
    static const FieldTable<R> fields{
        requiredField("feedbackNo", &R::feedbackNo),
        requiredField("feedbackToken", &R::feedbackToken),
        requiredField("createAt", &R::createAt),
    };
    return readRecord(j, fields);
}

CloudFeedbackItem CloudFeedbackItem::fromJson(const nlohmann::json &j)
{
    using R = CloudFeedbackItem;
    // The two reply fields are optional, so an item without an answer is still valid; the other
    // seven must be present.
    static const FieldTable<R> fields{
        requiredField("feedbackNo", &R::feedbackNo),
        requiredField("channel", &R::channel),
        requiredField("category", &R::category),
        requiredField("status", &R::status),
        requiredField("content", &R::content),
        optionalField("replyContent", &R::replyContent),
        optionalField("repliedAt", &R::repliedAt),
        requiredField("createAt", &R::createAt),
        requiredField("updateAt", &R::updateAt),
    };
    return readRecord(j, fields);
}

nlohmann::json CloudFeedbackItem::toJson() const
{
    nlohmann::json j = {{"feedbackNo", text(feedbackNo)}, {"channel", channel}, {"category", category},
                        {"status", status}, {"content", text(content)}, {"createAt", createAt},
                        {"updateAt", updateAt}};
    // Handled apart from the fixed keys because these two members may hold no value.
    putOptional(j, "replyContent", replyContent);
    putOptional(j, "repliedAt", repliedAt);
    return j;
}

CloudFeedbackPage CloudFeedbackPage::fromJson(const nlohmann::json &j)
{
    using R = CloudFeedbackPage;
    static const FieldTable<R> fields{
        requiredRecordsField("items", &R::items),
        requiredField("total", &R::total),
        requiredField("page", &R::page),
        requiredField("perPage", &R::perPage),
    };
    return readRecord(j, fields);
}

nlohmann::json CloudFeedbackPage::toJson() const
{
    // Starts as an array so that a page without items writes [] and not null. The local name hides
    // the member, which is why the loop says this->items.
    nlohmann::json items = nlohmann::json::array();
    for (const auto &item : this->items)
        items.push_back(item.toJson());
    return {{"items", items}, {"total", total}, {"page", page}, {"perPage", perPage}};
}
