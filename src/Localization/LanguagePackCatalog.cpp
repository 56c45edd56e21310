/*
 * Finds, loads and manages language packs from two places: the built-in root and the user's pack
 * folder. load() reads the built-in packs once, then reloadCustomPacks() rebuilds the user list
 * and the list of issues from the folder. importPack() and deletePack() change the folder first
 * and reload afterwards, so the lists in memory follow the files. Built-in packs must be in place
 * before a reload, because user packs are checked against their ids. While loading, a pack that
 * fails with a LanguagePackError is logged and skipped, and a user one is also recorded as an
 * issue.
 */
#include "Localization/LanguagePackCatalog.h"

#include "Foundation/AppDataFolder.h"
#include "Foundation/AppLog.h"
#include "Foundation/BoundedFileRead.h"
#include "Foundation/JsonFileWriter.h"
#include "Foundation/SystemErrorText.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LanguagePackError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>

namespace {

// File-browser order: letter case ignored, numbers compared by value
// ("ab-2" before "ab-10"). ICU's root collation is used directly because a
// collator for the C locale (common on servers and in tests) compares code
// points and ignores the numeric setting.
int compareFileNames(const QString &a, const QString &b)
{
    // Created on first use and kept. A null collator records that ICU could not supply one, and
    // then each comparison falls back to plain case-insensitive order, where ab-10 comes before
    // ab-2.
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            return std::unique_ptr<icu::Collator>();
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        // Secondary strength ignores letter case but still tells accented letters apart.
        c->setAttribute(UCOL_STRENGTH, UCOL_SECONDARY, status);
        return c;
    }();
    if (!collator)
        return a.compare(b, Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compare(reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                          reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()), status);
    if (U_FAILURE(status))
        return a.compare(b, Qt::CaseInsensitive);
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

bool sameIgnoringCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The pack files' ids found directly in `folder`.
QStringList packIDsIn(const QString &folder)
{
    QStringList ids;
    // The last five characters are the .json ending: fr.json gives fr.
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files))
        ids.append(name.chopped(5));
    return ids;
}

QString builtInPackPath(const QString &root, const QString &id)
{
    // The LanguagePacks subfolder wins over the root itself when both hold the id.
    const QString inFolder = root + QStringLiteral("/LanguagePacks/") + id + QStringLiteral(".json");
    if (QFile::exists(inFolder))
        return inFolder;
    return root + QLatin1Char('/') + id + QStringLiteral(".json");
}

} // namespace

QStringList LanguagePackCatalog::builtInIDs(const QString &root)
{
    QStringList ids = packIDsIn(root + QStringLiteral("/LanguagePacks")) + packIDsIn(root);
    const QString reference = referenceID();
    // The reference pack goes first and the rest follow by code unit. Sorting also puts an id
    // found in both folders side by side, which std::unique needs to drop the repeat.
    std::sort(ids.begin(), ids.end(), [&](const QString &a, const QString &b) {
        if ((a == reference) != (b == reference))
            return a == reference;
        return a < b;
    });
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

QString LanguagePackCatalog::defaultCustomDirectory()
{
    return QDir::cleanPath(AppDataFolder::path() + QStringLiteral("/LanguagePacks"));
}

LanguagePackCatalog LanguagePackCatalog::live()
{
    return load(defaultBuiltInRoot(), defaultCustomDirectory());
}

LanguagePackCatalog LanguagePackCatalog::load(const QString &builtInRoot, const QString &customDirectory)
{
    QDir().mkpath(customDirectory); // a folder that cannot be made just holds no user packs
    LanguagePackCatalog catalog(loadBuiltInPacks(builtInRoot), customDirectory);
    catalog.reloadCustomPacks();
    return catalog;
}

// Loads the packs in builtInIDs() order, so the reference pack, if it loads, is the first. A file
// that cannot be opened or decoded, or whose id differs from its name, is left out.
QList<LanguagePack> LanguagePackCatalog::loadBuiltInPacks(const QString &root)
{
    QList<LanguagePack> packs;
    for (const QString &id : builtInIDs(root)) {
        QFile file(builtInPackPath(root, id));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(AppLog::localization, "加载内置语言包失败 %s：%s", qUtf8Printable(id),
                      qUtf8Printable(file.errorString()));
            continue;
        }
        try {
            LanguagePack pack = LanguagePack::decode(file.readAll(), LanguagePack::Source::builtIn());
            if (pack.id != id)
                throw LanguagePackError::invalidFileName(pack.id + QStringLiteral(".json"));
            packs.append(std::move(pack));
        } catch (const LanguagePackError &error) {
            qCWarning(AppLog::localization, "加载内置语言包失败 %s：%s", qUtf8Printable(id),
                      qUtf8Printable(error.localizedMessage()));
        }
    }
    return packs;
}

