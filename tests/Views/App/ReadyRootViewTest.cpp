// The main window's content as a user meets it: controls that never steal
// the keyboard, the save-error banner with its retry, the alert of a file that
// cannot be opened as a video, and the alert of a project that cannot be read.
#include "App/AppDependencies.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/StatusView.h"
#include "DesignSystem/Components/ToastView.h"
#include "Desktop/ModalSurface.h"
#include "Models/KadrelError.h"
#include "Services/ProjectRepository.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoChangeHandler.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/MissingHistoryFileAlert.h"
#include "Views/App/PlayerStage.h"
#include "Views/App/ProjectLoadErrorAlert.h"
#include "Views/App/ProjectSaveErrorBanner.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SectionCard.h"
#include "Views/App/VideoLoadFailureAlert.h"
#include "Views/Shared/DialogLayerStack.h"
#include "Views/Subtitle/SubtitleOverlay.h"
#include "Views/Timeline/ShortcutRowButton.h"
#include "Views/Timeline/TimelineShortcutRow.h"
#include "Views/Timeline/TimelineView.h"
#include "Views/Video/VideoInfoTooltip.h"
#include "support/AsyncTest.h"
#include "support/FakePlayerBackend.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the real page on real stores and the system's media tools, with only the player faked. Each
// test has its own temporary folder for clip, project data and settings, so nothing carries over
// from one test to the next.
class ReadyRootViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clip = QDir(home.path()).filePath(QStringLiteral("lake.mp4"));
        // A fatal failure here ends SetUp and keeps the test body from running. TearDown still
        // runs, and resetting the two empty pointers does nothing.
        ASSERT_TRUE(TestMedia::makeClip(clip, 2));
        AppDependencies::Options options;
        // The settings live beside the clip in the temporary folder, so a test starts without
        // history and leaves the user's own settings alone.
        options.configFolder = QDir(home.path()).filePath(QStringLiteral("config"));
        options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
        dependencies = std::make_unique<AppDependencies>(MediaToolTestSupport::systemTools(), nullptr,
                                                         std::move(options));
        // The page works on a reference to the dependencies and does not own them, so they are
        // built first and have to outlive it.
        page = std::make_unique<ReadyRootView>(*dependencies);
        page->resize(1100, 720);
        page->show();
    }

    void TearDown() override
    {
        // The page goes before the dependencies it refers to; the other order would leave it with
        // a dangling reference while it is being destroyed.
        page.reset();
        dependencies.reset();
    }

    // Loads a video and waits until the change handler has no load left, so a test can go on to
    // cut or look at the page. A failed wait is reported but returns only from this helper, not
    // from the test that called it.
    void openClip(const QString &path)
    {
        AsyncTest::run(dependencies->videoStore()->loadVideo(path));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return dependencies->videoChangeHandler()->pendingLoads() == 0; }));
    }

    // Members are destroyed in reverse order, so the folder, declared first, is removed last.
    QTemporaryDir home;
    QString clip;
    std::unique_ptr<AppDependencies> dependencies;
    std::unique_ptr<ReadyRootView> page;
};

} // namespace

TEST_F(ReadyRootViewTest, PlayerAndTimelineControlsNeverTakeTheKeyboard)
{
    openClip(clip);
    page->activateWindow();
    // Without an active window there may be no focus widget, and the checks on who holds the
    // keyboard would say little.
    QApplication::setActiveWindow(page.get());
    int controls = 0;
    // The search goes through all levels of the video page, so a button nested in a row or panel
    // is checked too. Controls outside that page are not.
    for (QWidget *widget : page->videoPage()->findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractSlider *>(widget)) {
            ++controls;
            EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << widget->metaObject()->className();
        }
    }
    // Guards the loop above, which would pass without checking anything if the search found no
    // controls.
    EXPECT_GT(controls, 10);

    // Using the cut button by mouse leaves the keyboard where it was, so a
    // later Space cannot press it again.
    ShortcutRowButton *cut = page->timelineView()->shortcutRow()->button(TimelineShortcutRow::Element::addCutPoint);
    ASSERT_TRUE(cut && cut->isVisible());
    CutPointStore *cuts = dependencies->cutPointStore();
    // One second is the middle of the 2 second clip, so the cut falls well inside it.
    dependencies->videoStore()->seekTo(1.0);
    QTest::mouseClick(cut, Qt::LeftButton);
    ASSERT_EQ(cuts->cutPoints().size(), 1);
    EXPECT_NE(QApplication::focusWidget(), cut);
    // The keys go where a user's would: to the widget with the focus, or to the page when none has
    // it. Sending them to the button itself would prove nothing.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : page.get();
    QTest::keyClick(target, Qt::Key_Space);
    QTest::keyClick(target, Qt::Key_Return);
    // Space and Return are the keys that could press a focused button. Still one cut point means
    // that neither reached it.
    EXPECT_EQ(cuts->cutPoints().size(), 1);
}

