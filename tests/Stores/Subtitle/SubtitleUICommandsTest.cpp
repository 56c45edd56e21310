/*
 * Checks the commands behind subtitle import, export and manual recognition, run against a real
 * store with fake file dialogs and a toast store that holds the outcome. An import takes two
 * steps: beginImport reads the chosen file and leaves a pending review in the store, and
 * commitImport puts its document in place. An export corrects the extension of the chosen path and
 * writes there, but asks again when the corrected path names another existing file. The tests
 * queue the dialog answers beforehand and inspect the recorded requests afterwards.
 */
#include "Localization/L10n.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Localization/L10nPlatformKeys.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleFormatTable.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Subtitle/SubtitleUICommands.h"
#include "Stores/ToastStore.h"
#include "support/AsyncTest.h"
#include "support/CutPointStoreFakes.h"
#include "support/FakeFileDialogService.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SubtitleUICommandsTest, ExportPathsCarryExactlyOneExtensionOfTheFormat)
{
    struct Case {
        const char *chosen;
        SubtitleExportFormat format;
        const char *expected;
    };
    const std::vector<Case> cases = {
        {"/out/notes.srt.srt.srt", SubtitleExportFormat::srt, "/out/notes.srt"},
        {"/out/Notes.SRT", SubtitleExportFormat::srt, "/out/Notes.SRT"},
        {"/out/clip", SubtitleExportFormat::srt, "/out/clip.srt"},
        {"/out/clip.vtt", SubtitleExportFormat::srt, "/out/clip.srt"},
        {"/out/take.2", SubtitleExportFormat::srt, "/out/take.srt"},
        {"/out/a.b/clip", SubtitleExportFormat::vtt, "/out/a.b/clip.vtt"},
        {"/out/doc.json.JSON", SubtitleExportFormat::canonicalJSON, "/out/doc.json"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SubtitleUICommands::normalizedExportPath(QString::fromUtf8(c.chosen), c.format),
                  QString::fromUtf8(c.expected))
            << c.chosen;
    // The suggestion is a bare file name: the video's folder is dropped and its extension gives
    // way to the format's.
    EXPECT_EQ(SubtitleUICommands::suggestedExportName(QStringLiteral("/v/clip.mp4"), SubtitleExportFormat::srt),
              QStringLiteral("clip.srt"));
    EXPECT_EQ(SubtitleUICommands::suggestedExportName(QStringLiteral("/v/clip.mp4"),
                                                      SubtitleExportFormat::canonicalJSON),
              QStringLiteral("clip.json"));
}

// The store is attached to a player only, with no cut points and no configuration, which these
// commands do without. It is declared after the player and the folder, so it is destroyed before
// them.
class SubtitleCommandsFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        video = folder.filePath(QStringLiteral("clip.mp4"));
        QFile f(video);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        player.path = video;
        player.length = 10;
        store.attach(&player, nullptr, nullptr);
    }

    QTemporaryDir folder;
    QString video;
    FakePlayback player;
    SubtitleStore store{std::make_shared<SubtitleDocumentRepository>()};
    ToastStore toasts;
    FakeFileDialogService dialogs;
};

