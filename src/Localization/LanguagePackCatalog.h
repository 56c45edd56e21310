#pragma once

#include "Localization/LanguagePack.h"
#include "Localization/LanguagePackCompleteness.h"
#include "Localization/LanguagePackIssue.h"

#include <QList>
#include <QString>
#include <QStringList>

// Every language pack the application knows: the built-in packs (loaded once)
// and the packs of the user pack folder, with the user files that were
// rejected. A plain value, used on the interface thread through the
// localization store; all file work happens synchronously in its calls.
class LanguagePackCatalog
{
public:
    // User pack files larger than this are refused (built-in packs have no limit).
    static constexpr qint64 maxUserPackBytes = 2 * 1024 * 1024;

    // The language the texts are written in first ("zh-Hans"): the pack the
    // others are measured against and the last link of every fallback chain.
    static QString referenceID() { return QStringLiteral("zh-Hans"); }
    // The compiled-in resources, where the packs are "LanguagePacks/<id>.json".
    static QString defaultBuiltInRoot() { return QStringLiteral(":"); }
    // The ids of the pack files under `root` ("<root>/LanguagePacks/<id>.json",
    // else "<root>/<id>.json"): the reference language first, the others by id.
    // Under the compiled-in resources these are the built-in languages, so a pack
    // file added to resources/LanguagePacks/ is one, offered and reserved.
    static QStringList builtInIDs(const QString &root = defaultBuiltInRoot());
    // "<data folder>/Kadrel/LanguagePacks".
    static QString defaultCustomDirectory();

    // The catalogue of the running application: the built-in resources and the
    // user pack folder (created when missing).
    static LanguagePackCatalog live();
    // The same from another resource root and user folder.
    static LanguagePackCatalog load(const QString &builtInRoot, const QString &customDirectory);
    // The packs of builtInIDs(root), in that order; a broken one, or one whose id
    // is not its file's name, is logged and left out.
    static QList<LanguagePack> loadBuiltInPacks(const QString &root = defaultBuiltInRoot());

    // A catalogue with these built-in packs and folder, no user packs, no issues.
    LanguagePackCatalog(QList<LanguagePack> builtInPacks, QString customDirectory);

    const QList<LanguagePack> &builtInPacks() const { return m_builtInPacks; }
    const QList<LanguagePack> &customPacks() const { return m_customPacks; }
    const QList<LanguagePackIssue> &issues() const { return m_issues; }
    const QString &customDirectory() const { return m_customDirectory; }
    // Built-in packs, then user packs.
    QList<LanguagePack> allPacks() const { return m_builtInPacks + m_customPacks; }

    // The first pack with exactly this id (built-in packs first); null when none.
    // Valid until the catalogue next changes.
    const LanguagePack *pack(const QString &id) const;
    // The built-in pack of referenceID(), else the first built-in pack; null when none.
    const LanguagePack *referencePack() const;
    LanguagePackCompleteness completeness(const LanguagePack &pack) const;

    // Rebuilds the user packs and issues from the folder; never fails.
    void reloadCustomPacks();
    // Copies a pack file into the user folder and returns the pack as loaded
    // from there. Throws LanguagePackError; a failure leaves the catalogue and
    // the folder as they were.
    LanguagePack importPack(const QString &filePath);
    // Removes the user pack with exactly this id. Throws LanguagePackError; a
    // failure leaves the catalogue as it was.
    void deletePack(const QString &id);

    friend bool operator==(const LanguagePackCatalog &, const LanguagePackCatalog &) = default;

private:
    QList<LanguagePack> m_builtInPacks;
    QList<LanguagePack> m_customPacks;
    QList<LanguagePackIssue> m_issues;
    QString m_customDirectory;
};
