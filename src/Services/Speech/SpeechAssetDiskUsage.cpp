/*
 * Finds the folder of a language's speech model and remembers its disk size per locale. A request
 * tries the cache first; on a miss a pool thread searches the roots in order and adds up the files
 * of the matching folder, then the awaiting coroutine stores the size. The mutex guards the cache
 * alone and is not held while measuring, so two simultaneous requests for one locale may both walk
 * the tree.
 */
#include "Services/Speech/SpeechAssetDiskUsage.h"

#include "Services/Speech/SpeechLocaleTag.h"
#include "Services/Speech/SpeechModelCatalog.h"

#include <QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMutexLocker>
#include <QtConcurrent>

#include <sys/stat.h>

SpeechAssetDiskUsage &SpeechAssetDiskUsage::shared()
{
    // Never deleted, so a measurement still running at exit keeps a valid object.
    static SpeechAssetDiskUsage *instance = new SpeechAssetDiskUsage(SpeechModelCatalog::defaultRoots());
    return *instance;
}

SpeechAssetDiskUsage::SpeechAssetDiskUsage(QStringList assetRoots) : m_roots(std::move(assetRoots))
{
}

QCoro::Task<std::optional<qint64>> SpeechAssetDiskUsage::sizeBytes(QString localeIdentifier)
{
    // Spellings with the same canonical tag share one entry; an identifier without one is its own
    // key.
    const QString key = SpeechLocaleTag::canonical(localeIdentifier).value_or(localeIdentifier);
    if (const auto size = cached(key))
        co_return size;
    // The worker reads m_roots through `this`, so the object must outlive the measurement.
    QFuture<std::optional<qint64>> measuring
        = QtConcurrent::run([this, key] { return computeSizeBytes(key); });
    const std::optional<qint64> size = co_await measuring;
    if (size)
        store(key, *size);
    co_return size;
}

std::optional<qint64> SpeechAssetDiskUsage::computeSizeBytes(const QString &localeIdentifier) const
{
    const QStringList tokens = assetTokens(localeIdentifier);
    if (tokens.isEmpty())
        return std::nullopt;
    for (const QString &root : m_roots) {
        const QDir dir(root);
        const QFileInfoList entries
            = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
        for (const QFileInfo &entry : entries) {
            // A model folder is named after its locale ("en-us", "zh-cn", "cmn-cn").
            const QString language = entry.fileName().section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
            // Only the part before the first separator counts: "en-us" and "en_GB" both give "en".
            if (!tokens.contains(language))
                continue;
            // A matching folder without content gives none, and the search goes on.
            if (const auto size = directorySize(entry.absoluteFilePath()))
                return size;
        }
    }
    return std::nullopt;
}

QStringList SpeechAssetDiskUsage::assetTokens(const QString &localeIdentifier)
{
    const QString language = SpeechLocaleTag::languageCode(localeIdentifier);
    if (language.isEmpty())
        return {};
    if (language == QLatin1String("zh"))
        return {QStringLiteral("cmn"), QStringLiteral("zh")};
    return {language};
}

std::optional<qint64> SpeechAssetDiskUsage::directorySize(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        // lstat does not follow links, so a link adds its own size, not its target's; a file it
        // fails on is left out.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        // What the file takes on disk (allocated blocks), else its length.
        total += info.st_blocks > 0 ? qint64(info.st_blocks) * 512 : qint64(info.st_size);
    }
    if (total <= 0)
        return std::nullopt;
    return total;
}

std::optional<qint64> SpeechAssetDiskUsage::cached(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_sizes.constFind(key);
    if (it == m_sizes.constEnd())
        return std::nullopt;
    return *it;
}

void SpeechAssetDiskUsage::store(const QString &key, qint64 size)
{
    QMutexLocker lock(&m_mutex);
    m_sizes.insert(key, size);
}
