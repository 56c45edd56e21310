/*
 * Checks how an update manifest goes from JSON to something the application can offer. Reading
 * comes first and yields no value when a member has the wrong type or a required one is missing;
 * validation then works on a readable manifest and throws an UpdateManifestError for the first
 * rule it breaks. Most tests start from one valid document, change a member or two, and pass it
 * through these steps. The rest covers what is asked of a manifest afterwards: which addresses are
 * accepted, which notes and date to show, and whether a running build should or must update.
 */
#include "Models/Update/UpdateManifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

namespace {

using json = nlohmann::json;
using Kind = UpdateManifest::Download::Kind;

const QStringList &hosts()
{
    return UpdateManifest::defaultAllowedHosts();
}

// Builds a new document on each call, so a test can change its own copy freely. It leaves out the
// optional members apart from the platform; the schema of 3 and build of 210 are what later
// expectations are measured against.
json validDocument()
{
    return json{
        {"schema", 3},
        {"platform", "linux"},
        {"version", "2.1.0"},
        {"build", 210},
        {"publishedAt", "2026-03-01T08:15:30Z"},
        {"downloads", json::array({{{"kind", "github"}, {"url", "https://github.com/kadrel-app/kadrel/k.tar.gz"}}})},
    };
}

// Throws on an unreadable document, so a test that expected to get past reading fails there
// instead of going on with an empty optional.
UpdateManifest read(const json &document)
{
    const auto manifest = UpdateManifest::fromJson(document);
    if (!manifest)
        throw std::runtime_error("unreadable");
    return *manifest;
}

// Turns the outcome of validation into a value that a table can compare: the error thrown, or
// nullopt when the manifest passes. The exception read() throws for an unreadable document is of
// another type and is not caught here, so it cannot be mistaken for a refusal.
std::optional<UpdateManifestError> refusal(const json &document)
{
    try {
        read(document).validated(hosts());
        return std::nullopt;
    } catch (const UpdateManifestError &error) {
        return error;
    }
}

} // namespace

TEST(UpdateManifest, ReadsEveryMemberAndIgnoresUnknownOnes)
{
    json document = validDocument();
    document["channel"] = "stable";
    document["minBuild"] = 100;
    document["minimumSystemVersion"] = "Debian 12";
    document["critical"] = false;
    document["notes"] = {{"en", {"Faster", ""}}, {"ja", json::array()}};
    document["releaseNotesURL"] = "https://kadrel.app/notes";
    // The size needs more than 32 bits, so a narrower integer anywhere on the way would show up
    // below. The digest is expected back in the capitals it was written in.
    document["downloads"].push_back(
        {{"kind", "oss"}, {"url", "https://b.oss-cn-hangzhou.aliyuncs.com/k"}, {"size", 5000000000LL}, {"sha256", "AB"}});
    document["somethingNew"] = {1, 2};
    const UpdateManifest m = read(document);
    EXPECT_EQ(m.schema, 3);
    EXPECT_EQ(m.channel, QStringLiteral("stable"));
    EXPECT_EQ(m.minBuild, 100);
    EXPECT_EQ(m.minimumSystemVersion, QStringLiteral("Debian 12"));
    EXPECT_EQ(m.critical, false);
    // Stops the test if the second download is missing, as the lines below index it.
    ASSERT_EQ(m.downloads.size(), 2);
    EXPECT_EQ(m.downloads[1].kind, Kind::oss);
    EXPECT_EQ(m.downloads[1].size, 5000000000LL);
    EXPECT_EQ(m.downloads[1].sha256, QStringLiteral("AB"));
    EXPECT_EQ(m.downloads[1].id(), QStringLiteral("https://b.oss-cn-hangzhou.aliyuncs.com/k"));
    // Reading keeps the empty line; blank lines are dealt with only when notes are picked for a
    // language.
    EXPECT_EQ(m.notes->at(QStringLiteral("en")), QStringList({QStringLiteral("Faster"), QString()}));
    EXPECT_EQ(m, read(document)); // field-by-field equality
}

