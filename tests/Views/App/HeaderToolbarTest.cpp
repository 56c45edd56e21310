// The main window's header: which items show with and without a video, the
// video switcher's sections, the speed preset menu, the appearance button,
// the path's shortening, the loading spinner, the proxy control and the
// background task capsules.
#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/TintedCapsuleButton.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/L10nKeys/Task.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Services/Video/VideoService.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/SettingsRouter.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/ProjectStore.h"
#include "support/AsyncTest.h"
#include "support/BackgroundTaskFakes.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/InMemoryCredentialStore.h"
#include "support/PlayerStoreFixture.h"
#include "Views/App/BackgroundTaskIndicator.h"
#include "Views/App/HeaderToolbar.h"
#include "Views/App/ProxyVideoControl.h"
#include "Views/App/VideoPathButton.h"
#include "Views/Video/VideoInfoTooltip.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One menu entry as a plain value, so that a whole menu can be compared in a single expectation.
// The tests fill it by position, and three flags in a row are easy to swap: enabled, marked,
// section.
struct MenuLine {
    QString text;
    bool enabled = true;
    bool marked = false; // has the checkmark
    bool section = false;
    friend bool operator==(const MenuLine &, const MenuLine &) = default;
    // Used by the test framework when a comparison fails. An entry that is disabled and marked
    // prints as "lake.mp4 disabled ✓", and a section title stands in square brackets.
    friend std::ostream &operator<<(std::ostream &os, const MenuLine &l)
    {
        return os << (l.section ? "[" : "") << l.text.toStdString() << (l.section ? "]" : "")
                  << (l.enabled ? "" : " disabled") << (l.marked ? " ✓" : "");
    }
};

// The checkmark is drawn as an icon, so an entry with any icon counts as marked. A section title
// is a separator action that carries text.
QList<MenuLine> lines(const QMenu *menu)
{
    QList<MenuLine> out;
    for (const QAction *action : menu->actions())
        out.append({action->text(), action->isEnabled(), !action->icon().isNull(), action->isSeparator()});
    return out;
}

// The title is expected to be enabled because a separator action stays enabled by default, even
// though it cannot be chosen.
MenuLine section(const L10nKey &key) { return {L10n::text(key), true, false, true}; }
// A line that only informs, such as the one for an empty list: it has text but is disabled.
MenuLine note(const L10nKey &key) { return {L10n::text(key), false, false, false}; }

// Sets up the stores behind the header and leaves building the header to the tests, since some
// need the task sources and some do not. The video store and the scripted probes come from
// PlayerStoreFixture. The task sources are fakes with plain fields: a test changes a field and
// then emits the changed signal itself when the header has to notice.
class HeaderToolbarTest : public ::testing::Test, public PlayerStoreFixture
{
protected:
    // The video store has to exist first, because both the configuration and the project list are
    // attached to it. The folder, the credentials and the save timer are test versions, so no real
    // settings are read or written.
    void SetUp() override
    {
        makeVideoStore();
        ConfigStore::Options options;
        options.folder = configFolder.path();
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        options.saveTimer = std::make_unique<ConfigTestSaveTimer>(std::make_shared<ConfigTestClock>());
        config = std::make_unique<ConfigStore>(std::move(options));
        store->attach(config.get());
        // The project list takes its history from the configuration, so entries added there show
        // up in the video switcher.
        projects.attach(store.get(), config->fileHistoryAccess(), nullptr);
    }

    // Without task sources the header has nobody to ask for a proxy or a batch, and the controls
    // for them stay hidden. Call it after SetUp, since it passes on the stores made there.
    void makeHeader(bool withTaskSources = false)
    {
        HeaderToolbar::Sources sources{store.get(), &projects, config.get(), &toasts};
        if (withTaskSources) {
            sources.proxyRequester = &requester;
            sources.proxyTask = &proxyTask;
            sources.batch = &batch;
            sources.recognition = &recognition;
        }
        // Window requests are recorded by their id and no window opens, so a test can check what a
        // click asked for.
        header = std::make_unique<HeaderToolbar>(sources, [this](const QString &id) { opened.append(id); });
        header->resize(1200, 48);
        header->show();
    }

