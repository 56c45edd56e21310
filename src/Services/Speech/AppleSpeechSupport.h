#pragma once

#include "Services/Speech/AppleSpeechAvailability.h"
#include "Services/Speech/SpeechLocaleOption.h"
#include "Services/Speech/SpeechModelCatalog.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QSettings;

// What pocketsphinx, the on-device back end here, offers for each language (the
// name follows the back end's stored id, "appleSpeech").
//
// The on-device back end's answers about languages: which recogniser locale a
// language identifier stands for, which locales the user may choose, and whether
// a locale's model is ready. Locales whose model was last seen ready are
// remembered in the defaults ("kadrel.speech.ready-locales": a sorted list of
// BCP 47 identifiers without duplicates), so the settings page answers from them
// without looking at the disk.
//
// Every answer here is a look at the model catalogue (no model is ever
// downloaded, so a model's state never changes while it is being asked about).
// The look touches the disk, so a caller on the interface thread splits an
// availability check in three: `availabilityQuery` (reads the defaults, on the
// defaults' thread), `AvailabilityQuery::run` (reads the model folders, on any
// thread) and `record` (writes the defaults, back on their thread). QSettings
// objects are never shared across threads.
class AppleSpeechSupport
{
public:
    static inline const QString readyLocalesKey = QStringLiteral("kadrel.speech.ready-locales");

    // What one availability check found, and the change it calls for in the
    // remembered list.
    struct AvailabilityCheck {
        AppleSpeechAvailability availability;
        // A locale seen installed: to be remembered as ready.
        std::optional<QString> markReady = std::nullopt;
        // A locale the catalogue no longer supports: to be forgotten.
        std::optional<QString> forget = std::nullopt;
        // When the query asked for them: the locales the user may choose, as
        // `availableLocaleOptions` lists them, and the installed ones, to be
        // remembered as ready.
        std::optional<std::vector<SpeechLocaleOption>> localeOptions = std::nullopt;
        QStringList installedLocales = {};

        bool operator==(const AvailabilityCheck &) const = default;
    };

    // Everything one check needs, copied, so it runs on a worker thread and may
    // outlive the support it came from. `run` never touches the defaults.
    struct AvailabilityQuery {
        SpeechModelCatalog catalog;
        QStringList preferredLanguages;
        // The remembered ready locales when the query was made.
        QStringList rememberedReady;
        std::optional<QString> languageIdentifier;
        // Also list the locales (a look at every model folder), with their
        // names in `displayLocale`.
        bool listsLocales = false;
        QString displayLocale;

        AvailabilityCheck run() const;
    };

    // The system's preferred languages, most preferred first (the locale's UI languages).
    static QStringList systemPreferredLanguages();
    // The POSIX locale ("C", "POSIX": a session without LANG) names no language, and
    // its messages are English: it counts as US English. Other entries pass unchanged.
    static QStringList preferredLanguagesFrom(const QStringList &uiLanguages);

    // `defaults` may be null: each access then opens the application's defaults.
    explicit AppleSpeechSupport(SpeechModelCatalog catalog = SpeechModelCatalog(), QSettings *defaults = nullptr,
                                QStringList preferredLanguages = systemPreferredLanguages(),
                                QString displayLocale = {});

    const SpeechModelCatalog &catalog() const { return m_catalog; }
    const QStringList &preferredLanguages() const { return m_preferredLanguages; }

    // The supported recogniser locale for a language identifier. A given identifier
    // (trimmed, not empty) never falls back to the preferred languages; without
    // one, the first preferred language with a supported equivalent is taken.
    std::optional<QString> resolveLocale(const std::optional<QString> &languageIdentifier) const;

    // The whole check on the calling thread: query, run, record.
    AppleSpeechAvailability availability(const std::optional<QString> &languageIdentifier) const;
    // The first step of a check split across threads (reads the remembered
    // list); `listsLocales`: the check lists the locales as well.
    AvailabilityQuery availabilityQuery(const std::optional<QString> &languageIdentifier,
                                        bool listsLocales = false) const;
    // The last step: applies the check's change to the remembered list, each
    // change reading the stored list afresh and writing only when it changes.
    void record(const AvailabilityCheck &check) const;

    // Every supported locale with its display name, sorted by name as the file
    // browser sorts (case-insensitive, digits by value); installed locales are
    // remembered as ready on the way. Looks at the model folders: the
    // interface thread asks through a query with `listsLocales` instead.
    std::vector<SpeechLocaleOption> availableLocaleOptions() const;

    bool isLocaleKnownReady(const QString &locale) const;
    void markLocaleReady(const QString &locale) const;

private:
    static std::optional<QString> resolveLocale(const SpeechModelCatalog &catalog, const QStringList &preferredLanguages,
                                                const std::optional<QString> &languageIdentifier);
    static std::vector<SpeechLocaleOption> localeOptions(const SpeechModelCatalog &catalog, const QString &displayLocale);
    void markLocaleIdentifierReady(const QString &identifier) const;
    void forgetLocale(const QString &locale) const;
    QStringList readyList() const;
    void writeReadyList(QStringList list) const;

    SpeechModelCatalog m_catalog;
    QSettings *m_defaults = nullptr;
    QStringList m_preferredLanguages;
    QString m_displayLocale;
};
