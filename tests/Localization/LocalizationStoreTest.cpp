/*
 * Runs a localization store over packs in a temporary folder and checks which language it picks,
 * which text each key gets and what it saves. The fixture writes five built-in packs with
 * deliberate gaps; a test adds user packs if it needs them, and only then builds a store.
 * Selecting, importing or deleting a pack makes the store publish a snapshot, which the runtime
 * lookup and the error messages read, while another lookup goes through the shared store. Both are
 * process-wide state, so the fixture resets them after each test.
 */
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/L10nRuntime.h"
#include "Localization/L10nRuntimeSnapshot.h"
#include "Localization/LanguagePackError.h"
#include "Localization/LocalizationStore.h"
#include "Models/KadrelError.h"
#include "Models/LocalizedDomain.h"

#include "LanguagePackTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <nlohmann/json.hpp>

using namespace LanguagePackTestSupport;
using Selection = LocalizationStore::Selection;
using nlohmann::json;

namespace {

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fx.dir.isValid());
        // The packs have different gaps, so a text tells which pack it came from: "common.save"
        // exists only in zh-Hans, and "common.seconds" is missing there but present in en and ru.
        // ja and ko hold a single key, which forces a fallback for nearly everything else.
        fx.writeBuiltIn("zh-Hans", {{"common.ok", "好"},
                                    {"common.cancel", "取消"},
                                    {"common.save", "保存"},
                                    {"common.frames", {{"other", "%d 帧"}}},
                                    {"error.fileIOFailed", "文件读写失败：%@"},
                                    {"language.error.unsupportedSchema", "不支持的版本 %lld"},
                                    {"storage.kind.aliyunOSS", "阿里云 OSS"}});
        fx.writeBuiltIn("en", {{"common.ok", "OK"},
                               {"common.cancel", "Cancel"},
                               {"common.frames", {{"one", "%d frame"}, {"other", "%d frames"}}},
                               {"error.fileIOFailed", "File error: %@"},
                               {"language.error.unsupportedSchema", "Unsupported version %lld"},
                               {"storage.kind.aliyunOSS", "Aliyun OSS"},
                               {"common.seconds", "%.1f s"}});
        fx.writeBuiltIn("ja", {{"common.ok", "了解"}});
        fx.writeBuiltIn("ko", {{"common.ok", "확인"}});
        fx.writeBuiltIn("ru", {{"common.ok", "ОК"},
                               {"common.frames",
                                {{"one", "%d кадр"}, {"few", "%d кадра"}, {"many", "%d кадров"}, {"other", "%d кадра"}}},
                               {"error.fileIOFailed", "Ошибка файла: %@"},
                               {"common.seconds", "%.1f с"}});
        QDir().mkpath(fx.userDir());
        settings = fx.settings();
    }

    void TearDown() override
    {
        // Stores are locals of the test bodies and are already destroyed here, so the shared
        // pointer must not outlive the test. The empty publication keeps the last test's texts and
        // locale from showing up in the next one.
        LocalizationStore::setShared(nullptr);
        L10nRuntimeSnapshot::shared().publish({}, QLocale::c());
    }

    // With the default preference of en-US, a store that follows the system comes up in English.
    // The list is captured by value, so the callback stays valid for as long as the store keeps
    // it. The store gets a bare pointer to the fixture's settings, which live longer than a store
    // local to a test.
    std::unique_ptr<LocalizationStore> makeStore(QStringList preferred = {QStringLiteral("en-US")})
    {
        return std::make_unique<LocalizationStore>(fx.catalog(), settings.get(), [preferred] { return preferred; });
    }

    // sync() first writes out pending changes, then a second settings object on the same path
    // reads the key. The result is an invalid QVariant when the key was never written, which is
    // not the same as a stored empty string.
    QVariant persisted() const
    {
        settings->sync();
        return QSettings(fx.settingsPath(), QSettings::IniFormat).value(LocalizationStore::selectionSettingsKey());
    }

    // Copies the ids out, since the chain only holds pointers to packs.
    QStringList chainIDs(const LocalizationStore &store) const
    {
        QStringList out;
        for (const LanguagePack *p : store.fallbackChain())
            out.append(p->id);
        return out;
    }

    // Declared before the settings on purpose: members are destroyed in reverse order, so the
    // settings object is gone before its folder is removed.
    Fixture fx;
    std::unique_ptr<QSettings> settings;
};

} // namespace