LanguagePackCatalog::LanguagePackCatalog(QList<LanguagePack> builtInPacks, QString customDirectory)
    : m_builtInPacks(std::move(builtInPacks)), m_customDirectory(std::move(customDirectory))
{
}

// Built-in packs are searched first and ids must match exactly. The pointer leads into the
// catalog's own lists, so one to a user pack must not be kept across a reload, import or deletion.
const LanguagePack *LanguagePackCatalog::pack(const QString &id) const
{
    for (const LanguagePack &p : m_builtInPacks) {
        if (p.id == id)
            return &p;
    }
    for (const LanguagePack &p : m_customPacks) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

const LanguagePack *LanguagePackCatalog::referencePack() const
{
    for (const LanguagePack &p : m_builtInPacks) {
        if (p.id == referenceID())
            return &p;
    }
    // If the reference pack failed to load, the first loaded built-in pack stands in; null means
    // there is no built-in pack at all.
    return m_builtInPacks.isEmpty() ? nullptr : &m_builtInPacks.first();
}

LanguagePackCompleteness LanguagePackCatalog::completeness(const LanguagePack &pack) const
{
    const LanguagePack *reference = referencePack();
    if (!reference)
        return {};
    // Measured against the shared keys only: a pack made for another build
    // lacks the platform keys and is still complete.
    LanguagePackCompleteness result;
    // With 10 shared and 2 platform keys in the reference, a pack holding 9 of the shared ones
    // gets total 10 and missing 1. Keys that only the pack has are not counted.
    for (auto it = reference->strings.keyBegin(); it != reference->strings.keyEnd(); ++it) {
        if (L10nPlatformKeys::contains(*it))
            continue;
        ++result.total;
        if (!pack.strings.contains(*it))
            ++result.missing;
    }
    return result;
}

void LanguagePackCatalog::reloadCustomPacks()
{
    // Both lists are emptied up front, so a missing folder leaves no user packs and no issues.
    m_customPacks.clear();
    m_issues.clear();

    const QDir dir(m_customDirectory);
    if (!dir.exists())
        return;
    // FIFOs, devices and folders are listed too, so a stray one shows up as an
    // issue instead of vanishing without a word.
    QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::NoSort);
    // Skipping dot-names also hides the backups that importPack() sets aside. The suffix test
    // ignores case, so a file named fr.JSON is not skipped here, but it cannot load, since the
    // name check below demands .json exactly.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const QFileInfo &info) {
                                     return info.fileName().startsWith(QLatin1Char('.'))
                                         || info.suffix().toLower() != QLatin1String("json");
                                 }),
                  entries.end());

    // Order decides which of two packs with ids differing only in case is accepted: the first one.
    // Names that compare equal, such as A.json and a.json, are therefore settled by exact
    // comparison, which puts A.json first on every run.
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const int order = compareFileNames(a.fileName(), b.fileName());
        return order != 0 ? order < 0 : a.fileName() < b.fileName();
    });

    for (const QFileInfo &info : entries) {
        const QString fileName = info.fileName();
        const QString path = info.absoluteFilePath();
        auto reject = [&](LanguagePackIssue issue) {
            qCWarning(AppLog::localization, "忽略语言包 %s：%s", qUtf8Printable(fileName),
                      qUtf8Printable(issue.message()));
            m_issues.append(std::move(issue));
        };

        const BoundedFileRead read = BoundedFileRead::read(path, maxUserPackBytes);
        if (read.status == BoundedFileRead::Status::tooLarge) {
            reject(LanguagePackIssue(fileName, LanguagePackError::tooLarge()));
            continue;
        }
        if (read.status == BoundedFileRead::Status::notRegularFile) {
            reject(LanguagePackIssue(fileName, LanguagePackError::unreadable()));
            continue;
        }
        if (read.status == BoundedFileRead::Status::failed) {
            reject(LanguagePackIssue(fileName, qt_error_string(read.error)));
            continue;
        }
        try {
            LanguagePack pack = LanguagePack::decode(read.data, LanguagePack::Source::imported(path));
            // fr.json must hold the id fr exactly; FR inside it is rejected.
            if (fileName != pack.id + QStringLiteral(".json"))
                throw LanguagePackError::invalidFileName(pack.id + QStringLiteral(".json"));
            for (const LanguagePack &builtIn : std::as_const(m_builtInPacks)) {
                if (sameIgnoringCase(builtIn.id, pack.id))
                    throw LanguagePackError::reservedID(pack.id);
            }
            for (const LanguagePack &accepted : std::as_const(m_customPacks)) {
                if (sameIgnoringCase(accepted.id, pack.id))
                    throw LanguagePackError::duplicateID(pack.id);
            }
            m_customPacks.append(std::move(pack));
        } catch (const LanguagePackError &error) {
            reject(LanguagePackIssue(fileName, error));
        }
    }
}

