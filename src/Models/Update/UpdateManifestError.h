#pragma once

#include <QString>

#include <exception>

// Why a release manifest was refused: a format version we cannot read, an
// empty version or a build below 1, a manifest for another platform (its
// text as published), or no download on a trusted https address.
struct UpdateManifestError : std::exception {
    enum class Kind { unsupportedSchema, invalidField, platformMismatch, noDownloads };

    Kind kind = Kind::noDownloads;
    qint64 schema = 0;  // unsupportedSchema
    QString text;       // invalidField: the field's name; platformMismatch: the platform

    static UpdateManifestError unsupportedSchema(qint64 schema) { return {Kind::unsupportedSchema, schema, {}}; }
    static UpdateManifestError invalidField(const QString &field) { return {Kind::invalidField, 0, field}; }
    static UpdateManifestError platformMismatch(const QString &platform) { return {Kind::platformMismatch, 0, platform}; }
    static UpdateManifestError noDownloads() { return {Kind::noDownloads, 0, {}}; }

    UpdateManifestError(Kind k, qint64 s, QString t) : kind(k), schema(s), text(std::move(t)) {}
    const char *what() const noexcept override { return "UpdateManifestError"; }
    friend bool operator==(const UpdateManifestError &a, const UpdateManifestError &b)
    {
        return a.kind == b.kind && a.schema == b.schema && a.text == b.text;
    }
};