TEST_F(ReadyRootViewTest, AFailedSaveShowsTheBannerUntilRetrySucceeds)
{
    openClip(clip);
    ProjectSaveErrorBanner *banner = page->saveErrorBanner();
    EXPECT_FALSE(banner->isVisible());
    // A folder where the project file belongs makes the save fail, also for root.
    const QString projectFile = ProjectRepository::projectFilePath(clip);
    // mkpath makes a folder at the very path of the file, and a folder cannot be opened for
    // writing as a file. Permissions play no part in this.
    ASSERT_TRUE(QDir().mkpath(projectFile));
    CutPointStore *cuts = dependencies->cutPointStore();
    dependencies->videoStore()->seekTo(1.0);
    cuts->addCutPoint();
    // Adding a cut point only leaves a save pending. The flush starts it now instead of leaving
    // the test to wait for it.
    cuts->flushPendingSave();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return banner->isVisible(); }));
    EXPECT_FALSE(banner->messageLabel()->text().isEmpty());
    // The tooltip carries the full path of the file that could not be written.
    EXPECT_EQ(banner->messageLabel()->toolTip(), projectFile);

    // Retry while the folder is still blocked keeps the banner.
    QTest::mouseClick(banner->retryButton(), Qt::LeftButton);
    // Lets events that the click has queued run before the banner is checked again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(banner->isVisible());

    // Clears the path so that the next retry can write the file there.
    ASSERT_TRUE(QDir(projectFile).removeRecursively());
    QTest::mouseClick(banner->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !banner->isVisible(); }));
    // A hidden banner alone could mean that it was merely dismissed. A regular file where the
    // folder stood shows that the retry did save.
    EXPECT_TRUE(QFileInfo(projectFile).isFile());
    EXPECT_EQ(cuts->cutPoints().size(), 1);
}

TEST_F(ReadyRootViewTest, AVideoThatCannotBeOpenedSaysWhyAndCanBeClosed)
{
    // The file exists but holds no bytes, so it fails as a video and not as a missing file. The
    // inner block closes it before it is opened as one.
    const QString broken = QDir(home.path()).filePath(QStringLiteral("empty.mp4"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A good video is open first, so the test also shows that a failed open does not leave the
    // earlier video on the page: further down the path is empty and the welcome screen is back.
    openClip(clip);
    EXPECT_FALSE(page->showsWelcome());
    // Opened the way every open goes: the open panel, a drop, the history.
    dependencies->projectStore()->openVideoExternal(broken, QStringLiteral("empty.mp4"));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return page->videoLoadFailureAlert() != nullptr; }));
    VideoLoadFailureAlert *alert = page->videoLoadFailureAlert();
    ASSERT_TRUE(dependencies->videoStore()->loadFailure());
    // Copied before the alert is answered, as OK clears the failure in the store.
    const QString reason = dependencies->videoStore()->loadFailure()->reason;
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(alert->informativeText().contains(broken));
    EXPECT_TRUE(alert->informativeText().contains(reason));
    // The text contains a path and a reason from elsewhere. As plain text, characters such as < or
    // & in them are shown and not read as markup.
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_TRUE(alert->isVisible());
    // Nothing is open behind it: the welcome screen, nothing to cut.
    EXPECT_TRUE(page->showsWelcome());
    EXPECT_TRUE(dependencies->videoStore()->videoPath().isEmpty());

    QTest::mouseClick(alert->okButton(), Qt::LeftButton);
    // The page drops the alert after the answer, so the pointer taken above must not be used from
    // here on.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return page->videoLoadFailureAlert() == nullptr; }));
    EXPECT_FALSE(dependencies->videoStore()->loadFailure());
    EXPECT_TRUE(page->showsWelcome());
    // The failed open leaves no trace: neither a data folder for the file nor an entry in the
    // history.
    EXPECT_FALSE(QFileInfo::exists(ProjectRepository::dataDirectory(broken)));
    for (const auto &entry : dependencies->projectStore()->historyItems())
        EXPECT_NE(entry.filePath, broken);
}