    // Makes an empty file, which is enough for listing a folder because the probe's answers are
    // scripted. The check is not fatal, since a fatal one cannot be used in a function that
    // returns a value.
    QString touch(const QString &name)
    {
        const QString path = QDir(videos.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // Loading the video and listing its folder are separate steps. A test that adds a file later
    // has to list the folder again before the switcher knows about it.
    void openVideo(const QString &path)
    {
        loadReadyVideo(path, 10);
        projects.loadSiblingVideos(path);
    }

    QTemporaryDir configFolder;
    QTemporaryDir videos;
    std::unique_ptr<ConfigStore> config;
    ProjectStore projects;
    ToastStore toasts;
    FakeProxyRequester requester;
    FakeProxyTaskProgress proxyTask;
    FakeBatchActivity batch;
    FakeRecognitionActivity recognition;
    QStringList opened;
    // Declared last and so destroyed first, while the stores and fakes it points to are still
    // alive.
    std::unique_ptr<HeaderToolbar> header;
};

} // namespace

TEST_F(HeaderToolbarTest, ItemsFollowTheOpenVideoAndNoneTakesTheKeyboard)
{
    makeHeader();
    HeaderToolbar &h = *header;
    // Without a video; the task row is empty and nobody can make a proxy or run a batch yet.
    EXPECT_EQ(h.shownItems(),
              (QList<QWidget *>{h.openVideoButton(), h.speedPresetBadge(), h.appearanceButton(), h.proxyControl(),
                                h.settingsButton()}));
    EXPECT_FALSE(h.proxyControl()->generateButton()->isVisibleTo(&h));

    openVideo(touch(QStringLiteral("lake.mp4")));
    EXPECT_EQ(h.shownItems(),
              (QList<QWidget *>{h.homeButton(), h.openVideoButton(), h.pathButton(), h.videoInfoButton(),
                                h.videoSwitcherButton(), h.speedPresetBadge(), h.appearanceButton(),
                                h.proxyControl(), h.settingsButton()}));
    EXPECT_EQ(h.pathButton()->toolTip(), store->videoPath());

    // The search also finds buttons that are hidden at the moment, so the rule holds for the whole
    // row and a click does not take the focus from another widget.
    for (QAbstractButton *button : h.findChildren<QAbstractButton *>())
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->metaObject()->className();

    QTest::mouseClick(h.settingsButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("settings-window")});

    // Home closes the video and the row falls back.
    QTest::mouseClick(h.homeButton(), Qt::LeftButton);
    EXPECT_TRUE(store->videoPath().isEmpty());
    // isHidden reads the widget's own flag, so this tells items that the header took out of the
    // row from ones that are merely not on screen.
    EXPECT_TRUE(h.homeButton()->isHidden() && h.pathButton()->isHidden() && h.videoSwitcherButton()->isHidden());
}

// The menu is asked for again after each change, because its entries follow the folder, the
// history and the open video at that time.
TEST_F(HeaderToolbarTest, VideoSwitcherListsTheFolderAndTheHistory)
{
    makeHeader();
    const QString lake = touch(QStringLiteral("lake.mp4"));

    // The list not built yet: only the note, and no recent videos.
    EXPECT_EQ(lines(header->videoSwitcherMenu()),
              (QList<MenuLine>{section(L10nKeys::Root::videoSwitcherSameFolder), note(L10nKeys::Root::noOtherVideos),
                               section(L10nKeys::Root::videoSwitcherHistory), note(L10nKeys::Root::noHistory)}));

    // Only the open video in its folder: marked, not choosable, then the note.
    openVideo(lake);
    // The same file now stands in both sections with different rules: marked and disabled as the
    // open video in its folder, plain and enabled in the history.
    config->addFileHistory(lake, QStringLiteral("lake.mp4"));
    EXPECT_EQ(lines(header->videoSwitcherMenu()),
              (QList<MenuLine>{section(L10nKeys::Root::videoSwitcherSameFolder),
                               {QStringLiteral("lake.mp4"), false, true, false},
                               note(L10nKeys::Root::noOtherVideos), section(L10nKeys::Root::videoSwitcherHistory),
                               {QStringLiteral("lake.mp4"), true, false, false}}));

    // A second file (with a name that menus would read as a mnemonic) can be chosen.
    const QString other = touch(QStringLiteral("rock & roll.mp4"));
    // Choosing the entry really loads the file, so the probe needs an answer for it too.
    probes.set(other, {ScriptedProbe::info(other, 10)});
    projects.loadSiblingVideos(lake);
    const QList<QAction *> actions = header->videoSwitcherMenu()->actions();
    // Five entries: the folder title, lake.mp4, the new file, the history title and lake.mp4
    // again. The note about no other videos is gone now that there is one.
    ASSERT_EQ(actions.size(), 5);
    // A single ampersand in a menu text marks the next character as the mnemonic and is not drawn,
    // so it has to be doubled to show up.
    EXPECT_EQ(actions.at(2)->text(), QStringLiteral("rock && roll.mp4"));
    EXPECT_TRUE(actions.at(2)->isEnabled());
    EXPECT_EQ(actions.at(3)->text(), L10n::text(L10nKeys::Root::videoSwitcherHistory));
    // The trigger only starts the load, so the path is waited for and not read straight away.
    actions.at(2)->trigger();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->videoPath() == other; }));

    // The history entry opens by position, even for the video open now.
    header->videoSwitcherMenu()->actions().constLast()->trigger();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->videoPath() == lake; }));
}

