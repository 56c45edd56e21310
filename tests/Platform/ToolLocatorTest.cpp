/*
 * Checks where the search for ffmpeg and ffprobe looks, in which order, and what it reports about
 * the pair it finds. The order is the bundle, the user's folder, then the system folders from PATH
 * and a fixed list, and the search stops at the first folder holding both tools. Most tests use
 * fake scripts and an isolated context, while one runs against the real system. The fake ffmpeg
 * leaves a "ran" file behind, which shows whether a version probe took place.
 */
#include "Platform/ToolchainRequirement.h"
#include "Platform/VersionOrder.h"
#include "Platform/ToolLocator.h"
#include "Platform/ToolLocatorCheck.h"

#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// A fake ffmpeg that reports `version` and notes every run in "<folder>/ran".
void writeTools(const QString &folder, const QString &version = QStringLiteral("6.1"))
{
    QDir().mkpath(folder);
    // The two-argument arg() fills both places in one pass, so a percent sign in the folder's path
    // is not taken for a placeholder.
    TestMedia::writeScript(folder + "/ffmpeg",
                           QString("echo run >> '%1/ran'\necho 'ffmpeg version %2 built with gcc'\n").arg(folder, version));
    TestMedia::writeScript(folder + "/ffprobe", "exit 0\n");
}

class ToolLocatorTest : public ::testing::Test
{
protected:
    // Builds the path without creating anything; several tests rely on such a folder being absent.
    QString dir(const QString &name) const { return m_dir.filePath(name); }

    // A search that sees nothing of the machine: no bundle, an empty PATH, no fixed folders.
    ToolLocator::SearchContext isolated(const QString &path = {}) const
    {
        ToolLocator::SearchContext context;
        context.environment = QProcessEnvironment();
        // A null path leaves PATH unset, which differs from setting it to nothing.
        if (!path.isNull())
            context.environment.insert("PATH", path);
        context.fixedSystemDirectories = {};
        return context;
    }

    // The framework builds a new fixture for each test, so every test starts with an empty folder.
    QTemporaryDir m_dir;
};

} // namespace

// The distribution's ffmpeg (5.1 on Debian 12) is the one the test suite proves
// every command on: it is never called out of date.
TEST_F(ToolLocatorTest, FindsTheSystemFfmpegAndDoesNotCallItOutOfDate)
{
    // Uses the default context, so it needs a real ffmpeg and ffprobe in /usr/bin.
    const ToolLocatorCheck check = ToolLocator::check(std::nullopt, true);
    ASSERT_TRUE(check.locator);
    EXPECT_EQ(check.locator->source(), ToolSource::systemPath);
    EXPECT_EQ(QFileInfo(check.locator->ffmpegURL()).absolutePath(), "/usr/bin");
    EXPECT_EQ(QFileInfo(check.locator->ffprobeURL()).absolutePath(), "/usr/bin");
    EXPECT_FALSE(check.locator->binDirectory());
    EXPECT_TRUE(check.missingTools.isEmpty());
    EXPECT_TRUE(check.searchedDirectories.contains("/usr/bin"));
    // The search ends at the folder with the pair, so the match is the last one listed.
    EXPECT_EQ(check.searchedDirectories.last(), "/usr/bin");
    EXPECT_FALSE(check.versionWarning) << check.versionWarning.value_or(ToolVersionWarning{}).detected.toStdString();
    const std::optional<QString> version = ToolchainRequirement::detectVersion(check.locator->ffmpegURL());
    ASSERT_TRUE(version);
    // Asks for "not less" because a version equal to the minimum is also accepted.
    EXPECT_NE(VersionOrder::compare(*version, ToolchainRequirement::minimumVersion()),
              std::strong_ordering::less);
}

TEST_F(ToolLocatorTest, BundledToolsWinAreNotVersionCheckedAndLeadPath)
{
    const QString resources = dir("share/kadrel");
    // 4.4 is below the minimum of 5.1, so a version check on the bundled pair would produce a
    // warning.
    writeTools(resources + "/bin", "4.4");
    writeTools(dir("user"), "4.4");
    ToolLocator::SearchContext context = isolated("/usr/bin:/bin");
    context.resourcesDirectory = resources;

    const ToolLocatorCheck check = ToolLocator::check(dir("user"), true, context);
    ASSERT_TRUE(check.locator);
    EXPECT_EQ(check.locator->source(), ToolSource::bundled);
    // The user's folder also holds a full pair, yet it is missing from the list because the search
    // had already ended.
    EXPECT_EQ(check.searchedDirectories, QStringList{resources + "/bin"});
    EXPECT_EQ(check.locator->binDirectory(), std::optional<QString>(resources + "/bin"));
    EXPECT_EQ(check.locator->ffmpegURL(), resources + "/bin/ffmpeg");
    EXPECT_FALSE(check.versionWarning);
    EXPECT_FALSE(QFileInfo::exists(resources + "/bin/ran")) << "bundled ffmpeg was run";

    QProcessEnvironment base;
    base.insert("PATH", "/usr/bin:/bin");
    EXPECT_EQ(check.locator->environment(base).value("PATH"), resources + "/bin:/usr/bin:/bin");
    // With no inherited PATH there is no empty entry (which would mean the working folder).
    EXPECT_EQ(check.locator->environment(QProcessEnvironment()).value("PATH"), resources + "/bin");
}