// Each row spoils one thing in an otherwise valid document, so a failure points at that member
// alone. Optional members are held to their type too: a platform or critical flag given as a
// number makes the whole manifest unreadable, as does a single bad entry among the downloads.
TEST(UpdateManifest, WrongTypesMissingRequiredMembersAndUnknownKindsMakeItUnreadable)
{
    // The build in the "beyond 64 bits" row is the largest unsigned 64-bit value. It must be
    // rejected, not wrapped round to a negative number in a signed one.
    const std::vector<std::pair<const char *, std::function<void(json &)>>> cases = {
        {"schema missing", [](json &d) { d.erase("schema"); }},
        {"schema as text", [](json &d) { d["schema"] = "3"; }},
        {"schema as fraction", [](json &d) { d["schema"] = 3.5; }},
        {"version missing", [](json &d) { d.erase("version"); }},
        {"build as text", [](json &d) { d["build"] = "210"; }},
        {"build beyond 64 bits", [](json &d) { d["build"] = 18446744073709551615ULL; }},
        {"publishedAt missing", [](json &d) { d.erase("publishedAt"); }},
        {"downloads missing", [](json &d) { d.erase("downloads"); }},
        {"downloads as object", [](json &d) { d["downloads"] = json::object(); }},
        {"critical as number", [](json &d) { d["critical"] = 1; }},
        {"platform as number", [](json &d) { d["platform"] = 1; }},
        {"notes line as number", [](json &d) { d["notes"] = {{"en", {1}}}; }},
        {"notes entry as text", [](json &d) { d["notes"] = {{"en", "x"}}; }},
        {"unknown download kind", [](json &d) { d["downloads"].push_back({{"kind", "ftp"}, {"url", "https://github.com/x"}}); }},
        {"download without url", [](json &d) { d["downloads"][0].erase("url"); }},
        {"download size as text", [](json &d) { d["downloads"][0]["size"] = "12"; }},
        {"document is an array", [](json &d) { d = json::array(); }},
    };
    for (const auto &[name, mutate] : cases) {
        json document = validDocument();
        mutate(document);
        EXPECT_FALSE(UpdateManifest::fromJson(document)) << name;
    }
}

// Null differs from a wrong type: it leaves the member unset and the manifest readable, both at
// the top level and inside a download.
TEST(UpdateManifest, NullInOptionalMembersCountsAsAbsent)
{
    json document = validDocument();
    for (const char *key : {"platform", "channel", "minBuild", "minimumSystemVersion", "critical", "notes",
                            "releaseNotesURL"})
        document[key] = nullptr;
    document["downloads"][0]["size"] = nullptr;
    const UpdateManifest m = read(document);
    EXPECT_FALSE(m.platform);
    EXPECT_FALSE(m.notes);
    EXPECT_FALSE(m.downloads[0].size);
    // With the platform and the other optional members unset, validation still passes.
    EXPECT_NO_THROW(m.validated(hosts()));
}

// Where a document breaks two rules, the error reported shows which is checked first: schema 2
// together with a foreign platform must give the schema error.
TEST(UpdateManifest, ValidationRefusesInOrder)
{
    using E = UpdateManifestError;
    // The platform is compared without regard to case, yet a mismatch reports it as published,
    // "MacOS". A no-break space counts as blank in the version. Downloads that are all plain http
    // or on foreign hosts end in the same error as an empty list.
    const std::vector<std::tuple<const char *, std::function<void(json &)>, std::optional<E>>> cases = {
        {"valid", [](json &) {}, std::nullopt},
        {"schema 4", [](json &d) { d["schema"] = 4; }, E::unsupportedSchema(4)},
        {"schema before platform", [](json &d) { d["schema"] = 2; d["platform"] = "macos"; }, E::unsupportedSchema(2)},
        {"other platform as published", [](json &d) { d["platform"] = "MacOS"; }, E::platformMismatch("MacOS")},
        {"our platform in capitals", [](json &d) { d["platform"] = "LINUX"; }, std::nullopt},
        {"empty platform", [](json &d) { d["platform"] = ""; }, std::nullopt},
        {"absent platform", [](json &d) { d.erase("platform"); }, std::nullopt},
        {"blank version", [](json &d) { d["version"] = " \t\u00a0"; }, E::invalidField("version")},
        {"build 0", [](json &d) { d["build"] = 0; }, E::invalidField("build")},
        {"no downloads", [](json &d) { d["downloads"] = json::array(); }, E::noDownloads()},
        {"only http downloads",
         [](json &d) { d["downloads"] = {{{"kind", "github"}, {"url", "http://github.com/x"}}}; }, E::noDownloads()},
        {"only foreign hosts",
         [](json &d) { d["downloads"] = {{{"kind", "cdn"}, {"url", "https://evil.example/x"}}}; }, E::noDownloads()},
    };
    for (const auto &[name, mutate, expected] : cases) {
        json document = validDocument();
        mutate(document);
        // Compares optionals, so a row expecting nullopt fails if validation refuses, and a row
        // expecting an error fails if it passes or gives a different one.
        EXPECT_EQ(refusal(document), expected) << name;
    }
}

