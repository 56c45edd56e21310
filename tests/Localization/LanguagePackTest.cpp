/*
 * Feeds pack bytes built in memory to the decoder and checks either the fields that come out or
 * the exact error thrown. The good-path tests cover trimming, defaults and the difference between
 * an absent field and an empty one; a table of broken inputs pairs each with the error case and
 * payload it must raise. The remaining tests call the id and key checks directly and pin down how
 * two errors compare. Nothing is shared between tests except a constant import source, so they can
 * run in any order.
 */
#include "Localization/LanguagePack.h"
#include "Localization/LanguagePackError.h"
#include "Localization/LanguagePackValidator.h"

#include "LanguagePackTestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using LanguagePackTestSupport::bytes;
using LanguagePackTestSupport::pack;
using nlohmann::json;

namespace {

// An imported source puts a pack under the stricter rule for user files, which may not take a
// reserved id. The path is only a label here: the bytes are passed to decode() separately and no
// test creates the file.
const LanguagePack::Source kUser = LanguagePack::Source::imported(QStringLiteral("/tmp/x.json"));

// Turns the exception into a value so that a table row can compare it. When decoding succeeds, the
// failure is recorded with the input, and the function still returns an error because the caller
// needs one; unreadable() is expected by no row, so the comparison fails as well.
LanguagePackError decodeError(const QByteArray &data, const LanguagePack::Source &source = kUser)
{
    try {
        LanguagePack::decode(data, source);
    } catch (const LanguagePackError &error) {
        return error;
    }
    ADD_FAILURE() << "decoded without error: " << data.toStdString();
    return LanguagePackError::unreadable();
}

} // namespace

TEST(LanguagePackDecode, ReadsFieldsTrimsAndDefaults)
{
    // A plural form given as null counts as not given, so "few" must come out unset below rather
    // than as empty text.
    const json strings{{"common.ok", "OK"},
                       {"common.frames", {{"one", "%d frame"}, {"other", "%d frames"}, {"few", nullptr}}}};
    LanguagePack p = LanguagePack::decode(
        bytes(pack("de", strings,
                   {{"name", "Deutsch"}, {"version", " 2.1\n"}, {"author", "  Anna "}, {"baseLanguage", " en "},
                    {"unknownKey", 5}})),
        kUser);
    EXPECT_EQ(p.schemaVersion, 1);
    EXPECT_EQ(p.id, QStringLiteral("de"));
    EXPECT_EQ(p.version, QStringLiteral("2.1"));
    EXPECT_EQ(p.author, QStringLiteral("Anna"));
    EXPECT_EQ(p.baseLanguage, QStringLiteral("en"));
    // The name and the id are joined because they differ. The second pack below is named "de" like
    // its id, and there the description shrinks to the single word.
    EXPECT_EQ(p.identityDescription(), QStringLiteral("Deutsch \u00B7 de"));
    EXPECT_FALSE(p.isBuiltIn());
    EXPECT_EQ(p.source, kUser);
    ASSERT_EQ(p.strings.size(), 2);
    EXPECT_EQ(p.strings.value(QStringLiteral("common.ok")), L10nEntry::text(QStringLiteral("OK")));
    const L10nEntry frames = p.strings.value(QStringLiteral("common.frames"));
    const L10nPluralForms *forms = frames.pluralForms();
    // This has to be an ASSERT: the lines after it dereference the pointer, which is null for an
    // entry without plural forms.
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(forms->one, QStringLiteral("%d frame"));
    EXPECT_FALSE(forms->few.has_value());
    EXPECT_EQ(forms->other, QStringLiteral("%d frames"));

    // A null author gives the same result as an absent one, and a missing version becomes "1.0.0".
    LanguagePack defaults = LanguagePack::decode(
        bytes(pack("de", {{"common.ok", "OK"}}, {{"name", "de"}, {"author", nullptr}})), kUser);
    EXPECT_EQ(defaults.version, QStringLiteral("1.0.0"));
    EXPECT_FALSE(defaults.author.has_value());
    EXPECT_FALSE(defaults.baseLanguage.has_value());
    EXPECT_EQ(defaults.identityDescription(), QStringLiteral("de"));

    // Present but empty stays empty; a blank base language is not checked against the id pattern.
    LanguagePack empty = LanguagePack::decode(
        bytes(pack("de", {{"common.ok", "OK"}}, {{"version", ""}, {"baseLanguage", "   "}})), kUser);
    EXPECT_EQ(empty.version, QString());
    // The base language is optional, and an unset optional never equals a string. So this line
    // also proves that three blanks give a value that is present and empty, not a missing one.
    EXPECT_EQ(empty.baseLanguage, QString());
}