TEST_F(SubtitleCommandsFlowTest, ImportGoesThroughReviewThenCommit)
{
    const QString srt = folder.filePath(QStringLiteral("in.srt"));
    {
        // Closed at the end of the scope so that the bytes are on disk before the import reads
        // them.
        QFile f(srt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\n00:00:01,000 --> 00:00:02,000\nHi\n");
    }
    dialogs.openAnswers.append(srt);
    AsyncTest::run(SubtitleUICommands::beginImport(&store, &dialogs, &toasts));
    ASSERT_TRUE(store.pendingImport());
    EXPECT_FALSE(store.subtitleDocument()) << "nothing replaced before the review";
    // The panel's filter is named: "Subtitles (*.srt *.vtt *.json)".
    ASSERT_EQ(dialogs.openRequests.size(), 1);
    EXPECT_EQ(dialogs.openRequests[0].typesName, L10n::text(L10nPlatformKeys::FileDialog::subtitles));

    // The commit works on the review held by the store and must leave none pending, so that the
    // same review is not offered again.
    AsyncTest::run(SubtitleUICommands::commitImport(*store.pendingImport(), &store, &toasts));
    EXPECT_FALSE(store.pendingImport());
    ASSERT_TRUE(store.subtitleDocument());
    EXPECT_EQ(toasts.kind(), ToastKind::success);

    // A file that cannot be read: one warning, no review.
    dialogs.openAnswers.append(folder.filePath(QStringLiteral("missing.vtt")));
    AsyncTest::run(SubtitleUICommands::beginImport(&store, &dialogs, &toasts));
    // The warning takes the place of the earlier success toast. A review left pending here would
    // ask the user to confirm a file that was never read.
    EXPECT_EQ(toasts.kind(), ToastKind::warning);
    EXPECT_FALSE(store.pendingImport());
}

TEST_F(SubtitleCommandsFlowTest, ExportAsksForAPlaceAndWritesThere)
{
    // Without a document the export ends in a warning and the sheet stays closed, so the user is
    // not asked to pick a format when there is nothing to write.
    SubtitleUICommands::beginExport(&store, &toasts);
    EXPECT_FALSE(store.isExportSheetPresented());
    EXPECT_EQ(toasts.kind(), ToastKind::warning);

    SubtitleDocument doc;
    // The positional values are id, start and end in milliseconds, and text; the remaining fields
    // stay empty.
    doc.cues.push_back(SubtitleCue{QStringLiteral("c1"), 0, 1000, QStringLiteral("x"), {}, {}, {}, {}});
    store.applyImportedDocument(doc);
    SubtitleUICommands::beginExport(&store, &toasts);
    EXPECT_TRUE(store.isExportSheetPresented());

    // The doubled extension is cut to chosen.vtt. That file does not exist yet, so no second
    // question follows and one queued answer is enough.
    dialogs.saveAnswers.append(folder.filePath(QStringLiteral("chosen.vtt.vtt")));
    SubtitleUICommands::exportAs(SubtitleExportFormat::vtt, &store, &dialogs, &toasts);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("chosen.vtt"))));
    EXPECT_EQ(toasts.kind(), ToastKind::success);
    ASSERT_FALSE(dialogs.saveRequests.isEmpty());
    // The proposed name comes from the video clip.mp4, whatever path the user then picks.
    EXPECT_EQ(dialogs.saveRequests.last().defaultName, QStringLiteral("clip.vtt"));
    EXPECT_EQ(dialogs.saveRequests.last().allowedExtensions, QStringList{QStringLiteral("vtt")});
    EXPECT_EQ(dialogs.saveRequests.last().typesName, L10n::text(L10nPlatformKeys::FileDialog::subtitles));
}

// Each format of the table is saved through the save panel under its own
// extension, and the open panel offers that extension and reads the file back
// as that format, in the panels' order.
TEST_F(SubtitleCommandsFlowTest, EveryFormatOfTheTableIsSavedAndOpenedThroughThePanels)
{
    SubtitleDocument doc;
    doc.cues.push_back(SubtitleCue{QStringLiteral("c1"), 500, 1500, QStringLiteral("one"), {}, {}, {}, {}});
    doc.cues.push_back(SubtitleCue{QStringLiteral("c2"), 2000, 3000, QStringLiteral("two"), {}, {}, {}, {}});
    store.applyImportedDocument(doc);
    QStringList offered;
    for (const SubtitleFormatTable::Row &row : SubtitleFormatTable::rows()) {
        const QString extension = QString::fromLatin1(row.extension);
        SCOPED_TRACE(row.extension);
        // The answer has no extension: for srt, saved-srt becomes saved-srt.srt. Each row gets its
        // own name, so no earlier file is in the way and the panel needs only one answer.
        dialogs.saveAnswers = {folder.filePath(QStringLiteral("saved-") + extension)};
        SubtitleUICommands::exportAs(row.format, &store, &dialogs, &toasts);
        ASSERT_EQ(toasts.kind(), ToastKind::success);
        EXPECT_EQ(dialogs.saveRequests.last().allowedExtensions, QStringList{extension});
        // A single arg call fills both places marked %1.
        const QString saved = folder.filePath(QStringLiteral("saved-%1.%1").arg(extension));
        ASSERT_TRUE(QFile::exists(saved));

        dialogs.openAnswers = {saved};
        AsyncTest::run(SubtitleUICommands::beginImport(&store, &dialogs, &toasts));
        EXPECT_TRUE(dialogs.openRequests.last().allowedExtensions.contains(extension));
        ASSERT_TRUE(store.pendingImport()) << toasts.message().value_or(QString()).toStdString();
        EXPECT_EQ(store.pendingImport()->report.format, row.format);
        EXPECT_EQ(store.pendingImport()->document.cues.size(), doc.cues.size());
        // Dropped without a commit, so the store keeps the original two cues for the next row to
        // export. A leftover review would also let the pending check pass for an import that
        // failed.
        store.setPendingImport(std::nullopt);
        offered.append(extension);
    }
    // The open panel offers exactly the table's formats, in its order.
    EXPECT_EQ(dialogs.openRequests.last().allowedExtensions, offered);
}