TEST_F(HeaderToolbarTest, SpeedPresetMenuNumbersTheEntriesAndMarksTheActiveOne)
{
    makeHeader();
    QMenu *menu = header->speedPresetMenu();
    const int count = int(config->speedPresets().size());
    // The test switches to the second preset further down, so it needs at least two.
    ASSERT_GE(count, 2);
    ASSERT_EQ(menu->actions().size(), count);
    for (int i = 0; i < count; ++i) {
        const QAction *entry = menu->actions().at(i);
        // The numbers shown start at 1 while the presets are counted from 0, so the entry at index
        // 0 begins with "1. ".
        EXPECT_EQ(entry->text(), QString::number(i + 1) + QStringLiteral(". ") + config->speedPresetDisplayName(i));
        // Checks both directions at once: the active preset has the mark and the others have none.
        EXPECT_EQ(!entry->icon().isNull(), i == config->activeSpeedPresetIndex()) << i;
    }

    menu->actions().at(1)->trigger();
    EXPECT_EQ(config->activeSpeedPresetIndex(), 1);
    // The menu is fetched anew, and the mark has to have moved from the first entry to the second.
    EXPECT_TRUE(header->speedPresetMenu()->actions().at(0)->icon().isNull());
    EXPECT_FALSE(header->speedPresetMenu()->actions().at(1)->icon().isNull());
    const QString name = config->activeSpeedPresetDisplayName();
    EXPECT_EQ(header->speedPresetBadge()->text(), L10n::text(L10nKeys::Root::speedBadge, {name}));
    EXPECT_EQ(header->speedPresetBadge()->toolTip(), L10n::text(L10nKeys::Root::speedHelp, {name}));

    // With a settings router the menu ends with the way to edit the presets,
    // which opens settings at their page.
    SettingsRouter router;
    HeaderToolbar::Sources sources{store.get(), &projects, config.get(), &toasts};
    sources.settingsRouter = &router;
    // A second header on the same stores, since the first was built without a router. Both write
    // to the same list of opened ids, which is still empty here.
    HeaderToolbar withRouter(sources, [this](const QString &id) { opened.append(id); });
    const QList<QAction *> entries = withRouter.speedPresetMenu()->actions();
    // The two extra entries are a separator and the edit entry. With three presets there are five
    // entries, and the separator is at index 3.
    ASSERT_EQ(entries.size(), count + 2);
    EXPECT_TRUE(entries.at(count)->isSeparator());
    EXPECT_EQ(entries.last()->text(), L10n::text(L10nKeys::Root::speedEdit));
    entries.last()->trigger();
    // The page has to be left with the router as well, because the window request carries just an
    // id and cannot say which page to show.
    EXPECT_EQ(router.requestedPage(), std::optional(SettingsPage::speedPresets));
    EXPECT_EQ(opened, QStringList{AuxiliaryWindow::settingsId});
}