TEST(LanguagePackDecode, RejectsBadFilesWithTheRightError)
{
    using E = LanguagePackError;
    const json ok{{"common.ok", "OK"}};
    struct Case {
        const char *what;
        QByteArray data;
        LanguagePackError expected;
    };
    // pack() writes a schema version into each pack, so the field has to be removed afterwards to
    // get a file without one.
    json noSchema = pack("de", ok);
    noSchema.erase("schemaVersion");
    // The rows also fix which check wins. Schema 2 is reported even when "strings" is the number
    // 7, so the version must be judged before the rest is read; a version given as text is invalid
    // JSON instead. Id errors carry the id as written, including a trailing line break, which
    // shows that ids are not trimmed. Value errors carry the key, not the offending text. A plural
    // without "other" is a malformed file, while a blank "other" is an invalid value.
    const Case cases[] = {
        {"schema 2, rest not a pack", QByteArrayLiteral(R"({"schemaVersion": 2, "strings": 7})"), E::unsupportedSchema(2)},
        {"schema 2 in a valid pack", bytes(pack("de", ok, {{"schemaVersion", 2}})), E::unsupportedSchema(2)},
        {"schema as text", bytes(pack("de", ok, {{"schemaVersion", "1"}})), E::invalidJSON()},
        {"no schema", bytes(noSchema), E::invalidJSON()},
        {"not JSON", QByteArrayLiteral("not json {"), E::invalidJSON()},
        {"JSON array", QByteArrayLiteral("[1,2]"), E::invalidJSON()},
        {"nested past the reader's limit",
         QByteArray(R"({"schemaVersion":1,"id":"de","name":"D","strings":{"a.b":)") + QByteArray(20000, '[')
             + QByteArray(20000, ']') + "}}",
         E::invalidJSON()},
        {"invalid UTF-8", QByteArray("{\"schemaVersion\":1,\"id\":\"de\",\"name\":\"\xff\",\"strings\":{\"a.b\":\"x\"}}"), E::invalidJSON()},
        {"id not text", bytes(pack("de", ok, {{"id", 5}})), E::invalidJSON()},
        {"plural without other", bytes(pack("de", {{"common.ok", {{"one", "x"}}}})), E::invalidJSON()},
        {"plural form not text", bytes(pack("de", {{"common.ok", {{"other", "x"}, {"few", 3}}}})), E::invalidJSON()},
        {"entry is a number", bytes(pack("de", {{"common.ok", 1}})), E::invalidJSON()},
        {"entry is an array", bytes(pack("de", {{"common.ok", json::array({"a"})}})), E::invalidJSON()},
        {"bad id", bytes(pack("d", ok)), E::invalidID(QStringLiteral("d"))},
        {"id with trailing line break", bytes(pack("de\n", ok)), E::invalidID(QStringLiteral("de\n"))},
        {"id with underscore", bytes(pack("pt_BR", ok)), E::invalidID(QStringLiteral("pt_BR"))},
        {"reserved id in capitals", bytes(pack("EN", ok)), E::reservedID(QStringLiteral("EN"))},
        {"reserved id", bytes(pack("zh-Hans", ok)), E::reservedID(QStringLiteral("zh-Hans"))},
        {"blank name", bytes(pack("de", ok, {{"name", " \n\t"}})), E::missingName()},
        {"no strings", bytes(pack("de", json::object())), E::emptyStrings()},
        {"one-letter base", bytes(pack("de", ok, {{"baseLanguage", "x"}})), E::invalidID(QStringLiteral("x"))},
        {"base is itself", bytes(pack("de", ok, {{"baseLanguage", "de"}})), E::invalidBaseLanguage(QStringLiteral("de"))},
        {"one-segment key", bytes(pack("de", {{"common", "x"}})), E::invalidKey(QStringLiteral("common"))},
        {"capital segment", bytes(pack("de", {{"common.Ok", "x"}})), E::invalidKey(QStringLiteral("common.Ok"))},
        {"double dot", bytes(pack("de", {{"common..ok", "x"}})), E::invalidKey(QStringLiteral("common..ok"))},
        {"hyphen in key", bytes(pack("de", {{"common.o-k", "x"}})), E::invalidKey(QStringLiteral("common.o-k"))},
        {"blank text", bytes(pack("de", {{"common.ok", "   "}})), E::invalidValue(QStringLiteral("common.ok"))},
        {"blank other", bytes(pack("de", {{"common.ok", {{"other", " "}}}})), E::invalidValue(QStringLiteral("common.ok"))},
        {"empty few", bytes(pack("de", {{"common.ok", {{"other", "x"}, {"few", ""}}}})), E::invalidValue(QStringLiteral("common.ok"))},
    };
    for (const Case &c : cases) {
        // Equality covers the payload too, so a row fails when the right kind of error names the
        // wrong id or key.
        const LanguagePackError error = decodeError(c.data);
        EXPECT_EQ(error, c.expected) << c.what << ": got " << LanguagePackError::caseName(error.errorCase()) << " "
                                     << error.textPayload().toStdString();
    }
}

