/*
 * Exercises the functions that turn the user's export choices and a request into planner options,
 * lists of folder names and summary texts. The builders at the top assemble the requests, so a
 * test spells out only the ids, groups and specs it depends on. Results that need a computed
 * destination are checked both without a preview and with one. Expected texts are put together
 * from the localization keys, which keeps the wording of a language out of the tests.
 */
#include "Planning/ExportOptionsContent.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportOptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace K = L10nKeys::ExportOptions;

namespace {

ExportRequestItem item(qint64 id, std::optional<QString> group = std::nullopt,
                       std::optional<ExportSpecKey> spec = std::nullopt)
{
    ExportRequestItem i;
    i.segmentId = id;
    i.groupId = std::move(group);
    if (spec)
        i.spec = ExportSpecDescriptor{*spec, std::nullopt};
    return i;
}

// The group flag is derived from the items, and one grouped item is enough to set it. wholeAudio()
// has no items and therefore takes the flag as an argument.
ExportRequest batch(QList<ExportRequestItem> items, bool audio = false)
{
    ExportRequest r;
    r.kind = ExportRequestKind::batch();
    r.items = std::move(items);
    for (const auto &i : r.items)
        r.hasGroupedSegments = r.hasGroupedSegments || i.groupId.has_value();
    r.hasAudio = audio;
    return r;
}

ExportRequest wholeAudio(bool grouped = false)
{
    ExportRequest r;
    r.kind = ExportRequestKind::wholeAudio();
    r.hasGroupedSegments = grouped;
    r.hasAudio = true;
    return r;
}

} // namespace

TEST(ExportOptionsContent, OptionsCarryUnavailableChoicesAsOff)
{
    ExportOptionsContent::Choices choices;
    choices.organizeBySpec = true;
    choices.organizeByGroup = true;

    // This item has a group but no spec, and organizing by spec still stays on.
    const auto grouped = batch({item(1, "A")});
    auto out = ExportOptionsContent::options(choices, QStringLiteral("/default"), QStringLiteral("clip"), grouped);
    EXPECT_EQ(out.baseDirectory, QStringLiteral("/default"));
    EXPECT_EQ(out.videoBaseName, QStringLiteral("clip"));
    EXPECT_TRUE(out.organizeByGroup);
    EXPECT_TRUE(out.organizeBySpec);

    // Both choices are still true here; the request alone turns them off in the result, and the
    // stored choices are not touched.
    out = ExportOptionsContent::options(choices, QStringLiteral("/default"), {}, wholeAudio());
    EXPECT_FALSE(out.organizeByGroup);
    EXPECT_FALSE(out.organizeBySpec);
    out = ExportOptionsContent::options(choices, QStringLiteral("/default"), {}, batch({}));
    EXPECT_FALSE(out.organizeBySpec);

    // A chosen folder wins over the default one, which only fills in while nothing is chosen.
    choices.baseDirectory = QStringLiteral("/chosen");
    choices.appendVideoNameFolder = false;
    out = ExportOptionsContent::options(choices, QStringLiteral("/default"), {}, grouped);
    EXPECT_EQ(out.baseDirectory, QStringLiteral("/chosen"));
    EXPECT_FALSE(out.appendVideoNameFolder);
}

TEST(ExportOptionsContent, DefaultDirectoryIgnoresTheGroupChoice)
{
    struct Case {
        ExportOptionsContent::Choices choices;
        bool isDefault;
    };
    // Rows fill Choices by position, so reordering its fields changes what each row tests. The
    // first row is the default. The second changes only the last value, the group choice, and
    // still counts as default; each of the other three changes one other value and does not.
    const QList<Case> cases = {
        {{std::nullopt, true, false, false}, true},
        {{std::nullopt, true, false, true}, true},
        {{QStringLiteral("/x"), true, false, false}, false},
        {{std::nullopt, false, false, false}, false},
        {{std::nullopt, true, true, false}, false},
    };
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ExportOptionsContent::isDefaultDirectory(cases[i].choices), cases[i].isDefault);
    }
}

TEST(ExportOptionsContent, WritableOnlyForAnExistingWritableFolder)
{
    QTemporaryDir dir;
    EXPECT_TRUE(ExportOptionsContent::isDirectoryWritable(dir.path()));
    EXPECT_FALSE(ExportOptionsContent::isDirectoryWritable(dir.filePath(QStringLiteral("gone"))));
    // QDir reads an empty path as the current folder, which must not make it count as writable
    // here.
    EXPECT_FALSE(ExportOptionsContent::isDirectoryWritable({}));
    const QString readOnly = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(readOnly));
    // Only the write permission is taken away; the folder can still be read and entered, so a
    // false result comes from writability alone.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(readOnly).isWritable())
        GTEST_SKIP() << "running with privileges that ignore folder permissions";
    EXPECT_FALSE(ExportOptionsContent::isDirectoryWritable(readOnly));
}

