/*
 * Resolves interface texts from the catalogue through an ordered chain of packs, starting at the
 * active one. The active language comes from the persisted selection or, when that follows the
 * system, from matching the preferred languages against the pack ids. Lookups here walk the chain
 * live, while publishSnapshot() flattens the same result into one table for the runtime. Changes
 * therefore run in a fixed order: update the catalogue or selection, then call changed(), which
 * raises the revision, publishes and signals last.
 */
#include "Localization/LocalizationStore.h"

#include "Foundation/AppLog.h"
#include "Localization/L10nEntry.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/L10nRuntimeSnapshot.h"
#include "Localization/TextFormatter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

namespace {

// A QPointer turns null when its store is destroyed, so shared() then falls back to the default
// store instead of using a dangling pointer.
QPointer<LocalizationStore> &installedStore()
{
    static QPointer<LocalizationStore> store;
    return store;
}

QPointer<LocalizationStore> &defaultStore()
{
    static QPointer<LocalizationStore> store;
    return store;
}

QStringList systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

} // namespace

LocalizationStore::Selection LocalizationStore::Selection::fromPersistedValue(const std::optional<QString> &value)
{
    if (!value || value->isEmpty() || *value == QLatin1String("system"))
        return system();
    return language(*value);
}

LocalizationStore::LocalizationStore(QObject *parent)
    : LocalizationStore(LanguagePackCatalog::live(), nullptr, {}, parent)
{
}

LocalizationStore::LocalizationStore(LanguagePackCatalog catalog, QSettings *defaults,
                                     PreferredLanguagesProvider preferredLanguages, QObject *parent)
    : QObject(parent), m_catalog(std::move(catalog)), m_defaults(defaults),
      m_preferredLanguages(std::move(preferredLanguages))
{
    // Without settings from the caller the store owns a QSettings of its own; m_defaults points at
    // whichever is in use, and the rest of the class reads only that.
    if (!m_defaults) {
        m_ownedDefaults = std::make_unique<QSettings>();
        m_defaults = m_ownedDefaults.get();
    }
    if (!m_preferredLanguages)
        m_preferredLanguages = systemPreferredLanguages;

    const QVariant stored = m_defaults->value(selectionSettingsKey());
    m_selection = Selection::fromPersistedValue(stored.isValid() ? std::optional<QString>(stored.toString())
                                                                 : std::nullopt);
    // Needs the catalogue in place, and runs before the snapshot so that the first published table
    // already reflects the corrected choice. The correction is written back, so the missing id is
    // not tried again at the next start.
    if (!m_selection.isSystem() && !m_catalog.pack(m_selection.languageID())) {
        // The chosen pack is gone: follow the system from now on.
        m_selection = Selection::system();
        persistSelection();
    }
    publishSnapshot();
}

LocalizationStore::~LocalizationStore() = default;

LocalizationStore &LocalizationStore::shared()
{
    if (LocalizationStore *store = installedStore().data())
        return *store;
    QPointer<LocalizationStore> &fallback = defaultStore();
    if (!fallback)
        fallback = new LocalizationStore(QCoreApplication::instance());
    return *fallback;
}

void LocalizationStore::setShared(LocalizationStore *store)
{
    // With null and no default store created yet, nothing is published here; the constructor
    // publishes when shared() first creates one.
    installedStore() = store;
    // Texts looked up off the interface thread come from the snapshot, which
    // must follow the store that is shared from now on.
    if (LocalizationStore *current = store ? store : defaultStore().data())
        current->publishSnapshot();
}

// Three passes from strict to loose: the whole tag, then the first two subtags as a prefix, then
// the primary subtag alone. With ids "en" and "zh-Hans", "zh-Hans-CN" fails the first pass and
// matches "zh-Hans" by the prefix "zh-hans"; "en-GB" gets to "en" in the third. Within a pass the
// earliest id wins.
QString LocalizationStore::bestMatch(const QString &preferredLanguage, const QStringList &ids)
{
    for (const QString &id : ids) {
        if (id.compare(preferredLanguage, Qt::CaseInsensitive) == 0)
            return id;
    }
    const QStringList subtags = preferredLanguage.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (subtags.size() >= 2) {
        const QString prefix = (subtags[0] + QLatin1Char('-') + subtags[1]).toLower();
        for (const QString &id : ids) {
            if (id.toLower().startsWith(prefix))
                return id;
        }
    }
    if (!subtags.isEmpty()) {
        for (const QString &id : ids) {
            if (id.section(QLatin1Char('-'), 0, 0).compare(subtags[0], Qt::CaseInsensitive) == 0)
                return id;
        }
    }
    return {};
}

