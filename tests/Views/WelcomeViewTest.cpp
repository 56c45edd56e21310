/*
 * Drives the welcome page as a user would, on a real set of app stores kept in a temporary config
 * folder, with the player backend and the file dialogs replaced by fakes. The tests hand files to
 * the page or to the stores, by drop, open panel, row click or a direct call, and read the outcome
 * from the video store's path, the page's history rows and the saved history. Opening ends later
 * than the call that starts it, so a test waits for a change it expects and lets 20 ms of events
 * pass where nothing should change. Files that must open are real one-second clips, the others are
 * empty.
 */
#include "App/AppDependencies.h"
#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nPlatformKeys.h"
#include "Platform/ToolLocator.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/FakeFileDialogService.h"
#include "support/FakePlayerBackend.h"
#include "support/TestMedia.h"
#include "Views/Welcome/WelcomeDropZone.h"
#include "Views/Welcome/WelcomeHistoryRow.h"
#include "Views/Welcome/WelcomeView.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// The order of the members matters: they are destroyed from the last to the first, so the view
// goes before the stores it was given, and the stores before the dialog service they point to and
// the folders they work in.
struct WelcomeFixture : ::testing::Test {
    QTemporaryDir home;
    QTemporaryDir media;
    FakeFileDialogService dialogs;
    std::unique_ptr<AppDependencies> dependencies;
    std::unique_ptr<WelcomeView> view;

    void SetUp() override
    {
        AppDependencies::Options options;
        options.configFolder = home.path();
        options.fileDialogs = &dialogs;
        options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
        // The tool paths are handed over ready-made, so nothing here depends on a search for
        // ffmpeg on the machine.
        const ToolLocator locator(QStringLiteral("/usr/bin/ffmpeg"), QStringLiteral("/usr/bin/ffprobe"), std::nullopt,
                                  ToolSource::systemPath);
        dependencies = std::make_unique<AppDependencies>(locator, nullptr, std::move(options));
        view = std::make_unique<WelcomeView>(dependencies->videoStore(), dependencies->projectStore(),
                                             dependencies->configStore());
        view->resize(1000, 600);
        view->show();
    }
    // Leaves an empty file, closed when `file` goes out of scope. That is enough for a drop that
    // must not open a video; use makeVideo() for one that must.
    QString makeFile(const QString &name)
    {
        const QString path = media.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }
    // A real (short) video: only a file that opens as a video stays open and
    // joins the recent videos.
    QString makeVideo(const QString &name)
    {
        const QString path = media.filePath(name);
        // An EXPECT, since an ASSERT returns without a value and so does not compile in a function
        // that returns a string.
        EXPECT_TRUE(TestMedia::makeClip(path, 1));
        return path;
    }
    QString openPath() const { return dependencies->videoStore()->videoPath(); }
};

} // namespace

TEST_F(WelcomeFixture, DropOpensOnlyTheFirstSupportedVideo)
{
    WelcomeDropZone *zone = view->dropZone();
    EXPECT_FALSE(zone->handleDrop({}));

    const QString mkv = makeFile(QStringLiteral("clip.mkv"));
    const QString text = makeFile(QStringLiteral("notes.txt"));
    // The zone answers true even for a file that will not open, and false for the empty list
    // above. What was opened is therefore read from the store's path, after a short wait.
    EXPECT_TRUE(zone->handleDrop({QUrl::fromLocalFile(mkv)}));
    EXPECT_TRUE(zone->handleDrop({QUrl::fromLocalFile(text)}));
    QTest::qWait(20);
    EXPECT_TRUE(openPath().isEmpty());

    // A deleted file is accepted by the zone but opens nothing.
    EXPECT_TRUE(zone->handleDrop({QUrl::fromLocalFile(media.filePath(QStringLiteral("gone.mp4")))}));
    QTest::qWait(20);
    EXPECT_TRUE(openPath().isEmpty());

    // The first file carries its extension in capitals, so the drop below shows two things at
    // once: that MOV counts as a supported type, and that the second, equally good file is left
    // alone.
    const QString upper = makeVideo(QStringLiteral("CLIP.MOV"));
    const QString second = makeVideo(QStringLiteral("second.mp4"));
    EXPECT_TRUE(zone->handleDrop({QUrl::fromLocalFile(upper), QUrl::fromLocalFile(second)}));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return openPath() == upper; }));
    // The path was right a moment ago; the extra wait gives a late opening of the second file the
    // time to show itself.
    QTest::qWait(20);
    EXPECT_EQ(openPath(), upper);
}

