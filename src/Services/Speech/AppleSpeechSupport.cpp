/*
 * Works out which recogniser locale serves a language and whether its model is ready, and keeps a
 * list of ready locales in the settings. A check has two halves: AvailabilityQuery::run computes
 * the answer from the values put into the query and writes nothing, and record then stores what
 * the answer says to remember or forget. The ready list is read afresh from the settings each
 * time, so there is no cached copy to keep in step.
 */
#include "Services/Speech/AppleSpeechSupport.h"

#include "Services/Speech/SpeechLocaleTag.h"

#include <QCollator>
#include <QLocale>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <memory>

QStringList AppleSpeechSupport::systemPreferredLanguages()
{
    return preferredLanguagesFrom(QLocale::system().uiLanguages());
}

// Keeps the order of preference and drops repeats. The locales "C" and "POSIX" name no language
// and stand for US English here: "C", "en-US", "de" becomes "en-US", "de".
QStringList AppleSpeechSupport::preferredLanguagesFrom(const QStringList &uiLanguages)
{
    QStringList languages;
    for (const QString &language : uiLanguages) {
        const bool posix = language.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0
                           || language.compare(QLatin1String("POSIX"), Qt::CaseInsensitive) == 0;
        const QString named = posix ? QStringLiteral("en-US") : language;
        if (!languages.contains(named))
            languages.append(named);
    }
    return languages;
}

// The settings object is not owned and must outlive this one. With a null pointer, each read or
// write of the ready list opens a default QSettings of its own. An empty display locale means the
// system's.
AppleSpeechSupport::AppleSpeechSupport(SpeechModelCatalog catalog, QSettings *defaults, QStringList preferredLanguages,
                                       QString displayLocale)
    : m_catalog(std::move(catalog))
    , m_defaults(defaults)
    , m_preferredLanguages(std::move(preferredLanguages))
    , m_displayLocale(displayLocale.isEmpty() ? QLocale::system().name() : std::move(displayLocale))
{
}

std::optional<QString> AppleSpeechSupport::resolveLocale(const std::optional<QString> &languageIdentifier) const
{
    return resolveLocale(m_catalog, m_preferredLanguages, languageIdentifier);
}

// A language that was asked for is final: if the catalog has no locale for it, the result is empty
// and the preferences are not tried, so nobody gets a recogniser for a language they did not
// choose. Only an absent or blank identifier goes through the preferences, where the first one the
// catalog supports wins.
std::optional<QString> AppleSpeechSupport::resolveLocale(const SpeechModelCatalog &catalog,
                                                         const QStringList &preferredLanguages,
                                                         const std::optional<QString> &languageIdentifier)
{
    if (languageIdentifier) {
        const QString trimmed = languageIdentifier->trimmed();
        if (!trimmed.isEmpty())
            return catalog.supportedLocale(trimmed);
    }
    for (const QString &language : preferredLanguages) {
        if (auto locale = catalog.supportedLocale(language))
            return locale;
    }
    return std::nullopt;
}

AppleSpeechAvailability AppleSpeechSupport::availability(const std::optional<QString> &languageIdentifier) const
{
    // Runs both halves in one go. A caller that uses availabilityQuery and run directly has to
    // pass the result to record itself, or the ready list stays as it was.
    const AvailabilityCheck check = availabilityQuery(languageIdentifier).run();
    record(check);
    return check.availability;
}

AppleSpeechSupport::AvailabilityQuery
AppleSpeechSupport::availabilityQuery(const std::optional<QString> &languageIdentifier, bool listsLocales) const
{
    // The ready list is read here, when the query is made, so run needs no access to the settings.
    return {m_catalog, m_preferredLanguages, readyList(), languageIdentifier, listsLocales, m_displayLocale};
}

AppleSpeechSupport::AvailabilityCheck AppleSpeechSupport::AvailabilityQuery::run() const
{
    const auto modelCheck = [this]() -> AvailabilityCheck {
        if (!catalog.isAvailable())
            return {AppleSpeechAvailability::unavailable()};
        const auto locale = resolveLocale(catalog, preferredLanguages, languageIdentifier);
        if (!locale)
            return {AppleSpeechAvailability::unsupportedLocale()};
        // The remembered list is consulted before the catalog's status. Nothing is passed on to be
        // marked, as the locale is already in the list.
        if (rememberedReady.contains(*locale))
            return {AppleSpeechAvailability::ready(*locale)};
        switch (catalog.status(*locale)) {
        case SpeechModelCatalog::AssetStatus::installed:
            // The second value becomes markReady, through which record adds the locale to the
            // list.
            return {AppleSpeechAvailability::ready(*locale), *locale};
        case SpeechModelCatalog::AssetStatus::supported:
            return {AppleSpeechAvailability::resourceDownloadRequired(*locale)};
        case SpeechModelCatalog::AssetStatus::downloading:
            return {AppleSpeechAvailability::resourceDownloading(*locale)};
        case SpeechModelCatalog::AssetStatus::unsupported:
            // The third value becomes forget: the catalog has no model for this locale, so record
            // takes it off the list.
            return {AppleSpeechAvailability::unsupportedLocale(), std::nullopt, *locale};
        }
        return {AppleSpeechAvailability::unavailable()};
    };
    AvailabilityCheck check = modelCheck();
    // Filled in whatever the outcome of the model check, so a caller can offer other locales even
    // when the requested one is unsupported.
    if (listsLocales) {
        check.localeOptions = localeOptions(catalog, displayLocale);
        check.installedLocales = catalog.installedLocales();
    }
    return check;
}