TEST_F(HeaderToolbarTest, AppearanceButtonStepsSystemDarkLight)
{
    makeHeader();
    // The start is set explicitly so that the three clicks walk the full circle and end where they
    // began.
    config->setAppearance(AppearanceMode::system);
    const QList<AppearanceMode> expected{AppearanceMode::dark, AppearanceMode::light, AppearanceMode::system};
    for (AppearanceMode mode : expected) {
        QTest::mouseClick(header->appearanceButton(), Qt::LeftButton);
        EXPECT_EQ(config->appearance(), mode);
        // The button shows the mode that is active now, not the one that the next click would
        // bring.
        EXPECT_EQ(header->appearanceButton()->systemImage(), AppearanceModes::systemImage(mode));
    }
}

TEST_F(HeaderToolbarTest, ALongPathKeepsItsStartAndTheFileName)
{
    const QString path = QStringLiteral("/home/someone/Videos/holidays/2025/summer/by the lake/raw footage/"
                                        "evening swim.mp4");
    // The same font serves the direct calls and the width worked out for the real button below, so
    // the measured widths have to match the ones the button uses.
    const QFontMetricsF fm(Typography::monospaced(Typography::body()));
    const double nameWidth = fm.horizontalAdvance(QStringLiteral("/evening swim.mp4"));
    const double charWidth = fm.horizontalAdvance(QStringLiteral("0"));
    for (int folderChars : {16, 10}) {
        // Room for the whole file name plus 16 or 10 characters of folders. That is far less than
        // this path needs, so both widths force a cut, and the start has to survive it as well as
        // the name.
        const double width = nameWidth + folderChars * charWidth;
        const QString shown = VideoPathButton::elide(path, fm, width);
        SCOPED_TRACE(shown.toStdString());
        EXPECT_LE(fm.horizontalAdvance(shown), width);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/ho")));
        EXPECT_TRUE(shown.endsWith(QStringLiteral("/evening swim.mp4")));
        EXPECT_TRUE(shown.contains(QChar(0x2026)));
    }
    // With enough room the path comes back untouched. The extra unit keeps rounding in the font
    // measurements from causing a cut.
    EXPECT_EQ(VideoPathButton::elide(path, fm, fm.horizontalAdvance(path) + 1), path);
    // Narrower than the file name: still the start and the end, cut in the middle.
    const QString tiny = VideoPathButton::elide(path, fm, 10 * charWidth);
    // Ten characters cannot hold the seventeen of "/evening swim.mp4", so the name itself is cut
    // and just the outer characters are certain.
    EXPECT_TRUE(tiny.startsWith(QLatin1Char('/')) && tiny.endsWith(QLatin1Char('4'))) << tiny.toStdString();

    // In the row, the text drawn is the shortened one; the tooltip keeps the whole path.
    makeHeader();
    openVideo(touch(QStringLiteral("lake.mp4")));
    VideoPathButton *button = header->pathButton();
    EXPECT_EQ(button->toolTip(), store->videoPath());
    // The target width for the button: the file name, 12 characters of folders and 20 pixels for
    // what surrounds the text.
    const int wanted = int(fm.horizontalAdvance(QStringLiteral("/lake.mp4")) + 12 * charWidth) + 20;
    const int shrink = button->sizeHint().width() - wanted;
    // The temporary folder's path has to be longer than the target, or there would be nothing to
    // shorten and the checks below would mean nothing.
    ASSERT_GT(shrink, 0);
    // The header is made narrower than its natural width by exactly the amount the path should
    // lose. If the button wants 400 pixels and the target is 250, the header ends up 150 short.
    header->resize(header->sizeHint().width() - shrink, header->height());
    // The layout may follow the resize later in the event loop, so the text is read once the
    // button has really become narrower.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return button->width() < button->sizeHint().width(); }));
    const QString shown = button->shownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/lake.mp4"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(store->videoPath().left(2))) << shown.toStdString();
}

TEST_F(HeaderToolbarTest, SpinnerIsTheLastItemWhileAVideoLoads)
{
    makeHeader();
    const QString path = touch(QStringLiteral("slow.mp4"));
    probes.set(path, {ScriptedProbe::info(path, 10), 300, false});
    EXPECT_TRUE(header->loadingSpinner()->isHidden());
    // The probe waits, so the store is loading until the task is run to its end.
    auto loading = store->loadVideo(path);
    // The load starts running when it is called and not when it is waited for, which gives the
    // test a moment to look at the header in between.
    ASSERT_TRUE(store->isLoading());
    EXPECT_EQ(header->shownItems().constLast(), header->loadingSpinner());
    // The spinner goes after the settings button, so its coming and going does not move the items
    // before it.
    EXPECT_EQ(header->shownItems().value(header->shownItems().size() - 2), header->settingsButton());
    EXPECT_TRUE(header->loadingSpinner()->isSpinning());
    AsyncTest::run(std::move(loading));
    EXPECT_FALSE(store->isLoading());
    EXPECT_TRUE(header->loadingSpinner()->isHidden());
}