TEST_F(SubtitleCommandsFlowTest, ANameThatGainsTheExtensionDoesNotReplaceAnotherFileUnasked)
{
    SubtitleDocument doc;
    doc.cues.push_back(SubtitleCue{QStringLiteral("c1"), 0, 1000, QStringLiteral("x"), {}, {}, {}, {}});
    store.applyImportedDocument(doc);
    const QString existing = folder.filePath(QStringLiteral("notes.srt"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    // Opens the file anew on each call to see what is on disk. A missing file gives empty bytes,
    // which differ from the expected content, so a deletion would show too.
    const auto contents = [&] {
        QFile f(existing);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // Typed "notes": the panel confirmed nothing about "notes.srt". Asked again
    // with that name, the user cancels: the file stays as it was.
    dialogs.saveAnswers.append(folder.filePath(QStringLiteral("notes")));
    SubtitleUICommands::exportAs(SubtitleExportFormat::srt, &store, &dialogs, &toasts);
    EXPECT_EQ(contents(), QByteArray("kept"));
    // The answer notes becomes notes.srt, which is taken, so a second request follows with that
    // full path as its default. Only one answer was queued, so the second request gets none.
    ASSERT_EQ(dialogs.saveRequests.size(), 2);
    EXPECT_EQ(dialogs.saveRequests[1].defaultName, existing);
    EXPECT_NE(toasts.kind(), ToastKind::success);

    // Confirmed in the panel under its own name, it is replaced.
    dialogs.saveAnswers = {folder.filePath(QStringLiteral("notes.txt")), existing};
    // The first answer, notes.txt, turns into the existing notes.srt, so the panel is asked again.
    // The second answer is notes.srt itself and needs no correction, so the user has agreed to
    // that very file and it is overwritten with the one cue from 0 to 1000 ms.
    SubtitleUICommands::exportAs(SubtitleExportFormat::srt, &store, &dialogs, &toasts);
    EXPECT_EQ(contents(), QByteArray("1\n00:00:00,000 --> 00:00:01,000\nx\n"));
    EXPECT_EQ(toasts.kind(), ToastKind::success);

    // A new name is written at once.
    dialogs.saveRequests.clear();
    // The requests were cleared above, so the count of one covers this export alone.
    dialogs.saveAnswers = {folder.filePath(QStringLiteral("fresh"))};
    SubtitleUICommands::exportAs(SubtitleExportFormat::vtt, &store, &dialogs, &toasts);
    EXPECT_EQ(dialogs.saveRequests.size(), 1);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("fresh.vtt"))));
}

} // namespace

// A non-empty path in the player is what counts as an open video. The first call succeeds without
// a toast, so the warning at the end can come only from the call made with the path cleared.
TEST_F(SubtitleCommandsFlowTest, ManualRecognitionOpensOnlyWithAVideo)
{
    SubtitleUICommands::openManualRecognition(&store, &toasts);
    EXPECT_TRUE(store.isManualRecognitionPresented());
    EXPECT_FALSE(toasts.message());
    // Opening another video closes it.
    store.resetState();
    EXPECT_FALSE(store.isManualRecognitionPresented());

    player.path.clear();
    SubtitleUICommands::openManualRecognition(&store, &toasts);
    EXPECT_FALSE(store.isManualRecognitionPresented());
    EXPECT_EQ(toasts.kind(), ToastKind::warning);
    // The expected text is looked up by key, so the check does not depend on the language in use.
    EXPECT_EQ(toasts.message(), L10n::text(L10nKeys::SegmentList::needVideo));
}
