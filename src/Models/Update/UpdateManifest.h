#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "Models/Update/UpdateManifestError.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>

// The release manifest an update feed publishes: the newest release for
// Linux, its notes per language and where it can be downloaded. Reading it
// checks the JSON types only; `validated` decides whether we believe it. The
// trusted-address rule here is the only gate for every address of a manifest
// that the application ever opens. Plain values, no side effects.
struct UpdateManifest {
    struct Download {
        // The hosting channel, with its raw value in the manifest.
        enum class Kind { oss, github, cdn, other };

        Kind kind = Kind::other;
        QString url;
        std::optional<qint64> size;
        std::optional<QString> sha256;

        // Lists of downloads are keyed by address.
        const QString &id() const { return url; }
        static std::optional<Kind> kindFromRaw(const QString &raw);
        static QString rawValue(Kind kind);

        friend bool operator==(const Download &, const Download &) = default;
    };

    // The value of "platform" this build accepts (compared in any letter case).
    static inline const QString platformName = QStringLiteral("linux");
    // The only format version this build reads.
    static constexpr qint64 supportedSchema = 3;
    // Longest manifest document, in bytes.
    static constexpr qint64 maxDocumentBytes = 262144;
    // The most note lines shown, and the longest line (in user-perceived characters).
    static constexpr int maxNoteLines = 20;
    static constexpr int maxNoteLineLength = 500;

    qint64 schema = 0;
    std::optional<QString> platform;
    std::optional<QString> channel;
    QString version;
    qint64 build = 0;
    std::optional<qint64> minBuild;
    std::optional<QString> minimumSystemVersion;
    QString publishedAt;
    std::optional<bool> critical;
    std::optional<std::map<QString, QStringList>> notes;
    std::optional<QString> releaseNotesURL;
    QList<Download> downloads;

    friend bool operator==(const UpdateManifest &, const UpdateManifest &) = default;

    // The six trusted host patterns, lower case: the product site, the two
    // object-storage domains, GitHub, its raw-content domain, the CDN.
    static const QStringList &defaultAllowedHosts();

    // Reads a manifest from a parsed document: a required member missing or
    // any member of the wrong JSON type (null in an optional one counts as
    // absent) gives none, as does an unknown download kind. Unknown members
    // are ignored.
    static std::optional<UpdateManifest> fromJson(const nlohmann::json &json);

    // The manifest unchanged (untrusted downloads kept) or the first refusal,
    // in this order: schema, platform, version, build, trusted downloads.
    UpdateManifest validated(const QStringList &allowedHosts) const;
    // The downloads on trusted addresses, in manifest order.
    QList<Download> trustedDownloads(const QStringList &allowedHosts) const;
    std::optional<QUrl> trustedReleaseNotesURL(const QStringList &allowedHosts) const;
    // An address that parses, whose scheme is written exactly "https", with a
    // host that matches a pattern; none otherwise.
    static std::optional<QUrl> trustedAddress(const QString &text, const QStringList &allowedHosts);
    // "*.d" matches d itself and any host ending in ".d"; other patterns match
    // exactly; both without regard to case.
    static bool isTrustedHost(const QString &host, const QStringList &allowedHosts);

    // The note lines for a language: its own non-empty lines, else English,
    // else the first non-empty list as published; at most 20 lines of 500 characters.
    QStringList notesFor(const QString &languageID) const;
    // The publication date in the locale's medium style (local time zone);
    // the published text itself when it is not a date-time with whole seconds and a zone.
    QString publishedDisplayText(const QLocale &locale) const;
    bool isUpdateAvailable(qint64 currentBuild) const { return currentBuild < build; }
    bool isForced(qint64 currentBuild) const { return currentBuild < minBuild.value_or(0) || critical.value_or(false); }
};