TEST_F(HeaderToolbarTest, ProxyControlShowsWhatPlaysAndAsksForAProxy)
{
    makeHeader(true);
    ProxyVideoControl *control = header->proxyControl();
    using State = ProxyVideoControl::State;

    // No proxy, no video: the button asks the export workflow, unless it is exporting.
    EXPECT_EQ(control->state(), State::noProxy);
    // Asks whether the button would show if the header did, so the answer does not depend on the
    // window being on screen.
    ASSERT_TRUE(control->generateButton()->isVisibleTo(header.get()));
    QTest::mouseClick(control->generateButton(), Qt::LeftButton);
    EXPECT_EQ(requester.requests, 1);
    requester.exporting = true;
    // Setting the field alone changes nothing on screen; the button turns grey in answer to the
    // signal.
    Q_EMIT requester.changed();
    EXPECT_FALSE(control->generateButton()->isEnabled());
    EXPECT_EQ(control->generateButton()->toolTip(), L10n::text(L10nKeys::Root::proxyExportingHelp));
    requester.exporting = false;
    Q_EMIT requester.changed();

    // A running batch refuses, naming its operation or the fallback.
    batch.running = true;
    // No signal was sent for the batch. The click itself has to look at whether one is running,
    // and the button stays enabled so that it can explain the refusal.
    QTest::mouseClick(control->generateButton(), Qt::LeftButton);
    // Still the one request from before: the refused click must not reach the export workflow.
    EXPECT_EQ(requester.requests, 1);
    EXPECT_EQ(toasts.message().value_or(QString()), L10n::text(L10nKeys::Root::batchBusy, {L10n::text(L10nKeys::Task::batchFallback)}));
    EXPECT_EQ(toasts.kind(), ToastKind::warning);
    batch.operation = BatchActivity::Operation{QStringLiteral("recognize-subtitle"), QStringLiteral("Subtitles")};
    QTest::mouseClick(control->generateButton(), Qt::LeftButton);
    EXPECT_EQ(toasts.message().value_or(QString()), L10n::text(L10nKeys::Root::batchBusy, {QStringLiteral("Subtitles")}));
    // The batch is ended here so that the steps below start without a reason to refuse.
    batch.running = false;

    // Generating wins over a proxy the video already has; then the capsule switches sources.
    const QString path = touch(QStringLiteral("lake.mp4"));
    openVideo(path);
    // With a batch store behind it, the batch button opens its window.
    ASSERT_FALSE(header->batchButton()->isHidden());
    QTest::mouseClick(header->batchButton(), Qt::LeftButton);
    EXPECT_EQ(batch.opened, 1);

    // The states exclude each other, so the row with the progress takes the place of the source
    // button and does not stand beside it.
    store->markGeneratingProxy();
    EXPECT_EQ(control->state(), State::generating);
    EXPECT_TRUE(control->generatingRow()->isVisibleTo(header.get()));
    EXPECT_FALSE(control->sourceButton()->isVisibleTo(header.get()));
    // Setting the proxy ends the generating state and plays the proxy at once. The path is derived
    // from the video's own path.
    store->setProxyVideo(VideoService::proxyVideoPath(path));
    EXPECT_EQ(control->state(), State::playingProxy);
    // The pointer is kept across the switches below: the same button changes its text, its image
    // and its help.
    TintedCapsuleButton *source = control->sourceButton();
    EXPECT_EQ(source->text(), L10n::text(L10nKeys::Root::proxySourceProxy));
    EXPECT_EQ(source->toolTip(), L10n::text(L10nKeys::Root::proxyUsingProxyHelp));
    QTest::mouseClick(source, Qt::LeftButton);
    EXPECT_EQ(control->state(), State::playingOriginal);
    EXPECT_EQ(source->text(), L10n::text(L10nKeys::Root::proxySourceOriginal));
    EXPECT_EQ(source->systemImage(), QStringLiteral("film"));
    // The second click leads back, so one button switches in both directions.
    QTest::mouseClick(source, Qt::LeftButton);
    EXPECT_TRUE(store->isUsingProxy());

    // Closing the video drops the proxy; the button is back.
    store->closeVideo();
    EXPECT_EQ(control->state(), State::noProxy);
}

