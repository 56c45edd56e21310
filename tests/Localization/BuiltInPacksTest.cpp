/*
 * Checks the language packs compiled into the program against the key tables in the code, and then
 * how a built-in language behaves at run time. Packs are read as raw JSON from the resource
 * system, and each template is reduced to a signature of the arguments it takes, so translations
 * may reorder arguments but not change them. The platform table is also compared with its source
 * list. The last test mounts an extra resource and publishes texts for the whole process, so it
 * has to undo both.
 */
#include "Localization/L10nKeys.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LanguagePackError.h"
#include "Localization/LanguagePackValidator.h"
#include "Localization/LocalizationStore.h"

#include "LanguagePackTestSupport.h"
#include "support/PublishedTextsGuard.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QResource>
#include <QScopeGuard>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <span>
#include <tuple>
#include <vector>

namespace {

// A missing resource gives a null value and broken JSON a discarded one, since parsing runs with
// exceptions off. Neither is an object, so callers test is_object() before using the result.
nlohmann::json readPack(const QString &id)
{
    QFile file(QStringLiteral(":/LanguagePacks/%1.json").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

// The arguments a template consumes: position -> kind ('s' text, 'i' integer, 'f' real).
std::map<int, char> signature(const QString &text)
{
    // Group 1 is the explicit position of a form such as %2$d, group 2 the conversion letter.
    // Flags, width, precision and length are matched but not captured, so %5d and %lld count as
    // the same kind of argument.
    static const QRegularExpression re(
        QStringLiteral("%(?:([1-9][0-9]*)\\$)?[-+ 0#']*[0-9]*(?:\\.[0-9]+)?(?:ll|l|h|q|z|j|t)?([@sdiufF%])"));
    std::map<int, char> result;
    int next = 1;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QChar conv = m.captured(2).at(0);
        // "%%" prints a percent sign and takes no argument: "50%% of %d" has the signature {1:
        // 'i'}.
        if (conv == QLatin1Char('%'))
            continue;
        // Unnumbered placeholders count up from 1 and explicit ones leave the counter alone. So
        // "%@ has %d" and "%2$d in %1$@" both give {1: 's', 2: 'i'}, which lets a translation
        // change the word order.
        const int position = m.captured(1).isEmpty() ? next++ : m.captured(1).toInt();
        char kind = 's';
        if (QStringLiteral("diu").contains(conv))
            kind = 'i';
        else if (QStringLiteral("fF").contains(conv))
            kind = 'f';
        result[position] = kind;
    }
    return result;
}

// A plural entry is represented by its "other" form. An entry of any other shape gives an empty
// signature, the same as a text without arguments, so the shape has to be checked separately.
std::map<int, char> entrySignature(const nlohmann::json &entry)
{
    if (entry.is_string())
        return signature(QString::fromStdString(entry.get<std::string>()));
    if (entry.is_object() && entry.contains("other") && entry["other"].is_string())
        return signature(QString::fromStdString(entry["other"].get<std::string>()));
    return {};
}

// The shared keys, then the platform keys: every built-in pack holds both.
std::vector<L10nKeys::Entry> everyKey()
{
    // begin() and end() come from separate calls, so all() has to refer to the same table each
    // time.
    std::vector<L10nKeys::Entry> keys(L10nKeys::all().begin(), L10nKeys::all().end());
    keys.insert(keys.end(), L10nPlatformKeys::all().begin(), L10nPlatformKeys::all().end());
    return keys;
}

// One key of a table or a list: group, member, raw key.
using KeyRow = std::tuple<std::string, std::string, std::string>;

// Keeps order and duplicates, so that comparing two results also compares the sequence.
std::vector<KeyRow> tableRows(std::span<const L10nKeys::Entry> table)
{
    std::vector<KeyRow> rows;
    for (const auto &entry : table)
        rows.emplace_back(entry.group, entry.member, entry.rawKey);
    return rows;
}

// The keys a list of src/Localization declares (the format is read by
// scripts/generate-l10n-keys.cmake), each group named with `groupPrefix`
// before it and a member without the "_" a C++ keyword takes.
std::vector<KeyRow> listedRows(const QString &listName, const std::string &groupPrefix)
{
    QFile file(QStringLiteral(KADREL_SOURCE_DIR "/src/Localization/") + listName);
    // ASSERT_TRUE needs a function returning void, so this is an EXPECT. If the file cannot be
    // opened, the function goes on and returns no rows.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << listName.toStdString();
    static const QRegularExpression group(QStringLiteral("^\\[([A-Za-z][A-Za-z0-9_]*)\\]$"));
    // The member is matched lazily, so a trailing underscore falls to the optional "_" outside the
    // group: "default_ some.key" gives the member "default" and the raw key "some.key".
    static const QRegularExpression key(QStringLiteral("^([A-Za-z][A-Za-z0-9_]*?)_? ([A-Za-z0-9_.-]+)$"));
    std::vector<KeyRow> rows;
    std::string current;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // A group line applies to the key lines after it until the next group: "[Menu]" with the
        // prefix "Platform." names them "Platform.Menu". Lines that match neither pattern are
        // skipped.
        if (const auto m = group.match(line); m.hasMatch())
            current = groupPrefix + m.captured(1).toStdString();
        else if (const auto k = key.match(line); k.hasMatch())
            rows.emplace_back(current, k.captured(1).toStdString(), k.captured(2).toStdString());
    }
    return rows;
}

} // namespace