TEST_F(WelcomeFixture, HistoryRowsOpenRemoveAndClear)
{
    EXPECT_TRUE(view->showsEmptyHistory());
    const QString a = makeVideo(QStringLiteral("a.mp4"));
    const QString b = makeVideo(QStringLiteral("b.mp4"));
    dependencies->projectStore()->openVideoExternal(a, QStringLiteral("a.mp4"));
    // Waiting for the first row before opening the second video keeps the two recorded in a known
    // order: b, opened last, takes index 0 and a moves to index 1.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->historyRows().size() == 1; }));
    dependencies->projectStore()->openVideoExternal(b, QStringLiteral("b.mp4"));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->historyRows().size() == 2; }));
    EXPECT_FALSE(view->showsEmptyHistory());
    // With the video closed the path is empty, so the checks below can tell whether a click on a
    // row or its button opened something.
    dependencies->videoStore()->closeVideo();

    // The remove button drops the row without opening it.
    auto *first = qobject_cast<WelcomeHistoryRow *>(view->historyRows().at(0));
    ASSERT_TRUE(first);
    first->removeButton()->click();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->historyRows().size() == 1; }));
    EXPECT_TRUE(openPath().isEmpty());

    // A click on the row opens it; a row whose file is gone opens nothing and stays.
    QFile::remove(a);
    // The row left is a's, since b's stood at index 0 and was removed. Its file has just been
    // deleted.
    QTest::mouseClick(view->historyRows().at(0), Qt::LeftButton, {}, QPoint(30, 10));
    QTest::qWait(20);
    EXPECT_TRUE(openPath().isEmpty());
    EXPECT_EQ(view->historyRows().size(), 1);

    view->clearHistoryButton()->click();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->showsEmptyHistory(); }));
    EXPECT_TRUE(view->historyRows().isEmpty());
}

TEST_F(WelcomeFixture, OpenButtonAndZoneClickShowTheOpenPanel)
{
    const QString clip = makeVideo(QStringLiteral("pick.m4v"));
    // One answer is queued for the two panels this test opens, so the second comes back without a
    // file and the clip must stay open.
    dialogs.openAnswers.append(clip);
    view->dropZone()->openButton()->click();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return openPath() == clip; }));
    EXPECT_EQ(dialogs.openRequests.size(), 1);
    EXPECT_EQ(dialogs.openRequests[0].allowedExtensions,
              (QStringList{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")}));
    // The panel's filter is named ("Videos (*.mp4 …)"), in the interface language.
    EXPECT_EQ(dialogs.openRequests[0].typesName, L10n::text(L10nPlatformKeys::FileDialog::videos));
    // Tells a translated name from the bare key, which a failed lookup could give on both sides of
    // the check above.
    EXPECT_NE(dialogs.openRequests[0].typesName, L10nPlatformKeys::FileDialog::videos.rawValue());

    QTest::mouseClick(view->dropZone(), Qt::LeftButton, {}, QPoint(10, 10)); // cancelled panel
    EXPECT_EQ(dialogs.openRequests.size(), 2);
    EXPECT_EQ(openPath(), clip);
}

// A video chosen in the open panel (welcome button, header, File menu) goes
// first in the recent videos, like one opened any other way.
TEST_F(WelcomeFixture, AVideoChosenInTheOpenPanelJoinsTheRecentVideos)
{
    const QString first = makeVideo(QStringLiteral("first.mp4"));
    const QString chosen = makeVideo(QStringLiteral("chosen.mp4"));
    dependencies->projectStore()->openVideoExternal(first, QStringLiteral("first.mp4"));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->historyRows().size() == 1; }));

    dialogs.openAnswers.append(chosen);
    dependencies->videoStore()->selectVideoFile();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return openPath() == chosen; }));
    // The path and the row are waited for separately, as the video may be open before the list has
    // caught up.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->historyRows().size() == 2; }));
    const QList<FileHistoryItem> history = dependencies->configStore()->fileHistory();
    ASSERT_EQ(history.size(), 2);
    // The order is checked in the stored history rather than in the rows, so the newest video
    // being first holds for what is kept, too.
    EXPECT_EQ(history[0].filePath, chosen);
    EXPECT_EQ(history[0].fileName, QStringLiteral("chosen.mp4"));
    EXPECT_EQ(history[1].filePath, first);
}