TEST_F(StoreTest, RestoresThePersistedChoice)
{
    // `stored` tells an absent key (nullopt) from a key holding an empty string. Both mean the
    // system language, but neither may be rewritten at start, so `afterStart` differs between
    // them.
    struct Case {
        std::optional<QString> stored;
        Selection expected;
        QVariant afterStart;
    };
    const Case cases[] = {
        {std::nullopt, Selection::system(), QVariant()},
        {QString(), Selection::system(), QString()},
        {QStringLiteral("system"), Selection::system(), QStringLiteral("system")},
        {QStringLiteral("ru"), Selection::language(QStringLiteral("ru")), QStringLiteral("ru")},
        // A pack that is gone falls back to the system and the fallback is written back.
        {QStringLiteral("gone"), Selection::system(), QStringLiteral("system")},
    };
    for (const Case &c : cases) {
        // The rows share one settings object, so a value left by the previous row would hide the
        // case of an absent key.
        settings->clear();
        if (c.stored)
            settings->setValue(LocalizationStore::selectionSettingsKey(), *c.stored);
        auto store = makeStore();
        EXPECT_EQ(store->selection(), c.expected) << c.stored.value_or(QStringLiteral("<none>")).toStdString();
        // Restoring a choice is not a change, not even when a vanished pack forces the fallback to
        // the system.
        EXPECT_EQ(store->revision(), 0);
        EXPECT_EQ(persisted(), c.afterStart) << c.stored.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST_F(StoreTest, SelectionIsPersistedAndOnlyRealChangesCount)
{
    auto store = makeStore();
    QSignalSpy revisions(store.get(), &LocalizationStore::revisionChanged);
    QSignalSpy selections(store.get(), &LocalizationStore::selectionChanged);

    store->setSelection(Selection::language(QStringLiteral("nope"))); // treated as system: no change
    store->setSelection(Selection::system());
    EXPECT_EQ(store->revision(), 0);
    EXPECT_EQ(revisions.count(), 0);
    // The key is still absent: a selection that ends up equal to the current one is not saved
    // either.
    EXPECT_FALSE(persisted().isValid());

    store->setSelection(Selection::language(QStringLiteral("ja")));
    // The repeated call must do nothing, which is why both signals and the revision are expected
    // at one rather than two.
    store->setSelection(Selection::language(QStringLiteral("ja")));
    EXPECT_EQ(store->revision(), 1);
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_EQ(selections.count(), 1);
    EXPECT_EQ(store->activeLanguageID(), QStringLiteral("ja"));
    EXPECT_EQ(persisted(), QStringLiteral("ja"));

    // The next start restores it.
    store.reset();
    auto again = makeStore();
    EXPECT_EQ(again->selection(), Selection::language(QStringLiteral("ja")));
    EXPECT_EQ(again->text(L10nKeys::Common::ok), QStringLiteral("了解"));
}

TEST_F(StoreTest, SystemLanguageFollowsPreferredLanguages)
{
    struct Case {
        QStringList preferred;
        const char *expected;
    };
    // Preferences are tried in order: with de-DE and ja-JP there is no German pack, so the second
    // entry decides. English is the answer when nothing matches, as for de-DE alone, for "C" and
    // for an empty list. An underscore works like a hyphen, so ru_RU finds ru.
    const Case cases[] = {
        {{"de-DE", "ja-JP"}, "ja"},   {{"de-DE"}, "en"},       {{"zh-Hant-TW"}, "zh-Hans"},
        {{"zh-Hans-CN"}, "zh-Hans"}, {{"en-US"}, "en"},       {{"ru_RU"}, "ru"},
        {{"C"}, "en"},               {{}, "en"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(makeStore(c.preferred)->activeLanguageID(), QString::fromLatin1(c.expected)) << c.preferred.join(',').toStdString();

    // zh-Hant-TW matches no id in full, none by its first two subtags, then "zh-Hans" by its language.
    EXPECT_EQ(LocalizationStore::bestMatch(QStringLiteral("zh-Hant-TW"), {"en", "zh-Hans"}), QStringLiteral("zh-Hans"));
    // The full id wins although the shorter "pt" comes first in the list.
    EXPECT_EQ(LocalizationStore::bestMatch(QStringLiteral("pt-BR"), {"pt", "pt-BR"}), QStringLiteral("pt-BR"));
    // No match gives an empty string; the step to English is taken by the store, not by this
    // function.
    EXPECT_EQ(LocalizationStore::bestMatch(QStringLiteral("de-DE"), {"en", "ja"}), QString());

    // No packs at all: English by name, every text its raw key.
    LocalizationStore empty(LanguagePackCatalog({}, fx.userDir()), settings.get(), [] { return QStringList{"fr"}; });
    EXPECT_EQ(empty.activeLanguageID(), QStringLiteral("en"));
    EXPECT_EQ(empty.text(L10nKeys::Common::ok), QStringLiteral("common.ok"));
    // The bare key comes back without the count, as there is no entry to format.
    EXPECT_EQ(empty.plural(L10nKeys::Common::frames, 3), QStringLiteral("common.frames"));
}

TEST_F(StoreTest, UserPacksFallBackKeyByKeyThroughTheirBases)
{
    // The files have to exist before makeStore(), which loads the catalog.
    fx.writeUser(QStringLiteral("fr.json"),
                 bytes(pack("fr", {{"common.ok", "D'accord"}, {"common.more", "Plus"}}, {{"baseLanguage", "en"}})));
    fx.writeUser(QStringLiteral("fr-CA.json"), bytes(pack("fr-CA", {{"common.more", "Plus CA"}}, {{"baseLanguage", "fr"}})));
    // Two packs naming each other as base must not loop.
    fx.writeUser(QStringLiteral("xa.json"), bytes(pack("xa", {{"common.ok", "xa"}}, {{"baseLanguage", "xb"}})));
    fx.writeUser(QStringLiteral("xb.json"), bytes(pack("xb", {{"common.ok", "xb"}}, {{"baseLanguage", "xa"}})));
    auto store = makeStore();

    store->setSelection(Selection::language(QStringLiteral("fr")));
    // "en" is here because fr names it as its base. zh-Hans is named by no pack and still ends the
    // chain as the reference pack.
    EXPECT_EQ(chainIDs(*store), (QStringList{"fr", "en", "zh-Hans"}));
    EXPECT_EQ(store->text(L10nKeys::Common::ok), QStringLiteral("D'accord"));   // fr
    EXPECT_EQ(store->text(L10nKeys::Common::cancel), QStringLiteral("Cancel")); // en, its base
    EXPECT_EQ(store->text(L10nKeys::Common::save), QStringLiteral("保存"));     // zh-Hans, the last resort
    EXPECT_EQ(store->text(L10nKeys::Common::resetDefault), QStringLiteral("common.resetDefault"));
    // Arguments make no difference when the text is just the key.
    EXPECT_EQ(store->text(L10nKeys::Common::resetDefault, {1}), QStringLiteral("common.resetDefault"));

    store->setSelection(Selection::language(QStringLiteral("fr-CA")));
    EXPECT_EQ(chainIDs(*store), (QStringList{"fr-CA", "fr", "en", "zh-Hans"}));
    EXPECT_EQ(store->text(L10nKeys::Common::more), QStringLiteral("Plus CA"));
    EXPECT_EQ(store->text(L10nKeys::Common::ok), QStringLiteral("D'accord"));

    store->setSelection(Selection::language(QStringLiteral("xa")));
    // The walk goes from xa to xb, meets xa again and stops there. English is missing because
    // neither pack names it as a base.
    EXPECT_EQ(chainIDs(*store), (QStringList{"xa", "xb", "zh-Hans"}));

    // The published snapshot resolves along the same chain, with the pack's locale.
    store->setSelection(Selection::language(QStringLiteral("fr")));
    EXPECT_EQ(L10nRuntime::text(L10nKeys::Common::cancel), QStringLiteral("Cancel"));
    EXPECT_EQ(L10nRuntime::text(L10nKeys::Common::save), QStringLiteral("保存"));
    EXPECT_EQ(L10nRuntimeSnapshot::shared().locale().language(), QLocale::French);
}

TEST_F(StoreTest, PlatformKeysFallBackToEnglishBeforeTheReferencePack)
{
    // Overwrites the two packs written by SetUp. English now lacks "common.save", and both packs
    // hold the platform menu key, so the two fallback orders give different texts.
    fx.writeBuiltIn("zh-Hans", {{"common.ok", "好"}, {"common.save", "保存"}, {"platform.menu.file", "文件(&F)"}});
    fx.writeBuiltIn("en", {{"common.ok", "OK"}, {"platform.menu.file", "&File"}});
    // Packs made for another build: no platform keys.
    fx.writeUser(QStringLiteral("de.json"), bytes(pack("de", {{"common.ok", "Gut"}})));
    fx.writeUser(QStringLiteral("xa.json"), bytes(pack("xa", {{"common.ok", "xa"}}, {{"baseLanguage", "zh-Hans"}})));
    auto store = makeStore();
    // L10n::text() goes through the shared store and L10nRuntime::text() through the published
    // snapshot, so the checks below cover both routes besides the store itself.
    LocalizationStore::setShared(store.get());

    store->setSelection(Selection::language(QStringLiteral("de")));
    // Two chains are kept side by side. For ordinary keys de goes straight to zh-Hans; for
    // platform keys en is put in between, so the menu shows "&File" and not the Chinese text.
    EXPECT_EQ(chainIDs(*store), (QStringList{"de", "zh-Hans"}));
    QStringList platformChain;
    for (const LanguagePack *p : store->platformFallbackChain())
        platformChain.append(p->id);
    EXPECT_EQ(platformChain, (QStringList{"de", "en", "zh-Hans"}));
    EXPECT_EQ(store->text(L10nPlatformKeys::Menu::file), QStringLiteral("&File"));
    EXPECT_EQ(L10n::text(L10nPlatformKeys::Menu::file), QStringLiteral("&File"));
    EXPECT_EQ(L10nRuntime::text(L10nPlatformKeys::Menu::file), QStringLiteral("&File"));
    // Shared keys keep the reference pack as their fallback.
    EXPECT_EQ(store->text(L10nKeys::Common::save), QStringLiteral("保存"));
    EXPECT_EQ(L10nRuntime::text(L10nKeys::Common::save), QStringLiteral("保存"));

    // A built-in pack without the key (ja here) falls back the same way.
    store->setSelection(Selection::language(QStringLiteral("ja")));
    EXPECT_EQ(store->text(L10nPlatformKeys::Menu::file), QStringLiteral("&File"));

    // A pack's own base language comes before English.
    store->setSelection(Selection::language(QStringLiteral("xa")));
    // xa names zh-Hans as its base, so that pack is asked first and already has the key; English
    // is never reached.
    EXPECT_EQ(store->text(L10nPlatformKeys::Menu::file), QStringLiteral("文件(&F)"));
    EXPECT_EQ(L10nRuntime::text(L10nPlatformKeys::Menu::file), QStringLiteral("文件(&F)"));

    // A key no pack holds shows as itself.
    EXPECT_EQ(store->text(L10nPlatformKeys::Menu::help), QStringLiteral("platform.menu.help"));
}

TEST_F(StoreTest, PluralFormsFollowTheActiveLanguage)
{
    auto store = makeStore();
    store->setSelection(Selection::language(QStringLiteral("ru")));
    // Russian goes by the last digits: 1 and 21 take "one", 2 takes "few" and 5 takes "many". 111
    // ends in 11 and therefore takes "many" although its last digit is 1. For -1 the form is
    // chosen by the absolute value, while the printed number keeps its sign.
    const std::pair<qint64, const char *> russian[] = {
        {1, "1 кадр"}, {2, "2 кадра"}, {5, "5 кадров"}, {21, "21 кадр"}, {111, "111 кадров"}, {-1, "-1 кадр"}};
    for (const auto &[count, expected] : russian)
        EXPECT_EQ(store->plural(L10nKeys::Common::frames, count), QString::fromUtf8(expected)) << count;
    // Numbers are written the way the active language writes them.
    EXPECT_EQ(store->text(L10nKeys::Common::seconds, {1.5}), QStringLiteral("1,5 с"));

    store->setSelection(Selection::language(QStringLiteral("en")));
    EXPECT_EQ(store->plural(L10nKeys::Common::frames, 1), QStringLiteral("1 frame"));
    EXPECT_EQ(store->plural(L10nKeys::Common::frames, 0), QStringLiteral("0 frames"));
    // Asking for a plural entry as plain text gives its "other" form with the placeholder left in.
    EXPECT_EQ(store->text(L10nKeys::Common::frames), QStringLiteral("%d frames"));
    EXPECT_EQ(store->text(L10nKeys::Common::seconds, {1.5}), QStringLiteral("1.5 s"));
    // A plain text entry is formatted with the count too.
    EXPECT_EQ(store->plural(L10nKeys::Common::ok, 4), QStringLiteral("OK"));

    // A form from a fallback pack is chosen by the active language's rule: Japanese always "other".
    store->setSelection(Selection::language(QStringLiteral("ja")));
    // ja has no entry for frames and its chain leads to zh-Hans, whose only form is "other".
    EXPECT_EQ(store->plural(L10nKeys::Common::frames, 1), QStringLiteral("1 帧"));
}

TEST_F(StoreTest, ErrorMessagesChangeLanguageWithThePublication)
{
    auto store = makeStore();
    // Built once and kept through every switch below: message() looks up its text when it is
    // called, so the same object changes language. No shared store is set here, because creating
    // the store already publishes the texts these messages use.
    const KadrelError error = KadrelError::fileIOFailed(QStringLiteral("disk full"));
    EXPECT_EQ(error.message(), QStringLiteral("File error: disk full"));
    EXPECT_EQ(LanguagePackError::unsupportedSchema(2).localizedMessage(), QStringLiteral("Unsupported version 2"));
    EXPECT_EQ(LocalizedDomain::storageKindName(StorageKind::aliyunOSS), QStringLiteral("Aliyun OSS"));
    // No pack holds this key, so the name shown is the raw key.
    EXPECT_EQ(LocalizedDomain::storageKindName(StorageKind::volcengineTOS), QStringLiteral("storage.kind.volcengineTOS"));

    store->setSelection(Selection::language(QStringLiteral("ru")));
    EXPECT_EQ(error.message(), QStringLiteral("Ошибка файла: disk full"));
    // Keys ru lacks come from zh-Hans, the next pack of its chain.
    EXPECT_EQ(LocalizedDomain::storageKindName(StorageKind::aliyunOSS), QStringLiteral("阿里云 OSS"));
    EXPECT_EQ(L10nRuntimeSnapshot::shared().locale().language(), QLocale::Russian);

    store->setSelection(Selection::language(QStringLiteral("zh-Hans")));
    EXPECT_EQ(error.message(), QStringLiteral("文件读写失败：disk full"));
}

TEST_F(StoreTest, ImportAndDeleteRepublishAndKeepTheChoiceSound)
{
    auto store = makeStore();
    LocalizationStore::setShared(store.get());
    QSignalSpy revisions(store.get(), &LocalizationStore::revisionChanged);

    // A failed import changes nothing.
    const QString bad = fx.writeOutside(QStringLiteral("bad.json"), bytes(pack("de", {{"common.ok", " "}})));
    // The blank text makes the whole pack invalid. The count of five below is the built-in packs
    // alone, so nothing of the rejected file was kept.
    EXPECT_THROW(store->importPack(bad), LanguagePackError);
    EXPECT_EQ(store->revision(), 0);
    EXPECT_EQ(store->allPacks().size(), 5);

    const QString de = fx.writeOutside(QStringLiteral("de.json"),
                                       bytes(pack("de", {{"common.ok", "Jawohl"}, {"common.save", "Sichern"}, {"common.more", "Mehr"}})));
    const LanguagePack imported = store->importPack(de);
    EXPECT_EQ(imported.id, QStringLiteral("de"));
    // An import raises the revision even though the chosen language stays the same, because the
    // set of packs has changed.
    EXPECT_EQ(store->revision(), 1);
    // Imported but not chosen: the active language stays, and a key that only the
    // new pack holds is outside the chain, so it has no text yet.
    EXPECT_EQ(store->activeLanguageID(), QStringLiteral("en"));
    EXPECT_EQ(L10n::text(L10nKeys::Common::ok), QStringLiteral("OK"));
    EXPECT_EQ(L10nRuntime::text(L10nKeys::Common::more), QStringLiteral("common.more"));

    store->setSelection(Selection::language(QStringLiteral("de")));
    EXPECT_EQ(L10n::text(L10nKeys::Common::ok), QStringLiteral("Jawohl"));
    EXPECT_EQ(L10nRuntime::text(L10nKeys::Common::save), QStringLiteral("Sichern"));
    EXPECT_EQ(L10nRuntime::text(L10nKeys::Common::more), QStringLiteral("Mehr"));
    EXPECT_EQ(L10nRuntimeSnapshot::shared().locale().language(), QLocale::German);
    EXPECT_EQ(store->revision(), 2);

    // Clears the spy so that the count below belongs to the deletion alone.
    revisions.clear();
    store->deletePack(QStringLiteral("de"));
    // Deleting the pack in use would leave the selection pointing at nothing, so the store returns
    // to the system language and saves that.
    EXPECT_EQ(store->selection(), Selection::system());
    EXPECT_EQ(persisted(), QStringLiteral("system"));
    EXPECT_EQ(store->revision(), 3);
    // Losing the pack and changing the selection count as one step, so listeners refresh once: the
    // revision goes from 2 to 3.
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_EQ(L10nRuntime::text(L10nKeys::Common::ok), QStringLiteral("OK"));

    // Built-in packs cannot be deleted, and the refused call leaves the revision alone.
    EXPECT_THROW(store->deletePack(QStringLiteral("en")), LanguagePackError);
    EXPECT_EQ(store->revision(), 3);
}

TEST_F(StoreTest, ApplicationStoreStartsFromTheUserDataFolder)
{
    // The test main points XDG_DATA_HOME at a private folder.
    const QString folder = LanguagePackCatalog::defaultCustomDirectory();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Kadrel/LanguagePacks")));
    // Removed first so that the isDir() check below proves the constructor creates the folder. The
    // whole directory goes, so XDG_DATA_HOME must already point at the private folder.
    QDir(folder).removeRecursively();
    LocalizationStore store;
    EXPECT_EQ(store.packsDirectory(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Which language comes up depends on the machine's own preferences, so only its presence can
    // be checked.
    EXPECT_FALSE(store.activeLanguageID().isEmpty());
    LocalizationStore::setShared(&store);
    EXPECT_EQ(&LocalizationStore::shared(), &store);
    // Compares the two routes with each other instead of a fixed text, as the active language is
    // not known here.
    EXPECT_EQ(L10n::text(L10nKeys::Common::ok), store.text(L10nKeys::Common::ok));
}
