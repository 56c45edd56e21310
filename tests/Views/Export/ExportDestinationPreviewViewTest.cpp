/*
 * Feeds the preview view a request, an optional plan and a refreshing flag, then checks the state,
 * labels and tree rows it derives from them. The two helpers build matching halves of that input:
 * the request lists segments, and the plan maps the same segment ids to folders. Repeated calls on
 * one view also check that each new content replaces what was shown before.
 */
#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportOptions.h"
#include "Views/Export/ExportDestinationPreviewView.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace K = L10nKeys::ExportOptions;

namespace {

// Ids run from 1 to count, the same numbering previewOf uses for its keys, so file and folder meet
// by segment id.
ExportRequest batchOf(int count)
{
    ExportRequest r;
    r.kind = ExportRequestKind::batch();
    for (int i = 1; i <= count; ++i) {
        ExportRequestItem item;
        item.segmentId = i;
        r.items.append(item);
    }
    return r;
}

// An empty string stands for the root folder itself. {"A/x", "A/y"} maps 1 to /videos/clip/A/x and
// 2 to /videos/clip/A/y; an empty list leaves the plan without folders.
ExportDestinationPreview previewOf(const QStringList &folders)
{
    ExportDestinationPreview p;
    p.plan.rootDirectory = QStringLiteral("/videos/clip");
    for (int i = 0; i < folders.size(); ++i)
        p.plan.directories.insert(i + 1, folders[i].isEmpty() ? p.plan.rootDirectory
                                                              : p.plan.rootDirectory + QLatin1Char('/') + folders[i]);
    return p;
}

} // namespace

TEST(ExportDestinationPreviewView, ShowsComputingEmptyOrTreeByState)
{
    ExportDestinationPreviewView view;
    view.resize(300, 400);
    view.show();

    // No plan yet: "…/", no folder count, the computing state; the header counts the files.
    view.setContent(batchOf(2), std::nullopt, false);
    EXPECT_EQ(view.contentState(), ExportDestinationPreviewView::ContentState::computing);
    EXPECT_EQ(view.rootLabel()->fullText(), QStringLiteral("\u2026/"));
    EXPECT_FALSE(view.directoryCountLabel()->isVisible());
    EXPECT_TRUE(view.fileCountLabel()->isVisible());
    EXPECT_EQ(view.fileCountLabel()->text(), L10n::text(K::previewFileCount, {2}));

    // A refresh running over an older plan: spinner in the header, the old tree stays.
    view.setContent(batchOf(2), previewOf({"A/x", "A/y"}), true);
    EXPECT_TRUE(view.headerSpinner()->isVisible());
    // While refreshing, the spinner is shown and the file count is hidden.
    EXPECT_FALSE(view.fileCountLabel()->isVisible());
    EXPECT_EQ(view.contentState(), ExportDestinationPreviewView::ContentState::tree);
    EXPECT_EQ(view.rootLabel()->fullText(), QStringLiteral("clip/"));
    // A, A/x and A/y make three; the root holds no file of its own here and is not counted.
    EXPECT_EQ(view.directoryCountLabel()->text(), L10n::text(K::previewDirectoryCount, {3}));
    const auto rows = view.shownRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].first, QStringLiteral("\u2514\u2500 A/"));
    // A has no direct files, so its 2 is the sum of x and y below it.
    EXPECT_EQ(rows[0].second, L10n::text(K::previewFileCount, {2}));
    EXPECT_EQ(rows[2].first, QStringLiteral("    \u2514\u2500 y/"));
    EXPECT_FALSE(view.rootFilesLabel()->isVisible());

    // Items without a folder: nothing to show, although the header counts them.
    view.setContent(batchOf(2), previewOf({}), false);
    EXPECT_EQ(view.contentState(), ExportDestinationPreviewView::ContentState::empty);
    EXPECT_EQ(view.fileCountLabel()->text(), L10n::text(K::previewFileCount, {2}));
    EXPECT_TRUE(view.shownRows().isEmpty());
}

TEST(ExportDestinationPreviewView, RootFilesRowAndWholeAudioCount)
{
    ExportDestinationPreviewView view;
    view.resize(300, 400);
    view.show();
    view.setContent(batchOf(3), previewOf({"", "", ""}), false);
    EXPECT_TRUE(view.rootFilesLabel()->isVisible());
    EXPECT_EQ(view.rootFilesLabel()->text(), L10n::text(K::previewRootFiles, {3}));
    EXPECT_TRUE(view.shownRows().isEmpty());
    // With files directly in it, the root counts as a folder, although it gets no row.
    EXPECT_EQ(view.directoryCountLabel()->text(), L10n::text(K::previewDirectoryCount, {1}));

    ExportRequest audio;
    audio.kind = ExportRequestKind::wholeAudio();
    view.setContent(audio, previewOf({}), false);
    // The request has no items, yet whole audio still counts as one file.
    EXPECT_EQ(view.fileCount(), 1);
    EXPECT_EQ(view.contentState(), ExportDestinationPreviewView::ContentState::empty);
}