TEST_F(HeaderToolbarTest, TaskCapsulesShowInOrderAndBringTheirWindowBack)
{
    // Reduced motion is a setting of the whole process. It is turned off here because the fade
    // checked below would not happen otherwise, and the old value is put back later.
    const bool reduced = MotionSupport::reduceMotion();
    MotionSupport::setReduceMotion(false);
    makeHeader(true);
    BackgroundTaskIndicator *indicator = header->taskIndicator();
    EXPECT_TRUE(indicator->isHidden());

    // Recognition is started before the proxy, yet its capsule is expected second: the order is
    // fixed and does not follow which task began first.
    recognition.recognizing = true;
    Q_EMIT recognition.changed();
    // The proxy's window is marked as hidden too, since the capsule is the way back to it.
    proxyTask.generating = proxyTask.windowHidden = true;
    proxyTask.percent = 12.5;
    Q_EMIT proxyTask.changed();
    ASSERT_FALSE(indicator->isHidden());
    QList<TintedCapsuleButton *> capsules = indicator->capsules();
    ASSERT_EQ(capsules.size(), 2);
    // The percentage is rounded to a whole number, so 12.5 reads as 13.
    EXPECT_EQ(capsules.at(0)->text(), L10n::text(L10nKeys::Task::proxyTitle, {13}));
    EXPECT_EQ(capsules.at(1)->text(), L10n::text(L10nKeys::Task::subtitleRunning));
    // The indicator has a fixed place in the row, directly after the speed preset badge.
    EXPECT_EQ(header->shownItems().indexOf(indicator), header->shownItems().indexOf(header->speedPresetBadge()) + 1);

    // Progress changes the text of the same capsule.
    proxyTask.percent = 50;
    Q_EMIT proxyTask.changed();
    // Compares the pointers and not just the count. A capsule that was rebuilt on every progress
    // signal would start its fade again each time.
    ASSERT_EQ(indicator->capsules(), capsules);
    EXPECT_EQ(capsules.at(0)->text(), L10n::text(L10nKeys::Task::proxyTitle, {50}));
    EXPECT_EQ(capsules.at(0)->toolTip(), L10n::text(L10nKeys::Task::proxyHelp, {50}));

    // New capsules ease in, unless motion is reduced.
    EXPECT_LT(capsules.at(0)->contentOpacity(), 1.0);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return capsules.at(0)->contentOpacity() == 1.0; }));
    // Set before the batch starts, because the new capsule has to be created under the reduced
    // setting.
    MotionSupport::setReduceMotion(true);
    batch.running = true;
    Q_EMIT batch.changed();
    capsules = indicator->capsules();
    ASSERT_EQ(capsules.size(), 3);
    // The batch's capsule goes between the proxy and the recognition, so index 1 is the new one.
    // It has to be fully opaque at once, with no wait.
    EXPECT_EQ(capsules.at(1)->contentOpacity(), 1.0);
    EXPECT_EQ(capsules.at(0)->contentOpacity(), 1.0);
    MotionSupport::setReduceMotion(reduced);
    batch.running = false;
    Q_EMIT batch.changed();
    // The list is read again because the batch's capsule has left the row, and the old list still
    // holds its pointer.
    capsules = indicator->capsules();

    // The click brings the proxy's window back. The task itself is still generating, but with its
    // window in view the capsule is no longer needed.
    QTest::mouseClick(capsules.at(0), Qt::LeftButton);
    EXPECT_FALSE(proxyTask.windowHidden);
    capsules = indicator->capsules();
    ASSERT_EQ(capsules.size(), 1);
    // The remaining capsule belongs to the recognition. Showing its log empties the row, and the
    // indicator hides although the recognition is still running.
    QTest::mouseClick(capsules.at(0), Qt::LeftButton);
    EXPECT_TRUE(recognition.logVisible);
    EXPECT_TRUE(indicator->isHidden());
}
