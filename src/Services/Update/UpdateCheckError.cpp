/*
 * Turns the kind of a failed update check into three texts: a short token for the log, a sentence
 * for the user and a description that keeps the payload. Each method switches over the kinds
 * without a default branch, and the return after the switch serves only a value outside the
 * enumeration. A new kind needs a case in all three.
 */
#include "Services/Update/UpdateCheckError.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Update.h"

QString UpdateCheckError::logToken() const
{
    switch (kind) {
    case Kind::httpStatus: return QStringLiteral("http-") + QString::number(number);
    case Kind::unsupportedSchema: return QStringLiteral("schema");
    case Kind::platformMismatch: return QStringLiteral("platform-mismatch");
    case Kind::notConfigured: return QString();
    case Kind::timeout: return QStringLiteral("timeout");
    case Kind::network: return QStringLiteral("network");
    // An oversized body and an unreadable one share a token here; plainDescription still tells
    // them apart.
    case Kind::payloadTooLarge:
    case Kind::invalidPayload: return QStringLiteral("parse");
    case Kind::noDownloads: return QStringLiteral("invalid-manifest");
    }
    return QStringLiteral("network");
}

QString UpdateCheckError::localizedReason() const
{
    namespace K = L10nKeys::Update;
    switch (kind) {
    case Kind::httpStatus: return L10n::text(K::errorHTTP, {number});
    case Kind::notConfigured: return L10n::text(K::errorNotConfigured);
    case Kind::timeout:
    case Kind::network: return L10n::text(K::errorNetwork);
    // Five kinds give the user the same text, so the schema number and the platform name do not
    // appear in it.
    case Kind::unsupportedSchema:
    case Kind::platformMismatch:
    case Kind::payloadTooLarge:
    case Kind::invalidPayload:
    case Kind::noDownloads: return L10n::text(K::errorInvalidPayload);
    }
    return L10n::text(K::errorNetwork);
}

QString UpdateCheckError::plainDescription() const
{
    switch (kind) {
    case Kind::httpStatus: return QStringLiteral("httpStatus(%1)").arg(number);
    case Kind::unsupportedSchema: return QStringLiteral("unsupportedSchema(%1)").arg(number);
    case Kind::platformMismatch: return QStringLiteral("platformMismatch(\"%1\")").arg(platform);
    case Kind::notConfigured: return QStringLiteral("notConfigured");
    case Kind::timeout: return QStringLiteral("timeout");
    case Kind::network: return QStringLiteral("network");
    case Kind::payloadTooLarge: return QStringLiteral("payloadTooLarge");
    case Kind::invalidPayload: return QStringLiteral("invalidPayload");
    case Kind::noDownloads: return QStringLiteral("noDownloads");
    }
    return QString();
}