QString LocalizationStore::resolvedSystemLanguageID() const
{
    // Built-in ids go first, so they win over user packs that match equally well.
    QStringList ids;
    for (const LanguagePack &p : m_catalog.builtInPacks())
        ids.append(p.id);
    for (const LanguagePack &p : m_catalog.customPacks())
        ids.append(p.id);
    // No pack has this id, so activePack() is null, but locale() still has a language to work
    // with.
    if (ids.isEmpty())
        return QStringLiteral("en");
    // The order of preference outranks the quality of the match: a loose match for the first
    // language beats an exact one for the second.
    for (QString preferred : m_preferredLanguages()) {
        // Some systems report POSIX-style names ("pt_BR").
        preferred.replace(QLatin1Char('_'), QLatin1Char('-'));
        const QString match = bestMatch(preferred, ids);
        if (!match.isEmpty())
            return match;
    }
    for (const QString &id : std::as_const(ids)) {
        if (id.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
            return id;
    }
    return ids.first();
}

QString LocalizationStore::activeLanguageID() const
{
    // The pack is looked up again because deletePack() signals catalogChanged while the selection
    // may still name the removed pack.
    if (!m_selection.isSystem() && m_catalog.pack(m_selection.languageID()))
        return m_selection.languageID();
    return resolvedSystemLanguageID();
}

const LanguagePack *LocalizationStore::activePack() const
{
    return m_catalog.pack(activeLanguageID());
}

QList<const LanguagePack *> LocalizationStore::fallbackChain() const
{
    return fallbackChain(false);
}

QList<const LanguagePack *> LocalizationStore::platformFallbackChain() const
{
    return fallbackChain(true);
}

// The pointers lead into m_catalog and hold only until it is replaced. With "pt-BR" active, based
// on "en", an ordinary key tries pt-BR, en, zh-Hans when all three are loaded.
QList<const LanguagePack *> LocalizationStore::fallbackChain(bool platformKey) const
{
    QList<const LanguagePack *> chain;
    QSet<QString> seen;
    auto add = [&](const LanguagePack *pack) {
        // Follows base languages until a pack is missing or already in the chain.
        while (pack && !seen.contains(pack->id)) {
            seen.insert(pack->id);
            chain.append(pack);
            pack = (pack->baseLanguage && !pack->baseLanguage->isEmpty()) ? m_catalog.pack(*pack->baseLanguage)
                                                                          : nullptr;
        }
    };
    add(activePack());
    if (platformKey)
        add(m_catalog.pack(L10nPlatformKeys::fallbackLanguageID()));
    add(m_catalog.pack(LanguagePackCatalog::referenceID()));
    // Adds nothing if that pack is already in the chain; it matters when the reference pack is
    // absent.
    if (!m_catalog.builtInPacks().isEmpty())
        add(&m_catalog.builtInPacks().first());
    else if (!m_catalog.customPacks().isEmpty())
        add(&m_catalog.customPacks().first());
    return chain;
}

const L10nEntry *LocalizationStore::resolveEntry(const L10nKey &key) const
{
    for (const LanguagePack *pack : fallbackChain(L10nPlatformKeys::contains(key.rawValue()))) {
        const auto it = pack->strings.constFind(key.rawValue());
        if (it != pack->strings.constEnd())
            return &it.value();
    }
    return nullptr;
}

// The template is returned unformatted, so any placeholders in it stay as written.
QString LocalizationStore::text(const L10nKey &key) const
{
    const L10nEntry *entry = resolveEntry(key);
    return entry ? entry->templateText() : key.rawValue();
}

QString LocalizationStore::text(const L10nKey &key, const QList<FormatArg> &arguments) const
{
    const L10nEntry *entry = resolveEntry(key);
    if (!entry)
        return key.rawValue();
    return TextFormatter::format(entry->templateText(), arguments, locale());
}

QString LocalizationStore::plural(const L10nKey &key, qint64 count) const
{
    const L10nEntry *entry = resolveEntry(key);
    if (!entry)
        return key.rawValue();
    const QString languageID = activeLanguageID();
    const L10nPluralForms *forms = entry->pluralForms();
    // An entry without plural forms uses its single template for every count.
    const QString templateText = forms ? forms->form(count, languageID) : entry->templateText();
    return TextFormatter::format(templateText, {count}, QLocale(languageID));
}

void LocalizationStore::setSelection(const Selection &requested)
{
    Selection next = requested;
    // An unknown id becomes the system choice before the comparison, so asking for a missing pack
    // while already following the system writes and signals nothing.
    if (!next.isSystem() && !m_catalog.pack(next.languageID()))
        next = Selection::system();
    if (next == m_selection)
        return;
    m_selection = next;
    persistSelection();
    Q_EMIT selectionChanged();
    changed();
    qCInfo(AppLog::localization, "界面语言切换为：%s", qUtf8Printable(activeLanguageID()));
}

LanguagePack LocalizationStore::importPack(const QString &filePath)
{
    // The work is done on a copy that replaces m_catalog only after success; if importPack throws,
    // the store keeps its old catalogue and emits no signal.
    LanguagePackCatalog next = m_catalog;
    LanguagePack pack = next.importPack(filePath);
    m_catalog = std::move(next);
    Q_EMIT catalogChanged();
    changed();
    return pack;
}

void LocalizationStore::deletePack(const QString &id)
{
    LanguagePackCatalog next = m_catalog;
    next.deletePack(id);
    m_catalog = std::move(next);
    Q_EMIT catalogChanged();
    // Only deleting the chosen pack resets the choice. changed() runs in either case, since the
    // removed pack may have served as a base or as the system's match.
    if (!m_selection.isSystem() && m_selection.languageID() == id) {
        m_selection = Selection::system();
        persistSelection();
        Q_EMIT selectionChanged();
    }
    changed();
}

void LocalizationStore::persistSelection()
{
    m_defaults->setValue(selectionSettingsKey(), m_selection.persistedValue());
    m_defaults->sync();
}

void LocalizationStore::changed()
{
    // Raised and published before the signal, so a slot that reads the revision or the snapshot
    // sees the new state.
    ++m_revision;
    publishSnapshot();
    Q_EMIT revisionChanged(m_revision);
}

void LocalizationStore::publishSnapshot() const
{
    const QList<const LanguagePack *> chain = fallbackChain();
    QHash<QString, L10nEntry> table;
    const QList<LanguagePack> packs = m_catalog.allPacks();
    qsizetype largest = 0;
    for (const LanguagePack &pack : packs)
        largest = std::max(largest, pack.strings.size());
    // The largest pack's size is a starting capacity, not a limit; the table grows if the chain's
    // packs together hold more keys.
    table.reserve(largest);
    // Every key of every pack gets the first entry along the chain; a key only
    // packs outside the chain hold gets none. Walking the chain in order and
    // keeping the first entry per key gives exactly that.
    for (const LanguagePack *pack : chain) {
        for (auto it = pack->strings.constBegin(); it != pack->strings.constEnd(); ++it) {
            if (!table.contains(it.key()))
                table.insert(it.key(), it.value());
        }
    }
    // Platform keys follow their own chain, which puts English before the reference pack.
    const QList<const LanguagePack *> platformChain = fallbackChain(true);
    for (const auto &entry : L10nPlatformKeys::all()) {
        const QString key = QString::fromUtf8(entry.rawKey);
        for (const LanguagePack *pack : platformChain) {
            const auto it = pack->strings.constFind(key);
            if (it != pack->strings.constEnd()) {
                // Overwrites the entry from the ordinary chain, so this pass has to come second. A
                // platform key found in no pack of its chain is left as it was.
                table.insert(key, it.value());
                break;
            }
        }
    }
    L10nRuntimeSnapshot::shared().publish(std::move(table), QLocale(activeLanguageID()));
}
