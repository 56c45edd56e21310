#pragma once

#include <QCoroTask>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

// How many bytes the installed on-device speech model of a language takes on disk.
//
// The model folders lie under the speech model roots, one folder per model named
// after its locale ("en-us"). The folder whose language matches is measured: the
// allocated sizes of every file in it, added up. Measuring walks a whole tree, so
// it runs on a worker thread, and each size found is kept for the rest of the
// process (a later install or removal is not noticed until the next start).
class SpeechAssetDiskUsage
{
public:
    // The one instance over the system's model roots.
    static SpeechAssetDiskUsage &shared();

    explicit SpeechAssetDiskUsage(QStringList assetRoots);

    // The size of the installed model of the language of `localeIdentifier` (BCP 47),
    // or none when no model folder with content was found (then the next call
    // looks again). Each locale is cached under its own identifier, so "en-US" and
    // "en-GB" measure the same folder once each.
    QCoro::Task<std::optional<qint64>> sizeBytes(QString localeIdentifier);

    // The measurement itself, on the calling thread.
    std::optional<qint64> computeSizeBytes(const QString &localeIdentifier) const;

    // The folder-name language tokens of a locale: its language code; for Chinese
    // both "cmn" and "zh".
    static QStringList assetTokens(const QString &localeIdentifier);
    // The allocated bytes of every file under `folder` (folders themselves not counted); none when that is zero or the
    // folder cannot be read.
    static std::optional<qint64> directorySize(const QString &folder);

private:
    std::optional<qint64> cached(const QString &key) const;
    void store(const QString &key, qint64 size);

    QStringList m_roots;
    mutable QMutex m_mutex;
    QHash<QString, qint64> m_sizes;
};
