/*
 * Builds the storage errors and words them for the user. The named factories are the way to make
 * one from outside, each filling only the fields its case needs. The text is not stored at
 * construction: errorDescription looks it up from the case and payload when called, and what()
 * keeps its first result.
 */
#include "Services/Storage/StorageError.h"

#include "Localization/L10nKeys/StorageError.h"
#include "Localization/L10nRuntime.h"
#include "Models/LocalizedDomain.h"

namespace {

// Gives an empty string for an empty detail, so a message that takes the suffix reads complete
// without one.
QString detailSuffix(const QString &detail)
{
    if (detail.isEmpty())
        return {};
    return L10nRuntime::text(L10nKeys::StorageError::detailSuffix, {detail});
}

} // namespace

// Kind and status have defaults in the declaration. They mean something only for
// incompleteConfiguration and requestFailed, but operator== compares them in each case.
StorageError::StorageError(Case c, QString detail, StorageKind kind, int status)
    : m_case(c), m_detail(std::move(detail)), m_kind(kind), m_status(status)
{
}

StorageError StorageError::incompleteConfiguration(StorageKind kind)
{
    return StorageError(Case::incompleteConfiguration, {}, kind);
}
StorageError StorageError::unauthorized(const QString &detail) { return StorageError(Case::unauthorized, detail); }
StorageError StorageError::bucketNotFound(const QString &bucket) { return StorageError(Case::bucketNotFound, bucket); }
StorageError StorageError::network(const QString &detail) { return StorageError(Case::network, detail); }
StorageError StorageError::presignFailed(const QString &detail) { return StorageError(Case::presignFailed, detail); }
StorageError StorageError::requestFailed(int status, const QString &body)
{
    // The kind is named only to reach the status parameter behind it; it doesn't tell which
    // service answered.
    return StorageError(Case::requestFailed, body, StorageKind::volcengineTOS, status);
}
StorageError StorageError::invalidEndpoint(const QString &host) { return StorageError(Case::invalidEndpoint, host); }
StorageError StorageError::fileReadFailed(const QString &detail) { return StorageError(Case::fileReadFailed, detail); }

QString StorageError::errorDescription() const
{
    namespace K = L10nKeys::StorageError;
    // There is no default label, so compilers can warn when a new case lacks a message. A value
    // outside the enumerators ends in the empty string below.
    switch (m_case) {
    case Case::incompleteConfiguration:
        return L10nRuntime::text(K::incompleteConfiguration, {LocalizedDomain::storageKindName(m_kind)});
    case Case::unauthorized:
        return L10nRuntime::text(K::unauthorized, {detailSuffix(m_detail)});
    case Case::bucketNotFound:
        return L10nRuntime::text(K::bucketNotFound, {m_detail});
    case Case::network:
        return L10nRuntime::text(K::network, {detailSuffix(m_detail)});
    case Case::presignFailed:
        return L10nRuntime::text(K::presignFailed, {detailSuffix(m_detail)});
    case Case::requestFailed:
        return L10nRuntime::text(K::requestFailed, {m_status, m_detail});
    case Case::invalidEndpoint:
        return L10nRuntime::text(K::invalidEndpoint, {m_detail});
    case Case::fileReadFailed:
        return L10nRuntime::text(K::fileReadFailed, {m_detail});
    }
    return {};
}

const char *StorageError::what() const noexcept
{
    // The member owns the characters, so the returned pointer outlives this call. Once filled it
    // is not rebuilt: after a language switch what() keeps the old wording, while errorDescription
    // gives the new one.
    if (m_what.empty())
        m_what = errorDescription().toStdString();
    return m_what.c_str();
}