TEST_F(ToolLocatorTest, ToolsInTheUserFolderAreVersionCheckedAndKeepTheEnvironment)
{
    const QString resources = dir("share/kadrel");
    // The resources folder exists but has no tools, so the search tries its "bin" and the folder
    // itself before moving on to the user's folder.
    QDir().mkpath(resources);
    writeTools(dir("user"), "4.4");
    ToolLocator::SearchContext context = isolated();
    context.resourcesDirectory = resources;

    const ToolLocatorCheck check = ToolLocator::check(dir("user"), true, context);
    ASSERT_TRUE(check.locator);
    EXPECT_EQ(check.locator->source(), ToolSource::userDirectory);
    // The bundle's "bin" is listed even though it does not exist.
    EXPECT_EQ(check.searchedDirectories, (QStringList{resources + "/bin", resources, dir("user")}));
    EXPECT_FALSE(check.locator->binDirectory());
    ASSERT_TRUE(check.versionWarning);
    EXPECT_EQ(*check.versionWarning, (ToolVersionWarning{"4.4", "5.1", std::nullopt}));
    QProcessEnvironment base;
    base.insert("PATH", "/a:/b");
    base.insert("X", "1");
    // Only bundled tools put their folder on PATH; for others the environment comes back
    // unchanged.
    EXPECT_EQ(check.locator->environment(base), base);
}