// One acceptable download is enough to pass validation, and validation does not filter the list:
// all three stay in it. The choice is made later by trustedDownloads, which keeps the published
// order.
TEST(UpdateManifest, ValidManifestKeepsUntrustedDownloadsButOnlyTrustedOnesAreOffered)
{
    json document = validDocument();
    document["downloads"].push_back({{"kind", "other"}, {"url", "https://evil.example/k"}});
    document["downloads"].push_back({{"kind", "cdn"}, {"url", "https://cdn.jsdelivr.net/k"}});
    const UpdateManifest m = read(document).validated(hosts());
    EXPECT_EQ(m.downloads.size(), 3);
    const auto trusted = m.trustedDownloads(hosts());
    ASSERT_EQ(trusted.size(), 2);
    EXPECT_EQ(trusted[0].kind, Kind::github);
    EXPECT_EQ(trusted[1].kind, Kind::cdn);
}

TEST(UpdateManifest, TrustedAddressesAndHosts)
{
    // A pattern with a star covers the bare domain and subdomains at any depth, but only at a dot,
    // so badexample.com does not match. One without a star matches that host alone, not
    // a.exact.org. Case is ignored in both.
    const QStringList patterns = {QStringLiteral("*.example.com"), QStringLiteral("exact.org")};
    const std::vector<std::pair<const char *, bool>> hostsCases = {
        {"example.com", true},      {"a.example.com", true},    {"a.b.c.example.com", true},
        {"EXAMPLE.com", true},      {"badexample.com", false},  {"exact.org", true},
        {"Exact.ORG", true},        {"a.exact.org", false},     {"example.com.evil", false},
    };
    for (const auto &[host, trusted] : hostsCases)
        EXPECT_EQ(UpdateManifest::isTrustedHost(QString::fromLatin1(host), patterns), trusted) << host;

    // Unlike the host, the scheme is case-sensitive here, and an address without a host is refused
    // even when it starts with https.
    const std::vector<std::pair<const char *, bool>> addresses = {
        {"https://a.example.com/file", true},
        {"https://a.example.com:8443/file", true}, // judged by host alone
        {"HTTPS://a.example.com/file", false},     // scheme as written
        {"http://a.example.com/file", false},
        {"https:///nohost", false},
        {"not an address", false},
        {"", false},
    };
    for (const auto &[text, trusted] : addresses)
        EXPECT_EQ(UpdateManifest::trustedAddress(QString::fromLatin1(text), patterns).has_value(), trusted) << text;

    // The release notes address goes through the same host check; a refused one comes back empty,
    // though the manifest itself was read.
    json document = validDocument();
    document["releaseNotesURL"] = "https://evil.example/notes";
    EXPECT_FALSE(read(document).trustedReleaseNotesURL(hosts()));
    document["releaseNotesURL"] = "https://kadrel.app/notes";
    EXPECT_EQ(read(document).trustedReleaseNotesURL(hosts()), QUrl(QStringLiteral("https://kadrel.app/notes")));
    // Pins the length of the default host list, so adding or removing a host means changing this
    // number as well.
    EXPECT_EQ(hosts().size(), 6);
}