TEST(ExportOptionsContent, GroupLettersAndSpecNamesKeepFirstAppearance)
{
    const auto master = ExportSpecKey::type(ExportType::master);
    const auto preset = ExportSpecKey::builtinPreset(QStringLiteral("p1"));
    const auto unnamed = ExportSpecKey::oneOffCustom(720);
    // Group C comes first and appears twice, and item 4 has no group, so the letters are C, A, B:
    // neither sorted nor repeated.
    const auto request = batch({item(1, "C", preset), item(2, "A", master), item(3, "C", unnamed),
                                item(4, std::nullopt, preset), item(5, "B", master)});
    EXPECT_EQ(ExportOptionsContent::groupLetters(request), (QStringList{"C", "A", "B"}));

    // Folder names come from the preview, so without one the list is empty even though the items
    // have specs.
    EXPECT_TRUE(ExportOptionsContent::specFolderNames(request, std::nullopt).isEmpty());
    // The one-off spec gets no entry and is left out of the result. Master is inserted first, but
    // "1080p" leads because item 1 uses that preset; its second use in item 4 adds nothing.
    ExportDestinationPreview preview;
    preview.specFolderNames.insert(master, QStringLiteral("Master"));
    preview.specFolderNames.insert(preset, QStringLiteral("1080p"));
    EXPECT_EQ(ExportOptionsContent::specFolderNames(request, preview), (QStringList{"1080p", "Master"}));
}

TEST(ExportOptionsContent, SummaryNamesSegmentsGroupsAndAudio)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    const auto segments = [](int n) { return L10n::text(K::summarySegments, {n}); };
    const auto groups = [](int n) { return L10n::text(K::summaryGroups, {n}); };
    struct Case {
        const char *name;
        ExportRequest request;
        QString summary;
    };
    // Group letters are spelled out up to four; a fifth leaves only the count. A batch without
    // items is summed up as one segment.
    const QList<Case> cases = {
        {"ungrouped with audio", batch({item(1), item(2)}, true),
         segments(2) + dot + L10n::text(K::summaryNoGroups) + dot + L10n::text(K::summaryAudio)},
        {"no items counts one", batch({}), segments(1) + dot + L10n::text(K::summaryNoGroups)},
        {"four letters listed", batch({item(1, "A"), item(2, "B"), item(3, "C"), item(4, "D")}),
         segments(4) + dot + groups(4) + QStringLiteral(" (A / B / C / D)")},
        {"five letters counted only",
         batch({item(1, "A"), item(2, "B"), item(3, "C"), item(4, "D"), item(5, "E")}),
         segments(5) + dot + groups(5)},
        {"whole audio", wholeAudio(), L10n::text(K::summaryAudio)},
        {"whole audio with groups", wholeAudio(true),
         groups(0) + QStringLiteral(" ()") + dot + L10n::text(K::summaryAudio)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportOptionsContent::summaryText(c.request), c.summary);
    }
    // With neither groups nor audio there is nothing to name, and the text is empty with no stray
    // separator.
    auto silent = wholeAudio();
    silent.hasAudio = false;
    EXPECT_TRUE(ExportOptionsContent::summaryText(silent).isEmpty());
}

TEST(ExportOptionsContent, FooterCountsFilesAndFoldersOnceThePlanIsKnown)
{
    const auto request = batch({item(1), item(2), item(3)});
    // Until there is a preview, the footer shows the computing text instead of counts.
    EXPECT_EQ(ExportOptionsContent::footerSummary(request, std::nullopt), L10n::text(K::computing));
    ExportDestinationPreview preview;
    preview.plan.rootDirectory = QStringLiteral("/out");
    // The third path cleans to "/out/A", the same folder as the second. Three items therefore give
    // 3 files in 2 folders, where comparing the raw strings would count 3 folders.
    preview.plan.directories = {{1, "/out"}, {2, "/out/A"}, {3, "/out/A/../A"}};
    EXPECT_EQ(ExportOptionsContent::footerSummary(request, preview), L10n::text(K::footerSummary, {3, 2}));
    // Whole audio is one file although it has no items. An empty batch is 0 files, unlike in the
    // summary text, which counts it as one segment.
    EXPECT_EQ(ExportOptionsContent::outputFileCount(wholeAudio()), 1);
    EXPECT_EQ(ExportOptionsContent::outputFileCount(batch({})), 0);
}