// At start-up the search only finds the pair; the "ffmpeg -version" probe is
// handed back to run beside opening the first video, and still finds an old ffmpeg.
TEST_F(ToolLocatorTest, ADeferredVersionProbeRunsOnlyWhenAskedAndStillWarns)
{
    struct Case {
        const char *folder;
        const char *version;
        std::optional<ToolVersionWarning> warning;
    };
    // 4.4 is below 5.1 and warns. 5.1.6 is not, so its probe returns nothing, though ffmpeg still
    // has to be run to learn that.
    const Case cases[] = {{"old", "4.4", ToolVersionWarning{"4.4", "5.1", std::nullopt}}, {"new", "5.1.6", std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        writeTools(dir(c.folder), c.version);
        ToolLocator::SearchContext context = isolated();
        context.deferVersionCheck = true;

        const ToolLocatorCheck check = ToolLocator::check(dir(c.folder), true, context);
        ASSERT_TRUE(check.locator);
        EXPECT_FALSE(check.versionWarning);
        EXPECT_FALSE(QFileInfo::exists(dir(c.folder) + "/ran")) << "the search itself ran ffmpeg";
        // Has to be set before it is called below. The "ran" file must be absent before that call
        // and present after it.
        ASSERT_TRUE(check.pendingVersionCheck);
        EXPECT_EQ(check.pendingVersionCheck(), c.warning);
        EXPECT_TRUE(QFileInfo::exists(dir(c.folder) + "/ran"));
    }

    // Bundled tools are ours: nothing is left to probe.
    const QString resources = dir("share/kadrel");
    // 5.0 is below the minimum too, so the missing warning comes from the tools being bundled and
    // not from their version.
    writeTools(resources + "/bin", "5.0");
    ToolLocator::SearchContext context = isolated();
    context.resourcesDirectory = resources;
    context.deferVersionCheck = true;
    const ToolLocatorCheck bundled = ToolLocator::check(std::nullopt, true, context);
    ASSERT_TRUE(bundled.locator);
    EXPECT_FALSE(bundled.pendingVersionCheck);
    EXPECT_FALSE(bundled.versionWarning);
}

TEST_F(ToolLocatorTest, WithoutSystemFallbackTheExtraFolderIsNeitherTestedNorListed)
{
    writeTools(dir("user"));
    // The user's folder holds a working pair, but with the second argument false neither it nor
    // PATH is looked at.
    const ToolLocatorCheck check = ToolLocator::check(dir("user"), false, isolated("/usr/bin"));
    EXPECT_FALSE(check.locator);
    EXPECT_EQ(check.missingTools, (QStringList{"ffmpeg", "ffprobe"}));
    EXPECT_TRUE(check.searchedDirectories.isEmpty());
}

TEST_F(ToolLocatorTest, ToolsAreOnlyAcceptedAsAnExecutablePairFromOneFolder)
{
    // ffmpeg here, ffprobe there; a folder whose ffmpeg is not executable; a folder
    // whose "ffmpeg" is a directory.
    QDir().mkpath(dir("a"));
    QDir().mkpath(dir("b"));
    TestMedia::writeScript(dir("a/ffmpeg"), "exit 0\n");
    TestMedia::writeScript(dir("b/ffprobe"), "exit 0\n");
    writeTools(dir("c"));
    // Takes the execute bit away again, which leaves a complete pair that cannot be run.
    QFile(dir("c/ffmpeg")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir().mkpath(dir("d/ffmpeg"));
    TestMedia::writeScript(dir("d/ffprobe"), "exit 0\n");

    ToolLocator::SearchContext context = isolated(dir("b") + ":" + dir("c") + ":" + dir("d"));
    context.fixedSystemDirectories = {dir("missing")};
    const ToolLocatorCheck check = ToolLocator::check(dir("a"), true, context);
    EXPECT_FALSE(check.locator);
    // Both names are reported although each tool exists in some folder, because no single folder
    // offers a usable pair.
    EXPECT_EQ(check.missingTools, (QStringList{"ffmpeg", "ffprobe"}));
    EXPECT_EQ(check.searchedDirectories, (QStringList{dir("a"), dir("b"), dir("c"), dir("d"), dir("missing")}));
}

// Empty entries are dropped and repeats are compared as text, so "p" is listed once but "p/" stays
// as a separate entry. "q" is in PATH and in the fixed list and keeps its PATH position, ahead of
// "r".
TEST_F(ToolLocatorTest, SystemFoldersComeFromPathThenTheFixedListWithoutRepeats)
{
    QDir().mkpath(dir("p"));
    ToolLocator::SearchContext context =
        isolated("::" + dir("p") + ":" + dir("p") + ":" + dir("p") + "/:" + dir("q") + ":");
    context.fixedSystemDirectories = {dir("q"), "", dir("r")};
    const ToolLocatorCheck check = ToolLocator::check(std::nullopt, true, context);
    EXPECT_FALSE(check.locator);
    EXPECT_EQ(check.searchedDirectories, (QStringList{dir("p"), dir("p") + "/", dir("q"), dir("r")}));
}

// Repeats are removed among the system folders, not between the user's folder and PATH, so the
// same folder is listed once for each.
TEST_F(ToolLocatorTest, AFolderInTwoGroupsIsTestedEachTime)
{
    QDir().mkpath(dir("x"));
    ToolLocator::SearchContext context = isolated(dir("x"));
    const ToolLocatorCheck check = ToolLocator::check(dir("x"), true, context);
    EXPECT_EQ(check.searchedDirectories, (QStringList{dir("x"), dir("x")}));
}

TEST_F(ToolLocatorTest, TheStoredFolderLivesInSettings)
{
    // An INI file in the temporary folder keeps the test away from the user's real settings.
    QSettings settings(dir("settings.ini"), QSettings::IniFormat);
    EXPECT_FALSE(ToolLocator::storedToolsDirectory(settings));
    // A stored empty text counts as no folder, just like a missing key.
    settings.setValue("kadrel.toolsDirectory", "");
    EXPECT_FALSE(ToolLocator::storedToolsDirectory(settings));
    ToolLocator::setStoredToolsDirectory(settings, QString("/opt/ff mpeg"));
    EXPECT_EQ(settings.value("kadrel.toolsDirectory").toString(), "/opt/ff mpeg");
    EXPECT_EQ(ToolLocator::storedToolsDirectory(settings), std::optional<QString>("/opt/ff mpeg"));
    // Passing no folder removes the key instead of storing an empty value.
    ToolLocator::setStoredToolsDirectory(settings, std::nullopt);
    EXPECT_FALSE(settings.contains("kadrel.toolsDirectory"));
}

TEST(ToolSource, TextIsTheCaseName)
{
    EXPECT_EQ(toolSourceName(ToolSource::bundled), "bundled");
    EXPECT_EQ(toolSourceName(ToolSource::userDirectory), "userDirectory");
    EXPECT_EQ(toolSourceName(ToolSource::systemPath), "systemPath");
}
