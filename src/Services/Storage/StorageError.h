#pragma once

#include "Models/StorageKind.h"

#include <QString>

#include <exception>
#include <string>

// A failure of an object-storage upload or delete. The message is made from
// the interface texts when asked for, so it reads in the active language.
class StorageError : public std::exception
{
public:
    enum class Case {
        incompleteConfiguration,
        unauthorized,
        bucketNotFound,
        network,
        presignFailed,
        requestFailed,
        invalidEndpoint,
        fileReadFailed,
    };

    static StorageError incompleteConfiguration(StorageKind kind);
    static StorageError unauthorized(const QString &detail);
    static StorageError bucketNotFound(const QString &bucket);
    static StorageError network(const QString &detail);
    static StorageError presignFailed(const QString &detail);
    static StorageError requestFailed(int status, const QString &body);
    static StorageError invalidEndpoint(const QString &host);
    static StorageError fileReadFailed(const QString &detail);

    Case errorCase() const { return m_case; }
    StorageKind kind() const { return m_kind; }
    int status() const { return m_status; }
    // The text payload: detail, bucket, host or body excerpt.
    const QString &detail() const { return m_detail; }

    QString errorDescription() const;
    const char *what() const noexcept override;

    friend bool operator==(const StorageError &a, const StorageError &b)
    {
        return a.m_case == b.m_case && a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_detail == b.m_detail;
    }

private:
    StorageError(Case c, QString detail, StorageKind kind = StorageKind::volcengineTOS, int status = 0);

    Case m_case;
    QString m_detail;
    StorageKind m_kind;
    int m_status;
    mutable std::string m_what;
};
