#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

// Where the cloud recognition service lives: the base of its JSON API and,
// optionally, the base of its trade pages. Both come from the build's
// information table, so one build talks to one deployment; both must be https.
struct CloudEndpoints {
    enum class ResolveFailure { missingAPIBase, invalidAPIBase, insecureAPIBase, invalidTradeBaseURL };

    QUrl apiBaseURL;                  // https, no trailing slash
    std::optional<QUrl> tradeBaseURL; // https, no trailing slash

    // The trade pages, each the trade base with one path component; none without a trade base.
    std::optional<QUrl> purchaseURL() const { return tradePage(QStringLiteral("buy")); }
    std::optional<QUrl> rechargeURL() const { return tradePage(QStringLiteral("recharge")); }
    std::optional<QUrl> termsURL() const { return tradePage(QStringLiteral("terms")); }

    // Reads "KadrelCloudAPIBaseURL" and "KadrelCloudTradeBaseURL" through
    // `lookup` (none: the key is absent). The API value is examined first.
    static std::variant<CloudEndpoints, ResolveFailure>
    resolve(const std::function<std::optional<QString>(const QString &key)> &lookup);
    // The same over BuildInfo (an empty value counts as absent).
    static std::variant<CloudEndpoints, ResolveFailure> resolveFromBuild();

    // Trailing slashes removed; http or https with a host; none otherwise.
    static std::optional<QUrl> normalizedURL(const QString &text);

    bool operator==(const CloudEndpoints &) const = default;

private:
    std::optional<QUrl> tradePage(const QString &component) const;
};