LanguagePack LanguagePackCatalog::importPack(const QString &filePath)
{
    const QString sourcePath = QFileInfo(filePath).absoluteFilePath();
    const BoundedFileRead read = BoundedFileRead::read(sourcePath, maxUserPackBytes);
    if (read.status == BoundedFileRead::Status::tooLarge)
        throw LanguagePackError::tooLarge();
    if (read.status != BoundedFileRead::Status::ok)
        throw LanguagePackError::unreadable();

    // Decoding and the id checks come before any change to the folder, so a bad file leaves the
    // installed packs untouched.
    const LanguagePack pack = LanguagePack::decode(read.data, LanguagePack::Source::imported(sourcePath));
    for (const LanguagePack &builtIn : std::as_const(m_builtInPacks)) {
        if (sameIgnoringCase(builtIn.id, pack.id))
            throw LanguagePackError::reservedID(pack.id);
    }
    // A user pack whose id differs only in letter case would keep the new file
    // from loading (the folder holds one pack per id, ignoring case).
    for (const LanguagePack &existing : std::as_const(m_customPacks)) {
        // The same id is allowed, since this import then replaces that pack's file: de over de
        // goes on, DE over de is refused.
        if (existing.id != pack.id && sameIgnoringCase(existing.id, pack.id))
            throw LanguagePackError::duplicateID(pack.id);
    }

    if (!QDir().mkpath(m_customDirectory))
        throw LanguagePackError::writeFailed();
    const QString target = QDir(m_customDirectory).filePath(pack.id + QStringLiteral(".json"));

    // A file being replaced is set aside (under a hidden name the reload skips)
    // until the new one has loaded, so a failed import can put it back.
    QString backup;
    // exists() follows links and is false for a dangling one, so the link itself is tested too.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
        backup = QDir(m_customDirectory)
                     .filePath(QStringLiteral(".%1.json.previous-%2")
                                   .arg(pack.id, QUuid::createUuid().toString(QUuid::WithoutBraces)));
        if (!QFile::rename(target, backup))
            throw LanguagePackError::writeFailed();
    }
    // The target must be removed first, because QFile::rename() does not overwrite an existing
    // file. With no backup, this only clears away the new file.
    auto restore = [&] {
        QFile::remove(target);
        if (!backup.isEmpty())
            QFile::rename(backup, target);
    };

    // The one writer of our files: whole and atomic, leftovers of a save
    // killed halfway swept from this folder, a full disk named as such.
    JsonFileWriter::Options options;
    options.ownFolder = true;
    try {
        JsonFileWriter::writeBytes(target, read.data, options);
    } catch (const JsonWriteError &error) {
        restore();
        throw LanguagePackError::writeFailed(error.systemError() != 0 ? SystemErrorText::of(error.systemError()) : QString());
    }

    // Success is judged by the reload, not by the write: the pack counts as imported only if it
    // appears among the user packs. The returned copy therefore has the target file as its source,
    // not the file that was picked.
    reloadCustomPacks();
    for (const LanguagePack &loaded : std::as_const(m_customPacks)) {
        if (loaded.id == pack.id) {
            if (!backup.isEmpty())
                QFile::remove(backup);
            qCInfo(AppLog::localization, "已导入语言包：%s", qUtf8Printable(pack.id));
            return loaded;
        }
    }
    // The second reload brings the lists back in line with the restored folder.
    restore();
    reloadCustomPacks();
    throw LanguagePackError::writeFailed();
}

void LanguagePackCatalog::deletePack(const QString &id)
{
    for (const LanguagePack &p : std::as_const(m_customPacks)) {
        if (p.id != id)
            continue;
        if (p.isBuiltIn())
            throw LanguagePackError::deleteBuiltIn();
        const QString path = p.source.filePath();
        // A file already gone by other hands counts as deleted.
        if (!QFile::remove(path) && QFileInfo::exists(path))
            throw LanguagePackError::deleteFailed();
        // This empties the list being walked, so p is dangling afterwards and the loop must be
        // left at once.
        reloadCustomPacks();
        qCInfo(AppLog::localization, "已删除语言包：%s", qUtf8Printable(id));
        return;
    }
    // Tells a built-in id, which has its own error, from an id that no pack has.
    for (const LanguagePack &p : std::as_const(m_builtInPacks)) {
        if (p.id == id)
            throw LanguagePackError::deleteBuiltIn();
    }
    throw LanguagePackError::deleteFailed();
}