TEST(UpdateManifest, NotesForALanguageFallBackAndAreCut)
{
    const auto notes = [](json map) {
        json document = validDocument();
        document["notes"] = std::move(map);
        return read(document);
    };
    const auto list = [](std::initializer_list<const char *> lines) {
        QStringList out;
        for (const char *line : lines)
            out.append(QString::fromUtf8(line));
        return out;
    };
    // Blank lines are dropped from the notes of the language asked for.
    EXPECT_EQ(notes({{"ja", {"", "速い"}}, {"en", {"Fast"}}}).notesFor(QStringLiteral("ja")), list({"速い"}));
    // A language whose lines are all blank counts as having no notes, so English takes over, with
    // its own blank line dropped.
    EXPECT_EQ(notes({{"ja", {"", ""}}, {"en", {"Fast", ""}}}).notesFor(QStringLiteral("ja")), list({"Fast"}));
    // With neither the language nor English present, another language's notes are returned with
    // the blank line still in them.
    EXPECT_EQ(notes({{"ko", {"", "빠름"}}}).notesFor(QStringLiteral("ja")), list({"", "빠름"})); // as published
    EXPECT_EQ(notes({{"ko", json::array()}}).notesFor(QStringLiteral("ja")), QStringList());
    EXPECT_EQ(read(validDocument()).notesFor(QStringLiteral("en")), QStringList());

    // 25 lines against a limit of 20.
    json many = json::array();
    for (int i = 0; i < 25; ++i)
        many.push_back("line " + std::to_string(i));
    EXPECT_EQ(notes({{"en", many}}).notesFor(QStringLiteral("en")).size(), 20);

    // 600 user-perceived characters, each two code units: cut to 500 whole ones.
    QString longLine;
    // Each letter is an e followed by a combining accent, 1200 code units in all. Cutting at 500
    // code units would keep just 250 letters.
    for (int i = 0; i < 600; ++i)
        longLine += QStringLiteral("e\u0301");
    const QStringList cut = notes({{"en", {longLine.toStdString()}}}).notesFor(QStringLiteral("en"));
    // left() counts code units, so 500 letters of two units each are the first 1000.
    EXPECT_EQ(cut.first(), longLine.left(1000));
}

TEST(UpdateManifest, PublishedDateIsMediumStyleOnlyForWholeSecondsWithAZone)
{
    // A fixed locale keeps the month name and the order of the date from depending on the machine.
    const QLocale english(QStringLiteral("en"));
    // Text that does not qualify is shown exactly as published. The row with an offset crosses
    // midnight: 23:15:30 at -02:00 is 01:15:30 UTC on the next day, so it reads March 2 and
    // depends on the tests running in UTC.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"2026-03-01T08:15:30Z", "Mar 1, 2026"},
        {"2026-03-01T23:15:30-02:00", "Mar 2, 2026"}, // in the local zone (UTC under test)
        {"2026-03-01", "2026-03-01"},
        {"2026-03-01T08:15:30.5Z", "2026-03-01T08:15:30.5Z"},
        {"soon", "soon"},
    };
    for (const auto &[published, shown] : cases) {
        json document = validDocument();
        document["publishedAt"] = published;
        EXPECT_EQ(read(document).publishedDisplayText(english), QString::fromUtf8(shown)) << published;
    }
}

TEST(UpdateManifest, AvailableAndForcedAgainstTheRunningBuild)
{
    UpdateManifest m = read(validDocument()); // build 210
    // An update needs a higher build number: 210 is offered to 209 but not to 210 itself.
    EXPECT_TRUE(m.isUpdateAvailable(209));
    EXPECT_FALSE(m.isUpdateAvailable(210));
    EXPECT_FALSE(m.isForced(1)); // no minBuild, not critical
    // minBuild is the lowest build that may go on without updating, so 199 is forced and 200 is
    // not.
    m.minBuild = 200;
    EXPECT_TRUE(m.isForced(199));
    EXPECT_FALSE(m.isForced(200));
    m.critical = true;
    // Build 205 is above minBuild, so it is the critical flag alone that forces the update here.
    EXPECT_TRUE(m.isForced(205));
}