TEST(BuiltInPacks, PlatformKeysAreTheirOwnTable)
{
    std::set<std::string> shared;
    for (const auto &entry : L10nKeys::all())
        shared.insert(entry.rawKey);
    std::set<QString> platform;
    for (const auto &entry : L10nPlatformKeys::all()) {
        EXPECT_FALSE(shared.count(entry.rawKey)) << entry.rawKey << " is in both tables";
        // insert() reports false for a raw key already seen, which catches duplicates inside the
        // platform table itself.
        EXPECT_TRUE(platform.insert(QString::fromUtf8(entry.rawKey)).second) << entry.rawKey;
        EXPECT_TRUE(L10nPlatformKeys::contains(QString::fromUtf8(entry.rawKey)));
    }
    // The table is exactly its list, key by key in the list's order: a key of
    // the list is named in the table, and the table names no other.
    EXPECT_EQ(tableRows(L10nPlatformKeys::all()), listedRows(QStringLiteral("L10nPlatformKeys.txt"), "Platform."));
    // A shared key must not pass as a platform key.
    EXPECT_FALSE(L10nPlatformKeys::contains(QStringLiteral("common.ok")));
}

TEST(BuiltInPacks, EveryPackHoldsEveryKeyWithTheSameArguments)
{
    // The English pack is the yardstick for arguments: other packs are compared with its
    // signatures, not with its wording.
    const nlohmann::json en = readPack(QStringLiteral("en"));
    ASSERT_TRUE(en.is_object() && en.contains("strings")) << "en pack missing or unreadable";
    // Without this an empty or wrong list of ids could let the loop below pass having checked
    // nothing useful.
    ASSERT_TRUE(LanguagePackCatalog::builtInIDs().contains(QStringLiteral("en")));
    for (const QString &builtInID : LanguagePackCatalog::builtInIDs()) {
        const std::string id = builtInID.toStdString();
        const nlohmann::json pack = readPack(builtInID);
        ASSERT_TRUE(pack.is_object()) << id;
        // The default 0 makes a pack without a schema version fail here.
        EXPECT_EQ(pack.value("schemaVersion", 0), 1) << id;
        EXPECT_EQ(pack.value("id", std::string()), id);
        const auto &strings = pack["strings"];
        ASSERT_TRUE(strings.is_object()) << id;
        // Gathers the keys the code knows while the pack is checked for each of them, for the
        // reverse check after the loop.
        std::set<std::string> known;
        for (const auto &entry : everyKey()) {
            known.insert(entry.rawKey);
            ASSERT_TRUE(strings.contains(entry.rawKey)) << id << " lacks " << entry.rawKey;
            const auto &value = strings[entry.rawKey];
            EXPECT_TRUE(value.is_string() || (value.is_object() && value.contains("other")))
                << id << " " << entry.rawKey;
            EXPECT_EQ(entrySignature(value), entrySignature(en["strings"][entry.rawKey]))
                << id << " " << entry.rawKey << " has other arguments than en";
            // Each plural form must take the same arguments as "other". With "%d files" there, a
            // "one" form reading "one file" fails, because it drops the number.
            if (value.is_object()) {
                for (const auto &[form, text] : value.items())
                    EXPECT_EQ(signature(QString::fromStdString(text.get<std::string>())), entrySignature(value))
                        << id << " " << entry.rawKey << " form " << form;
            }
        }
        // The other direction: a key left in a pack after its removal from the code, or a misspelt
        // one, is reported.
        for (const auto &[key, value] : strings.items())
            EXPECT_TRUE(known.count(key)) << id << " has unknown key " << key;
    }
}

