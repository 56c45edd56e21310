/*
 * Checks how the folders of a destination plan turn into the rows of a preview tree, each with an
 * ID, a connector prefix, a name and a file count. The helpers build a plan and a matching list of
 * items, joined by segment ID; the tree counts an item only when the plan has a directory for it.
 * The last test covers the separate count of directories, which needs the plan alone.
 */
#include "Planning/ExportPreviewTree.h"

#include <gtest/gtest.h>

namespace {

// A row's prefix holds one kLine or kBlank for each ancestor, then its own kMiddle or kLast. kLine
// is used while that ancestor has later siblings, kBlank once it was the last.
const QString kMiddle = QStringLiteral("\u251C\u2500 ");
const QString kLast = QStringLiteral("\u2514\u2500 ");
const QString kLine = QStringLiteral("\u2502   ");
const QString kBlank = QStringLiteral("    ");

// A plan rooted at /out whose segment i (from 1) goes to /out/<folders[i-1]>.
ExportDestinationPlan planFor(const QStringList &folders)
{
    ExportDestinationPlan plan;
    plan.rootDirectory = QStringLiteral("/out");
    for (int i = 0; i < folders.size(); ++i)
        plan.directories.insert(i + 1, folders[i].isEmpty() ? plan.rootDirectory
                                                            : plan.rootDirectory + QLatin1Char('/') + folders[i]);
    return plan;
}

// IDs start at 1 to match the keys of planFor(). A count above the number of folders gives items
// that the plan has no directory for.
QList<ExportRequestItem> items(int count)
{
    QList<ExportRequestItem> out;
    for (int i = 1; i <= count; ++i) {
        ExportRequestItem item;
        item.segmentId = i;
        out.append(item);
    }
    return out;
}

} // namespace

TEST(ExportPreviewTree, NestsFoldersInOrderOfFirstUseWithCountsAndConnectors)
{
    struct Case {
        const char *name;
        QStringList folders;
        int rootFiles;
        QList<ExportPreviewTree::Row> rows;
    };
    // In the first case segments 1, 3 and 5 lie below A, so A counts 3 though none goes straight
    // into it; x counts 2 and y counts 1. Segment 2 has an empty folder, so it adds to rootFiles
    // and gets no row.
    const QList<Case> cases = {
        {"mixed levels", {"A/x", "", "A/y", "B", "A/x"}, 1,
         {{"A", kMiddle, "A", 3}, {"A/x", kLine + kMiddle, "x", 2}, {"A/y", kLine + kLast, "y", 1},
          {"B", kLast, "B", 1}}},
        {"first appearance, not alphabetical", {"B", "A"}, 0, {{"B", kMiddle, "B", 1}, {"A", kLast, "A", 1}}},
        {"last ancestor leaves blanks", {"A/x/1", "A/x/2"}, 0,
         {{"A", kLast, "A", 2}, {"A/x", kBlank + kLast, "x", 2}, {"A/x/1", kBlank + kBlank + kMiddle, "1", 1},
          {"A/x/2", kBlank + kBlank + kLast, "2", 1}}},
        {"all in the root", {"", "", ""}, 3, {}},
        {"dot components name the same folder", {"A/./x", "A/b/../x"}, 0,
         {{"A", kLast, "A", 2}, {"A/x", kBlank + kLast, "x", 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ExportPreviewTree tree(planFor(c.folders), items(int(c.folders.size())));
        EXPECT_EQ(tree.rootFiles, c.rootFiles);
        EXPECT_EQ(tree.rows, c.rows);
    }
}

TEST(ExportPreviewTree, SkipsItemsWithoutFolderAndIsEmptyWithoutPlan)
{
    const ExportPreviewTree none(std::nullopt, items(3));
    EXPECT_TRUE(none.isEmpty());

    // Segments 2 and 3 have no folder in the plan.
    const ExportPreviewTree partial(planFor({"A"}), items(3));
    // Skipped items must not be taken for files in the root, so this stays 0 and only segment 1 is
    // counted, under A.
    EXPECT_EQ(partial.rootFiles, 0);
    ASSERT_EQ(partial.rows.size(), 1);
    EXPECT_EQ(partial.rows[0].fileCount, 1);

    // A plan with no directories gives the same empty tree as no plan at all.
    ExportDestinationPlan empty = planFor({});
    EXPECT_TRUE(ExportPreviewTree(empty, items(2)).isEmpty());
}

TEST(ExportPreviewTree, FolderOutsideTheRootBecomesABranchOfItsWholePath)
{
    ExportDestinationPlan plan = planFor({});
    // This path does not start with /out, so nothing is cut off but the leading slash, and both of
    // its components become rows.
    plan.directories.insert(1, QStringLiteral("/elsewhere/deep"));
    const ExportPreviewTree tree(plan, items(1));
    ASSERT_EQ(tree.rows.size(), 2);
    EXPECT_EQ(tree.rows[0].name, QStringLiteral("elsewhere"));
    EXPECT_EQ(tree.rows[1].id, QStringLiteral("elsewhere/deep"));
}

TEST(ExportPreviewTree, DirectoryCountCountsLeafFoldersOnceAndTheRoot)
{
    struct Case {
        QStringList folders;
        int count;
    };
    // The root counts even when no segment goes there, so no folders give 1. A/x and A/y give 3,
    // as their parent A is not counted. In the last case three spellings of A/x count once, which
    // makes 2 with the root.
    const QList<Case> cases = {
        {{}, 1},
        {{"", ""}, 1},
        {{"A/x", "A/y"}, 3},
        {{"A/x", "A/./x", "A/b/../x", ""}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folders.join(',').toStdString());
        EXPECT_EQ(ExportPreviewTree::directoryCount(planFor(c.folders)), c.count);
    }
}
