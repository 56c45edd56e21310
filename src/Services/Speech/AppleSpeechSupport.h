#pragma once

#include "Services/Speech/AppleSpeechAvailability.h"
#include "Services/Speech/SpeechLocaleOption.h"
#include "Services/Speech/SpeechModelCatalog.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QSettings;

// The on-device back end's answers about languages: which recogniser locale a
// language identifier stands for, which locales the user may choose, and whether
// a locale's model is ready. Locales whose model was last seen ready are
// remembered in the defaults ("kadrel.speech.ready-locales": a sorted list of
// BCP 47 identifiers without duplicates), so the settings page answers from them
// without looking at the disk.
//
// Every answer here is a quick look at the model catalogue (no model is ever
// downloaded, so a model's state never changes while it is being asked about).
class AppleSpeechSupport
{
public:
    static inline const QString readyLocalesKey = QStringLiteral("kadrel.speech.ready-locales");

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

    AppleSpeechAvailability availability(const std::optional<QString> &languageIdentifier) const;

    // Every supported locale with its display name, sorted by name as the file
    // browser sorts (case-insensitive, digits by value); installed locales are
    // remembered as ready on the way.
    std::vector<SpeechLocaleOption> availableLocaleOptions() const;

    bool isLocaleKnownReady(const QString &locale) const;
    void markLocaleReady(const QString &locale) const;

private:
    void markLocaleIdentifierReady(const QString &identifier) const;
    void forgetLocale(const QString &locale) const;
    QStringList readyList() const;
    void writeReadyList(QStringList list) const;

    SpeechModelCatalog m_catalog;
    QSettings *m_defaults = nullptr;
    QStringList m_preferredLanguages;
    QString m_displayLocale;
};
