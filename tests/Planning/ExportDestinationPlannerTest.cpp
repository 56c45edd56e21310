/*
 * Checks where exported files land and how the user's folder preferences behave. The planner joins
 * base directory, optional video name, group folder and spec folder, in that order, and returns a
 * directory per item id plus a list of distinct relative folders for preview. Names are reduced to
 * single path components before joining. ExportPreferences is tested for signalling real changes
 * only, with spies attached before the first change.
 */
#include "Planning/ExportDestinationPlanner.h"
#include "Stores/Export/ExportPreferences.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace P = ExportDestinationPlanner;
using Key = ExportSpecKey;

namespace {

ExportDestinationOptions options(bool byGroup, bool bySpec, QString videoName = "clip")
{
    return {"/media/out", true, std::move(videoName), byGroup, bySpec};
}

const QHash<QString, QString> kGroups = {{"A", "A"}, {"B", "Interviews"}};
// Folder names by spec. A group or spec without an entry in its table adds no folder level.
const QHash<Key, QString> kSpecs = {{Key::builtinPreset("kadrel.builtin.p02"), "1080"},
                                    {Key::type(ExportType::master), "mov"}};

} // namespace

TEST(ExportDestinationPlannerTest, RootAndNesting)
{
    EXPECT_EQ(P::rootDirectory("/media/out", true, "clip"), "/media/out/clip");
    EXPECT_EQ(P::rootDirectory("/media/out", true, ""), "/media/out");
    EXPECT_EQ(P::rootDirectory("/media/out", false, "clip"), "/media/out");

    const auto empty = P::makePlan(options(true, true), kGroups, kSpecs, {});
    // The root is worked out even with no items.
    EXPECT_EQ(empty.rootDirectory, "/media/out/clip");
    EXPECT_TRUE(empty.directories.isEmpty());
    EXPECT_TRUE(empty.previewRelativeDirectories.isEmpty());

    const QList<ExportDestinationItem> items = {
        {0, QString("A"), Key::builtinPreset("kadrel.builtin.p02")},
        {1, QString("B"), std::nullopt},
        {2, std::nullopt, Key::type(ExportType::master)},
        {3, QString("Q"), Key::oneOffCustom(480)}, // no names: lands in the root
        {1, QString("A"), std::nullopt},           // same id again: replaces
    };
    const auto plan = P::makePlan(options(true, true), kGroups, kSpecs, items);
    EXPECT_EQ(plan.directories.value(0), "/media/out/clip/A/1080");
    // The later entry for id 1 wins, so its group is A and not B.
    EXPECT_EQ(plan.directories.value(1), "/media/out/clip/A");
    EXPECT_EQ(plan.directories.value(2), "/media/out/clip/mov");
    EXPECT_EQ(plan.directories.value(3), "/media/out/clip");
    // The preview follows the item list in first-seen order, not the final directories:
    // "Interviews/" stays although id 1 was replaced. The empty string stands for the root itself.
    EXPECT_EQ(plan.previewRelativeDirectories, (QStringList{"A/1080/", "Interviews/", "mov/", "", "A/"}));

    const auto flat = P::makePlan(options(false, false), kGroups, kSpecs, items);
    for (qint64 id : {0, 1, 2, 3})
        EXPECT_EQ(flat.directories.value(id), "/media/out/clip");
    // Four ids share the root, and it is listed once.
    EXPECT_EQ(flat.previewRelativeDirectories, QStringList{""});
}

TEST(ExportDestinationPlannerTest, AlternatingGroupsPreviewTwoFolders)
{
    QList<ExportDestinationItem> items;
    for (int i = 0; i < 10; ++i)
        items.append({i, QString(i % 2 ? "B" : "A"), std::nullopt});
    const auto plan = P::makePlan(options(true, false), {{"A", "A"}, {"B", "B"}}, {}, items);
    EXPECT_EQ(plan.previewRelativeDirectories, (QStringList{"A/", "B/"}));
}

TEST(ExportDestinationPlannerTest, RelativePaths)
{
    EXPECT_EQ(P::relativePath("/media/out", "/media/out"), "");
    EXPECT_EQ(P::relativePath("/media/out/", "/media/out"), "");
    EXPECT_EQ(P::relativePath("/media/out/A/./1080", "/media/out"), "A/1080/");
    // Matching goes by whole path components: "outside" merely begins with "out", so it is not
    // below the base and comes back as an absolute path.
    EXPECT_EQ(P::relativePath("/media/outside", "/media/out"), "/media/outside/");
    EXPECT_EQ(P::relativePath("/x/A", "/"), "x/A/");
}

TEST(ExportDestinationPlannerTest, FolderNamesNeverLeaveTheRoot)
{
    // Whatever a caller hands over, each name is exactly one folder below.
    const QHash<QString, QString> groups = {{"A", ".."}, {"B", "../../etc"}, {"C", "."}};
    const QList<ExportDestinationItem> items = {{0, QString("A"), std::nullopt}, {1, QString("B"), std::nullopt},
                                                {2, QString("C"), std::nullopt}};
    const auto plan = P::makePlan(options(true, false, ".."), groups, {}, items);
    // A name of dots alone has each dot replaced, so ".." becomes "__".
    EXPECT_EQ(plan.rootDirectory, "/media/out/__");
    EXPECT_EQ(plan.directories.value(0), "/media/out/__/__");
    // Slashes become underscores; the dots can stay, since the result is one ordinary name and no
    // longer climbs.
    EXPECT_EQ(plan.directories.value(1), "/media/out/__/.._.._etc");
    EXPECT_EQ(plan.directories.value(2), "/media/out/__/_");
    EXPECT_EQ(P::rootDirectory("/media/out", true, "a/b"), "/media/out/a_b");
}

TEST(ExportPreferencesTest, ChangeOnlySignalsAndReset)
{
    ExportPreferences prefs;
    QSignalSpy base(&prefs, &ExportPreferences::baseDirectoryChanged);
    QSignalSpy append(&prefs, &ExportPreferences::appendVideoNameFolderChanged);
    QSignalSpy spec(&prefs, &ExportPreferences::organizeBySpecChanged);
    EXPECT_EQ(prefs.baseDirectory(), std::nullopt);
    EXPECT_TRUE(prefs.appendVideoNameFolder());
    EXPECT_FALSE(prefs.organizeBySpec());

    prefs.resetToDefault();
    // Resetting values that are already at their defaults must stay silent.
    EXPECT_EQ(base.count() + append.count() + spec.count(), 0);

    prefs.selectBaseDirectory("/media/picked");
    EXPECT_EQ(prefs.baseDirectory(), QString("/media/picked"));
    // Picking a directory also switches off the video name folder, so one call changes two
    // preferences and emits two signals.
    EXPECT_FALSE(prefs.appendVideoNameFolder());
    prefs.selectBaseDirectory("/media/picked");
    // Picking the same directory again changes nothing, so both counts stay at 1.
    EXPECT_EQ(base.count(), 1);
    EXPECT_EQ(append.count(), 1);

    prefs.setOrganizeBySpec(true);
    prefs.setOrganizeBySpec(true);
    EXPECT_EQ(spec.count(), 1);

    prefs.resetToDefault();
    EXPECT_EQ(prefs.baseDirectory(), std::nullopt);
    EXPECT_TRUE(prefs.appendVideoNameFolder());
    EXPECT_FALSE(prefs.organizeBySpec());
    // The reset changes all three values back, adding one signal to each count of 1.
    EXPECT_EQ(base.count(), 2);
    EXPECT_EQ(append.count(), 2);
    EXPECT_EQ(spec.count(), 2);
}
