#pragma once

#include "Services/Cloud/CloudAPIClient.h"

#include <QCoroSignal>
#include <QObject>
#include <QStringList>

#include <deque>
#include <variant>

// A cloud client whose price list, account and usage answers the test sets in
// advance, each either a value or a CloudAPIError. With `held`, account answers
// wait until release() so a test can change things while one is on its way.
class ScriptedCloudClient : public QObject, public CloudAPIClient
{
    Q_OBJECT

public:
    ScriptedCloudClient() : CloudAPIClient(QUrl(QStringLiteral("https://cloud.invalid"))) {}

    std::variant<CloudPricing, CloudAPIError> pricingAnswer = CloudPricing{};
    // Per key; a key without an entry answers invalidAPIKey.
    QMap<QString, std::variant<CloudAccount, CloudAPIError>> accounts;
    std::variant<QList<CloudUsageTask>, CloudAPIError> usageAnswer = QList<CloudUsageTask>{};
    bool held = false;
    // "pricing", "account <key>", "tasks <key> <limit>" in the order asked.
    QStringList calls;

    void release() { Q_EMIT released(); }
    // With `holdTasks`, usage answers wait until releaseTasks().
    bool holdTasks = false;
    void releaseTasks() { Q_EMIT tasksReleased(); }

    QCoro::Task<CloudPricing> pricing() override
    {
        calls << QStringLiteral("pricing");
        const auto answer = pricingAnswer;
        if (const auto *error = std::get_if<CloudAPIError>(&answer))
            throw *error;
        CloudPricing pricing = std::get<CloudPricing>(answer);
        co_return pricing;
    }

    QCoro::Task<CloudAccount> account(QString apiKey) override
    {
        calls << QStringLiteral("account ") + apiKey;
        if (held) {
            auto waiting = qCoro(this, &ScriptedCloudClient::released);
            co_await waiting;
        }
        const auto answer = accounts.value(apiKey, CloudAPIError(40101, CloudAPIError::Kind::invalidAPIKey));
        if (const auto *error = std::get_if<CloudAPIError>(&answer))
            throw *error;
        co_return std::get<CloudAccount>(answer);
    }

    QCoro::Task<QList<CloudUsageTask>> recentTasks(QString apiKey, qint64 limit) override
    {
        calls << QStringLiteral("tasks %1 %2").arg(apiKey).arg(limit);
        if (holdTasks) {
            auto waiting = qCoro(this, &ScriptedCloudClient::tasksReleased);
            co_await waiting;
        }
        const auto answer = usageAnswer;
        if (const auto *error = std::get_if<CloudAPIError>(&answer))
            throw *error;
        co_return std::get<QList<CloudUsageTask>>(answer);
    }

    // Feedback: answers taken in order; with none left a post answers a
    // submission with token "token-1" and a history read an empty page.
    std::deque<std::variant<CloudFeedbackSubmission, CloudAPIError>> submitAnswers;
    std::deque<std::variant<CloudFeedbackPage, CloudAPIError>> pageAnswers;
    // With `holdFeedback`, feedback calls wait until releaseFeedback().
    bool holdFeedback = false;
    struct FeedbackPost {
        QString apiKey;
        qint64 channel = 0;
        qint64 category = 0;
        QString content;
        std::optional<QString> contact;
        QString appVersion;
        QString osVersion;
        QString sourcePage;
        std::optional<QString> token;
    };
    QList<FeedbackPost> posts;
    // "page <token> <page> <perPage>" in the order asked.
    QStringList pageCalls;

    void releaseFeedback() { Q_EMIT feedbackReleased(); }

    QCoro::Task<CloudFeedbackSubmission> submitFeedback(QString apiKey, qint64 channel, qint64 category,
                                                        QString content, std::optional<QString> contact,
                                                        QString appVersion, QString osVersion, QString sourcePage,
                                                        std::optional<QString> feedbackToken) override
    {
        posts.append({apiKey, channel, category, content, contact, appVersion, osVersion, sourcePage, feedbackToken});
        if (holdFeedback) {
            auto waiting = qCoro(this, &ScriptedCloudClient::feedbackReleased);
            co_await waiting;
        }
        std::variant<CloudFeedbackSubmission, CloudAPIError> answer =
            CloudFeedbackSubmission{QStringLiteral("F-1"), QStringLiteral("token-1"), 1'700'000'000};
        if (!submitAnswers.empty()) {
            answer = submitAnswers.front();
            submitAnswers.pop_front();
        }
        if (const auto *error = std::get_if<CloudAPIError>(&answer))
            throw *error;
        co_return std::get<CloudFeedbackSubmission>(answer);
    }

    QCoro::Task<CloudFeedbackPage> feedbackPage(QString token, qint64 page, qint64 perPage) override
    {
        pageCalls << QStringLiteral("page %1 %2 %3").arg(token).arg(page).arg(perPage);
        if (holdFeedback) {
            auto waiting = qCoro(this, &ScriptedCloudClient::feedbackReleased);
            co_await waiting;
        }
        std::variant<CloudFeedbackPage, CloudAPIError> answer = CloudFeedbackPage{{}, 0, page, perPage};
        if (!pageAnswers.empty()) {
            answer = pageAnswers.front();
            pageAnswers.pop_front();
        }
        if (const auto *error = std::get_if<CloudAPIError>(&answer))
            throw *error;
        co_return std::get<CloudFeedbackPage>(answer);
    }

Q_SIGNALS:
    void released();
    void feedbackReleased();
    void tasksReleased();
};