TEST_F(ReadyRootViewTest, ARecentVideoWhoseFileIsGoneSaysSoAndOffersToRemoveIt)
{
    const QString gone = QDir(home.path()).filePath(QStringLiteral("gone.mp4"));
    // A copy is used so that the fixture's clip stays. It is put in the history while it exists
    // and deleted afterwards, as happens to a video the user moves away.
    ASSERT_TRUE(QFile::copy(clip, gone));
    dependencies->configStore()->addFileHistory(gone, QStringLiteral("gone.mp4"));
    ASSERT_TRUE(QFile::remove(gone));
    ProjectStore *projects = dependencies->projectStore();
    // Reads the list anew on each call, so the same check serves before and after an entry is
    // removed.
    const auto recent = [&] {
        QStringList paths;
        for (const auto &entry : projects->historyItems())
            paths.append(entry.filePath);
        return paths;
    };
    ASSERT_EQ(recent(), QStringList{gone});

    // Cancel has to come first: it keeps the entry, so the second round can open index 0 again.
    // Remove empties the list and would leave nothing to open.
    for (const bool remove : {false, true}) {
        projects->openFromHistory(0);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return page->missingHistoryFileAlert() != nullptr; }));
        MissingHistoryFileAlert *alert = page->missingHistoryFileAlert();
        EXPECT_TRUE(alert->isVisible());
        // The alert uses the error's own message unchanged, and that message names the missing
        // path.
        EXPECT_EQ(alert->informativeText(), KadrelError::sourceMissing(gone).message());
        EXPECT_TRUE(alert->informativeText().contains(gone));
        QTest::mouseClick(remove ? alert->removeButton() : alert->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return page->missingHistoryFileAlert() == nullptr; }));
        EXPECT_FALSE(projects->missingHistoryFile());
        // Cancel leaves the one entry in place; remove leaves an empty list.
        EXPECT_EQ(recent(), remove ? QStringList() : QStringList{gone});
    }
    EXPECT_TRUE(page->showsWelcome());
}

TEST_F(ReadyRootViewTest, AnUnreadableProjectShowsTheAlertOverTheWelcomeScreen)
{
    const QString projectFile = ProjectRepository::projectFilePath(clip);
    // Opening a file for writing does not create its folder, so the data folder is made first.
    QDir().mkpath(ProjectRepository::dataDirectory(clip));
    {
        // The inner block closes the file, so its content is on disk before the load reads it.
        QFile file(projectFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not json");
    }
    // Loaded directly and not through openClip, because this load is meant to end in the alert,
    // and that is what the next line waits for.
    AsyncTest::run(dependencies->videoStore()->loadVideo(clip));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return page->projectLoadAlert() != nullptr; }));
    ProjectLoadErrorAlert *alert = page->projectLoadAlert();
    EXPECT_TRUE(alert->informativeText().contains(projectFile));
    EXPECT_TRUE(page->showsWelcome());

    QTest::mouseClick(alert->okButton(), Qt::LeftButton);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return page->projectLoadAlert() == nullptr; }));
    // OK also clears the error in the handler and does not just close the alert.
    EXPECT_FALSE(dependencies->videoChangeHandler()->projectLoadError().has_value());
    QFile file(projectFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file keeps its exact bytes: neither the failed load nor the answer replaces it with an
    // empty project, so the user can still rescue it.
    EXPECT_EQ(file.readAll(), QByteArray("not json"));
}

TEST_F(ReadyRootViewTest, ToastsShowAboveThePage)
{
    ToastView *toast = page->toastView();
    ASSERT_TRUE(toast);
    dependencies->toastStore()->show(QStringLiteral("Saved"), 3, ToastKind::success);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return toast->isShowingCapsule(); }));
    EXPECT_EQ(toast->shownText(), QStringLiteral("Saved"));
    // The toast's view spans the whole page, however short the text it shows.
    EXPECT_EQ(toast->geometry(), page->rect());
}

TEST_F(ReadyRootViewTest, TheVideoPageGivesThePlayerTheRoomAndFollowsThePlayhead)
{
    openClip(clip);
    EditorLayout *editor = page->editorLayout();
    ASSERT_TRUE(editor->isVisible());
    // No side panels exist yet: no empty cards, the player column spans the page.
    EXPECT_FALSE(editor->sideColumn()->isVisible());
    EXPECT_FALSE(editor->primaryCard()->isVisible());
    // Equal widths mean that the hidden side column leaves no gap or margin behind.
    EXPECT_EQ(editor->primaryColumn()->width(), editor->width());
    // The editor, not the whole view, tells the player store its size.
    EXPECT_EQ(dependencies->videoStore()->contentWidth(), editor->width());
    EXPECT_EQ(dependencies->videoStore()->contentHeight(), editor->height());
    EXPECT_FALSE(page->playerStage()->subtitleOverlay()->isVisible());

    // The cast holds because SetUp's factory makes this kind of player and no other.
    auto *player = static_cast<FakePlayerBackend *>(dependencies->videoStore()->player());
    player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 2.0);
    CutPointStore *cuts = dependencies->cutPointStore();
    // A cut at 1.0 splits the 2 second clip into segment 0, from 0 to 1, and segment 1, from 1 to
    // 2.
    dependencies->videoStore()->seekTo(1.0);
    cuts->addCutPoint();
    // The seek to 1.0 is finished before any time is reported, so the reports below arrive with no
    // seek outstanding.
    player->completeAllSeeks();
    player->reportTime(0.5);
    // 0.5 lies before the cut and gives segment 0; 1.5 lies after it and gives segment 1. Only the
    // player's report moves the index, with no call to the cut point store.
    EXPECT_EQ(cuts->lastActiveSegmentIndex(), 0);
    player->reportTime(1.5);
    EXPECT_EQ(cuts->lastActiveSegmentIndex(), 1);
}

