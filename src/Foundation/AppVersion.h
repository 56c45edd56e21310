#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The running build: the version text shown to the user, the build number
// update checks compare, and the two update manifest addresses (https only).
struct AppVersion {
    QString shortVersion = QStringLiteral("0");
    qint64 build = 0;
    std::optional<QUrl> feedURL;
    std::optional<QUrl> mirrorURL;

    // Reads "CFBundleShortVersionString", "CFBundleVersion",
    // "KadrelUpdateFeedURL" and "KadrelUpdateMirrorURL" through `lookup`
    // (an empty text counts as absent); the default reads the build information.
    static AppVersion current();
    static AppVersion current(const std::function<std::optional<QString>(const QString &key)> &lookup);

    // The address when it parses, has a non-empty host and its scheme is
    // written exactly "https"; none otherwise.
    static std::optional<QUrl> allowedURL(const std::optional<QString> &text);
    // A whole decimal number with an optional leading sign; 0 for anything
    // else, an empty text or a value outside 64 bits.
    static qint64 parseBuild(const QString &text);

    friend bool operator==(const AppVersion &, const AppVersion &) = default;
};