TEST(LanguagePackDecode, BuiltInSourceMayUseReservedIdsAndBaseInOtherCaseIsFine)
{
    const LanguagePack en =
        LanguagePack::decode(bytes(pack("en", {{"common.ok", "OK"}})), LanguagePack::Source::builtIn());
    EXPECT_TRUE(en.isBuiltIn());
    // The pack may name "DE" as its base although its own id is "de": the self-reference check is
    // case-sensitive, unlike the reserved id check, which turns down "EN".
    const LanguagePack de =
        LanguagePack::decode(bytes(pack("de", {{"common.ok", "OK"}}, {{"baseLanguage", "DE"}})), kUser);
    EXPECT_EQ(de.baseLanguage, QStringLiteral("DE"));
}

TEST(LanguagePackValidator, IdAndKeyPatterns)
{
    // The first part of an id is two to eight letters: "abcdefgh" passes with eight and
    // "abcdefghi" fails with nine. Later parts may hold digits, as in "de-1996", but "e1" fails
    // because the first part may not.
    for (const char *id : {"en", "pt-BR", "zh-Hans", "abcdefgh", "de-1996", "sr-Latn-RS"})
        EXPECT_TRUE(LanguagePackValidator::isValidID(QString::fromLatin1(id))) << id;
    for (const char *id : {"", "e", "abcdefghi", "en-", "-en", "en--US", "en-abcdefghi", "e1", "en US"})
        EXPECT_FALSE(LanguagePackValidator::isValidID(QString::fromLatin1(id))) << id;
    for (const char *key : {"common.ok", "exportParams.preset.ultrafast", "recognition.audioQuality.kbps32"})
        EXPECT_TRUE(LanguagePackValidator::isValidKey(QString::fromLatin1(key))) << key;
    // A digit may follow a letter, as in "kbps32", but may not start a segment, as in "1ok". The
    // key ending in a line break matters because "$" in a regular expression can match just before
    // a final newline.
    for (const char *key : {"common", ".common.ok", "common.ok.", "common.1ok", "Common.ok", "common_x.ok", "common.ok\n"})
        EXPECT_FALSE(LanguagePackValidator::isValidKey(QString::fromLatin1(key))) << key;
    // Case is ignored but the whole id must match, so plain "zh" stays free for user packs.
    EXPECT_TRUE(LanguagePackValidator::isReservedID(QStringLiteral("ZH-hans")));
    EXPECT_FALSE(LanguagePackValidator::isReservedID(QStringLiteral("zh")));
}

TEST(LanguagePackError, EqualityIsCaseAndPayload)
{
    EXPECT_NE(LanguagePackError::invalidID(QStringLiteral("x")), LanguagePackError::invalidID(QStringLiteral("y")));
    EXPECT_NE(LanguagePackError::invalidID(QStringLiteral("x")), LanguagePackError::reservedID(QStringLiteral("x")));
    EXPECT_EQ(LanguagePackError::invalidFileName(QStringLiteral("de.json")).textPayload(), QStringLiteral("de.json"));
}
