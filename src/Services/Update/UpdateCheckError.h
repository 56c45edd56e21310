#pragma once

#include <QString>

#include <exception>

// Why one fetch of a release manifest, or a whole check, failed. `logToken`
// names it in the check's summary line; `localizedReason` tells the user
// (interface thread).
struct UpdateCheckError : std::exception {
    enum class Kind {
        httpStatus,
        unsupportedSchema,
        platformMismatch,
        notConfigured,
        timeout,
        network,
        payloadTooLarge,
        invalidPayload,
        noDownloads,
    };

    Kind kind = Kind::network;
    qint64 number = 0;  // httpStatus: the status; unsupportedSchema: the schema
    QString platform;   // platformMismatch

    UpdateCheckError(Kind k = Kind::network, qint64 n = 0, QString p = {}) : kind(k), number(n), platform(std::move(p)) {}
    static UpdateCheckError httpStatus(int status) { return {Kind::httpStatus, status}; }
    static UpdateCheckError unsupportedSchema(qint64 schema) { return {Kind::unsupportedSchema, schema}; }
    static UpdateCheckError platformMismatch(const QString &platform) { return {Kind::platformMismatch, 0, platform}; }

    // "http-500", "schema", "platform-mismatch", "timeout", "network", "parse"
    // (too large or unreadable), "invalid-manifest"; empty for notConfigured.
    QString logToken() const;
    // The interface text for the user, in the active language.
    QString localizedReason() const;
    // The case name with its payload: `httpStatus(500)`, `platformMismatch("macos")`.
    QString plainDescription() const;

    const char *what() const noexcept override { return "UpdateCheckError"; }
    friend bool operator==(const UpdateCheckError &a, const UpdateCheckError &b)
    {
        return a.kind == b.kind && a.number == b.number && a.platform == b.platform;
    }
};