TEST_F(ReadyRootViewTest, InWindowDialogsStackByTheirIndexAboveEverything)
{
    DialogLayerStack *layers = page->dialogLayers();
    ASSERT_TRUE(layers);
    EXPECT_FALSE(layers->isVisible());
    EXPECT_FALSE(ModalSurface::isShownIn(page.get()));

    // Set out of order: the quit question (40) still covers the cancel
    // question (30), which covers the cancel result (20).
    auto dialog = [](const QString &name) {
        // The label is made without a parent and handed to setLayer; passing a null pointer for
        // the same index later takes it away.
        auto *label = new QLabel(name);
        label->setObjectName(name);
        // The dialogs share one size, so they overlap at the centre and the widget found there
        // tells which one is on top.
        label->setFixedSize(300, 160);
        return label;
    };
    layers->setLayer(30, dialog(QStringLiteral("cancelQuestion")));
    layers->setLayer(40, dialog(QStringLiteral("quitQuestion")));
    layers->setLayer(20, dialog(QStringLiteral("cancelResult")));
    EXPECT_TRUE(layers->isVisible());
    // Set as 30, 40, 20 but listed as 20, 30, 40: the index decides the order, not the time of the
    // call.
    EXPECT_EQ(layers->shownLayers(), (QList<int>{20, 30, 40}));
    EXPECT_TRUE(ModalSurface::isShownIn(page.get()));
    EXPECT_EQ(layers->geometry(), page->rect());
    const QPoint centre = layers->rect().center();
    // childAt returns the topmost visible child at a point, which is the one a click there would
    // reach.
    EXPECT_EQ(layers->childAt(centre)->objectName(), QStringLiteral("quitQuestion"));

    // Answering the quit question uncovers the cancel question; removing the
    // rest leaves the window free again.
    layers->setLayer(40, nullptr);
    // Waited for, because the dialog that was taken away may still be found at the centre for a
    // moment.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return layers->childAt(centre)->objectName() == QLatin1String("cancelQuestion"); }));
    layers->setLayer(30, nullptr);
    layers->setLayer(20, nullptr);
    // Once the last layer is cleared the stack hides at once, with no wait, and the window no
    // longer counts as covered by a modal surface.
    EXPECT_FALSE(layers->isVisible());
    EXPECT_FALSE(ModalSurface::isShownIn(page.get()));
}

TEST_F(ReadyRootViewTest, AListUnderTheVideoNeverPushesTheTimelineOverThePicture)
{
    openClip(clip);
    auto *list = new QLabel(QStringLiteral("segments"));
    // At the smallest height of 560 these 190 pixels are about a third of the page, so the picture
    // has to give way and not the timeline.
    list->setMinimumHeight(190);
    page->setSidePanel(SidePanel::segments, {list, nullptr, nullptr});
    auto *stage = page->findChild<PlayerStage *>();
    ASSERT_TRUE(stage);
    for (const QSize size : {QSize(900, 560), QSize(1100, 720), QSize(1600, 1000)}) {
        page->resize(size);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return page->timelineView()->isVisible() && stage->height() > 0; }));
        // A resize can leave layout requests in the queue. Delivering them here means that the
        // positions are measured after the layouts have acted on them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The point lies one row below the stage's last one, so touching is allowed: a stage at y
        // = 40 with height 300 gives 340, and a timeline that starts at 340 does not overlap it.
        // Both values are in page coordinates, as the two widgets need not share a parent.
        const int stageBottom = stage->mapTo(page.get(), QPoint(0, stage->height())).y();
        const int timelineTop = page->timelineView()->mapTo(page.get(), QPoint(0, 0)).y();
        EXPECT_LE(stageBottom, timelineTop) << size.width() << "x" << size.height();
    }
}
