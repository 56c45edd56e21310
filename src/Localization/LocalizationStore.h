#pragma once

#include "Localization/FormatArg.h"
#include "Localization/L10nKeys/L10nKey.h"
#include "Localization/LanguagePackCatalog.h"

#include <QLocale>
#include <QObject>
#include <QSettings>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class L10nEntry;

// The interface thread's source of every text: the language packs, the user's
// language choice, the fallback chain of packs and plural forms. Each effective
// change of language or packs raises `revision` and republishes the runtime
// snapshot that code on other threads reads.
//
// Start-up: `LocalizationStore::shared()` (or constructing a store and handing
// it to `setShared`) loads the built-in and user packs and the persisted choice
// and publishes the snapshot.
class LocalizationStore : public QObject
{
    Q_OBJECT

public:
    // The user's choice: a pack id, or follow the system's preferred languages.
    class Selection
    {
    public:
        static Selection system() { return Selection(QString(), true); }
        static Selection language(const QString &id) { return Selection(id, false); }
        // No value, an empty text or "system" follow the system; any other text names a pack.
        static Selection fromPersistedValue(const std::optional<QString> &value);

        bool isSystem() const { return m_system; }
        // The chosen pack id; empty for the system choice.
        const QString &languageID() const { return m_id; }
        QString persistedValue() const { return m_system ? QStringLiteral("system") : m_id; }

        friend bool operator==(const Selection &a, const Selection &b)
        {
            return a.m_system == b.m_system && a.m_id == b.m_id;
        }

    private:
        Selection(QString id, bool system) : m_id(std::move(id)), m_system(system) {}
        QString m_id;
        bool m_system = true;
    };

    // The defaults key of the persisted choice.
    static QString selectionSettingsKey() { return QStringLiteral("localization.selection"); }

    using PreferredLanguagesProvider = std::function<QStringList()>;

    // The application's store: the live catalogue and the standard settings.
    explicit LocalizationStore(QObject *parent = nullptr);
    // A store over this catalogue and settings (not owned; must outlive the
    // store). `preferredLanguages` stands in for the system's list of preferred
    // languages (QLocale::system().uiLanguages() when empty).
    LocalizationStore(LanguagePackCatalog catalog, QSettings *defaults,
                      PreferredLanguagesProvider preferredLanguages = {}, QObject *parent = nullptr);
    ~LocalizationStore() override;

    // The store that L10n reads: the one handed to setShared, else one created on
    // first use with the live catalogue (owned by the application object).
    static LocalizationStore &shared();
    // Makes `store` the shared store (not owned); null goes back to the default.
    // The runtime snapshot is republished from the store shared from then on.
    static void setShared(LocalizationStore *store);

    const LanguagePackCatalog &catalog() const { return m_catalog; }
    const Selection &selection() const { return m_selection; }
    qint64 revision() const { return m_revision; }

    QList<LanguagePack> allPacks() const { return m_catalog.allPacks(); }
    const QList<LanguagePackIssue> &issues() const { return m_catalog.issues(); }
    const QString &packsDirectory() const { return m_catalog.customDirectory(); }
    LanguagePackCompleteness completeness(const LanguagePack &pack) const { return m_catalog.completeness(pack); }

    // The language in effect: the chosen pack, or the best pack for the system.
    QString activeLanguageID() const;
    // The pack of activeLanguageID(); null when there is none.
    const LanguagePack *activePack() const;
    QLocale locale() const { return QLocale(activeLanguageID()); }
    // The packs a key is looked up in, in order, without repeats.
    QList<const LanguagePack *> fallbackChain() const;
    // The same for the platform keys (L10nPlatformKeys): English comes right
    // after the active pack and its bases.
    QList<const LanguagePack *> platformFallbackChain() const;

    // The key's text (the `other` form of a plural entry); the raw key when no pack has it.
    QString text(const L10nKey &key) const;
    // The text used as a printf-style template with `arguments`, in the active locale.
    QString text(const L10nKey &key, const QList<FormatArg> &arguments) const;
    // The plural form for `count` with the count formatted in; the raw key,
    // unformatted, when no pack has it.
    QString plural(const L10nKey &key, qint64 count) const;

    void setSelection(const Selection &selection);
    // Throws LanguagePackError; on failure nothing changes.
    LanguagePack importPack(const QString &filePath);
    // Throws LanguagePackError; on failure nothing changes.
    void deletePack(const QString &id);

    // Among `ids` (in order), the best match of one preferred language; empty when none.
    static QString bestMatch(const QString &preferredLanguage, const QStringList &ids);

Q_SIGNALS:
    void catalogChanged();
    void selectionChanged();
    void revisionChanged(qint64 revision);

private:
    QString resolvedSystemLanguageID() const;
    QList<const LanguagePack *> fallbackChain(bool platformKey) const;
    const L10nEntry *resolveEntry(const L10nKey &key) const;
    void publishSnapshot() const;
    void persistSelection();
    void changed();

    LanguagePackCatalog m_catalog;
    Selection m_selection = Selection::system();
    qint64 m_revision = 0;
    QSettings *m_defaults = nullptr;
    std::unique_ptr<QSettings> m_ownedDefaults;
    PreferredLanguagesProvider m_preferredLanguages;
};