// Language packs are written against the system's keys: a reason renamed here
// would leave every such pack without its text. The project may add reasons
// of its own, but keeps each of these under its name.
TEST(BuiltInPacks, TheReasonGroupKeepsTheSystemsKeys)
{
    const std::set<std::string> system{
        "ffprobeExitCode", "exitCode", "invalidURL", "audioExportFailed", "audioExportNoFile",
        "unsupportedSubtitleSchema", "unsupportedFileType", "notUTF8", "jsonTopNotObject", "jsonSyntax",
        "jsonFormatError", "missingField", "fieldTypeMismatch", "fieldEmpty", "jsonParseFailed", "jsonPathTop",
        "encodingUnknown", "audioExportFirst", "requestSerializeFailed", "invalidHTTPResponse", "httpStatus",
        "binaryResponse", "statusCode", "responseParseFailed", "asrEmptyBody", "asrTaskFailed", "asrTimeout",
        "noExportableSegments", "proxyPublishFailed", "ffmpegStalledTimeout", "ffmpegExitUnconfirmed",
        "ffmpegExitCode", "waveformAudioExtractFailed", "waveformAudioNoFile", "waveformCacheWriteFailed",
        "waveformOpenAudioFailed", "waveformAudioEmpty", "waveformPCMBufferAlloc", "waveformPCMReadFailed",
        "waveformPCMEmpty", "waveformChannelDataUnavailable", "speechReadAudioFailed", "speechDeviceUnsupported",
        "speechResourceStatusUnknown", "speechResourceUnsupported", "speechResourceNotReady",
        "subtitleFileCorrupted", "unsupportedJSONValue", "proxyAlreadyExists", "subtitleAlreadyExists",
        "subtitleBusy"};
    // Guards the list above against an accidental edit: a lost name or one entered twice changes
    // the size of the set.
    ASSERT_EQ(system.size(), 51u);
    std::set<std::string> missing = system;
    for (const auto &entry : L10nKeys::all()) {
        if (std::string(entry.group) != "Reason")
            continue;
        // Holds for each key of the group, the project's own additions included: the raw key is
        // "reason." followed by the member name.
        EXPECT_EQ(std::string(entry.rawKey), "reason." + std::string(entry.member));
        // Erasing a name that is not in the set does nothing, so additional reasons are accepted.
        missing.erase(entry.member);
    }
    // The streamed message is evaluated only when the expectation fails, so begin() is not
    // dereferenced on an empty set.
    EXPECT_TRUE(missing.empty()) << "the key list lacks reason." << *missing.begin();
}

TEST(BuiltInPacks, RussianPluralsHaveTheRussianForms)
{
    const nlohmann::json ru = readPack(QStringLiteral("ru"));
    ASSERT_TRUE(ru.is_object());
    for (const auto &[key, value] : ru["strings"].items()) {
        // Plain texts have no number to agree with; plural entries are stored as objects.
        if (!value.is_object())
            continue;
        // Russian separates 1, 2 to 4 and 5 upwards (1 файл, 2 файла, 5 файлов), so a missing form
        // would show the wrong ending for some numbers.
        for (const char *form : {"one", "few", "many", "other"})
            EXPECT_TRUE(value.contains(form)) << key << " lacks " << form;
    }
}