void AppleSpeechSupport::record(const AvailabilityCheck &check) const
{
    for (const QString &identifier : check.installedLocales)
        markLocaleIdentifierReady(identifier);
    if (check.markReady)
        markLocaleReady(*check.markReady);
    // Comes last, so a locale that is also among the installed ones ends up off the list.
    if (check.forget)
        forgetLocale(*check.forget);
}

std::vector<SpeechLocaleOption> AppleSpeechSupport::availableLocaleOptions() const
{
    // Listing the options also updates the ready list with the models found installed.
    for (const QString &identifier : m_catalog.installedLocales())
        markLocaleIdentifierReady(identifier);
    return localeOptions(m_catalog, m_displayLocale);
}

std::vector<SpeechLocaleOption> AppleSpeechSupport::localeOptions(const SpeechModelCatalog &catalog,
                                                                  const QString &displayLocale)
{
    std::vector<SpeechLocaleOption> options;
    QSet<QString> seen;
    for (const QString &identifier : catalog.supportedLocales()) {
        if (seen.contains(identifier))
            continue;
        seen.insert(identifier);
        options.push_back({identifier, SpeechLocaleTag::displayName(identifier, displayLocale)});
    }
    // Sorts by the rules of the display language, ignoring case and comparing digits by value, so
    // 2 comes before 10. The sort is stable: names that compare equal keep the catalog's order.
    QCollator collator{QLocale(displayLocale)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(options.begin(), options.end(), [&](const SpeechLocaleOption &a, const SpeechLocaleOption &b) {
        return collator.compare(a.displayName, b.displayName) < 0;
    });
    return options;
}

bool AppleSpeechSupport::isLocaleKnownReady(const QString &locale) const
{
    return readyList().contains(locale);
}

void AppleSpeechSupport::markLocaleReady(const QString &locale) const
{
    markLocaleIdentifierReady(locale);
}

void AppleSpeechSupport::markLocaleIdentifierReady(const QString &identifier) const
{
    QStringList list = readyList();
    // An identifier already in the list causes no write to the settings.
    if (list.contains(identifier))
        return;
    list.append(identifier);
    writeReadyList(std::move(list));
}

void AppleSpeechSupport::forgetLocale(const QString &locale) const
{
    QStringList list = readyList();
    // removeAll returns how many entries it took out; with none, the stored list is left
    // untouched.
    if (list.removeAll(locale) == 0)
        return;
    writeReadyList(std::move(list));
}

QStringList AppleSpeechSupport::readyList() const
{
    // Declared outside the `if` so that the temporary settings object lives as long as the pointer
    // to it is used.
    std::unique_ptr<QSettings> own;
    QSettings *settings = m_defaults;
    if (!settings) {
        own = std::make_unique<QSettings>();
        settings = own.get();
    }
    const QVariant value = settings->value(readyLocalesKey);
    // The INI format gives a list of one text back as that text.
    if (value.typeId() == QMetaType::QString)
        return value.toString().isEmpty() ? QStringList() : QStringList{value.toString()};
    // Anything else but a list of texts reads as an empty list (replaced whole at the next addition).
    if (value.typeId() != QMetaType::QStringList && value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList list;
    for (const QVariant &item : value.toList()) {
        // One item that is not a text discards the whole list, not just that item. The locales
        // then count as not remembered until they are marked again.
        if (item.typeId() != QMetaType::QString)
            return {};
        list.append(item.toString());
    }
    return list;
}

void AppleSpeechSupport::writeReadyList(QStringList list) const
{
    list.removeDuplicates();
    // Plain code-point order, as the list is documented to be kept.
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    std::unique_ptr<QSettings> own;
    QSettings *settings = m_defaults;
    if (!settings) {
        own = std::make_unique<QSettings>();
        settings = own.get();
    }
    // Replaces the stored value as a whole. The callers read, change and write back the full list,
    // so a change another writer makes in between is overwritten.
    settings->setValue(readyLocalesKey, list);
}
