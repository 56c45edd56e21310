#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The records of the feedback calls of the cloud service. Required members
// must be present with their JSON type; optional ones may be missing or null.
// Each writes back to the same JSON, an absent optional left out.

// The answer to a feedback post.
struct CloudFeedbackSubmission {
    QString feedbackNo;
    QString feedbackToken; // sent as "X-Feedback-Token" from then on
    qint64 createAt = 0;   // seconds since 1970 UTC

    static CloudFeedbackSubmission fromJson(const nlohmann::json &j);
    bool operator==(const CloudFeedbackSubmission &) const = default;
};

// One earlier piece of feedback; identity by feedbackNo.
struct CloudFeedbackItem {
    QString feedbackNo;
    qint64 channel = 1;
    qint64 category = 0;
    qint64 status = 0;
    QString content;
    std::optional<QString> replyContent;
    std::optional<qint64> repliedAt;
    qint64 createAt = 0;
    qint64 updateAt = 0;

    static CloudFeedbackItem fromJson(const nlohmann::json &j);
    nlohmann::json toJson() const;
    bool operator==(const CloudFeedbackItem &) const = default;
};

// One page of the feedback history.
struct CloudFeedbackPage {
    QList<CloudFeedbackItem> items;
    qint64 total = 0;
    qint64 page = 1;
    qint64 perPage = 0;

    static CloudFeedbackPage fromJson(const nlohmann::json &j);
    nlohmann::json toJson() const;
    bool operator==(const CloudFeedbackPage &) const = default;
};