// A pack file compiled in beside the others (mounted here at run time, as if it
// had been added to resources/LanguagePacks/) is a built-in language on its
// own: loaded with the others, chosen for a system that prefers it, and its id
// refused to user packs in any letter case.
TEST(BuiltInPacks, APackFileCompiledInIsABuiltInLanguageOfferedAndReserved)
{
    using namespace LanguagePackTestSupport;
    // The store below publishes its German texts for the whole process.
    const PublishedTextsGuard texts;
    const QString added = QStringLiteral("de");
    // The rest proves something only if German is not built in already.
    ASSERT_FALSE(LanguagePackCatalog::builtInIDs().contains(added));
    ASSERT_TRUE(QResource::registerResource(QStringLiteral(KADREL_EXTRA_LANGUAGE_PACK)));
    // Unmounts the resource when a failing ASSERT leaves the test early, so that later tests do
    // not see the extra language.
    auto unmount = qScopeGuard([] { QResource::unregisterResource(QStringLiteral(KADREL_EXTRA_LANGUAGE_PACK)); });

    const QStringList ids = LanguagePackCatalog::builtInIDs();
    EXPECT_TRUE(ids.contains(added));
    // The reference pack keeps the first place whatever ids are added.
    EXPECT_EQ(ids.value(0), LanguagePackCatalog::referenceID());
    EXPECT_TRUE(LanguagePackValidator::isReservedID(QStringLiteral("DE")));

    Fixture fx;
    ASSERT_TRUE(fx.dir.isValid());
    // A user file that tries to take the id in capitals; it must end up as the one issue below and
    // not as a pack.
    fx.writeUser(QStringLiteral("DE.json"), bytes(pack("DE", {{"common.ok", "user"}})));
    LanguagePackCatalog catalog = LanguagePackCatalog::load(LanguagePackCatalog::defaultBuiltInRoot(), fx.userDir());
    QStringList builtIn;
    for (const LanguagePack &p : catalog.builtInPacks())
        builtIn.append(p.id);
    EXPECT_EQ(builtIn, ids);
    EXPECT_TRUE(catalog.customPacks().isEmpty());
    ASSERT_EQ(catalog.issues().size(), 1);
    ASSERT_TRUE(catalog.issues().first().error().has_value());
    EXPECT_EQ(*catalog.issues().first().error(), LanguagePackError::reservedID(QStringLiteral("DE")));
    // The same claim by the other route, an import, this time with the id in lower case.
    const QString outside = fx.writeOutside(QStringLiteral("de.json"), bytes(pack("de", {{"common.ok", "user"}})));
    try {
        catalog.importPack(outside);
        ADD_FAILURE() << "a user pack took a built-in id";
    } catch (const LanguagePackError &error) {
        EXPECT_EQ(error, LanguagePackError::reservedID(added));
    }

    const auto settings = fx.settings();
    // The callback supplies the system's preferred languages: de-AT has no pack of its own and
    // must resolve to de.
    LocalizationStore store(catalog, settings.get(), [] { return QStringList{QStringLiteral("de-AT")}; });
    EXPECT_EQ(store.activeLanguageID(), added);
    ASSERT_NE(store.activePack(), nullptr);
    EXPECT_TRUE(store.activePack()->isBuiltIn());
    EXPECT_EQ(store.activePack()->name, QStringLiteral("Deutsch"));
    // The compiled-in text has to appear, not the "user" text of the rejected packs.
    EXPECT_EQ(store.text(L10nKeys::Common::ok), QStringLiteral("In Ordnung"));

    // The guard is disarmed and the resource unmounted by hand, because the checks below need it
    // gone before the scope ends.
    unmount.dismiss();
    QResource::unregisterResource(QStringLiteral(KADREL_EXTRA_LANGUAGE_PACK));
    // The ids and the reservation must follow what is mounted now, not what an earlier call found.
    EXPECT_FALSE(LanguagePackCatalog::builtInIDs().contains(added));
    EXPECT_FALSE(LanguagePackValidator::isReservedID(added));
}
