// The subtitle list in each of its states, the overlay over a picture made
// with ffmpeg, the export sheet, the import review sheet, and the style and
// information pop-overs over the picture in light and dark, saved as PNG
// files into KADREL_SCREENSHOT_DIR for a person to look at. Run under Xvfb;
// skipped when the folder is not set.

#include "DesignSystem/AppearanceTheme.h"
#include "DesignSystem/Palette.h"
#include "Localization/LocalizationStore.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Views/Subtitle/SubtitleActions.h"
#include "Views/Subtitle/SubtitleControlPanel.h"
#include "Views/Subtitle/SubtitleExportSheet.h"
#include "Views/Subtitle/SubtitleImportReviewSheet.h"
#include "Views/Subtitle/SubtitleListView.h"
#include "Views/Subtitle/SubtitleOverlay.h"
#include "support/FakeRecognitionRunner.h"
#include "support/InMemoryCredentialStore.h"
#include "support/PlayerStoreFixture.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Photographs the subtitle views without the main window, driving a real SubtitleStore by hand.
// The fixture supplies the video and cut point stores, a sample document and a test picture; a
// test puts the stores into a state, builds a view over them and saves what it draws. Position
// changes are followed by updateCurrentSubtitle(), so that the list and overlay have a current cue
// to show. The subtitle store is attached in SetUp() without a config store, and tests that need
// one attach it again.
class SubtitlePanelScreenshot : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    // A skip or a failed assertion here keeps the test body from running, but GoogleTest still
    // calls TearDown().
    void SetUp() override
    {
        directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
        if (directory.isEmpty())
            GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
        QDir().mkpath(directory);
        before = LocalizationStore::shared().selection();
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
        makeVideoAndCutPointStores();
        video = folder.filePath(QStringLiteral("talk.mp4"));
        // An empty file is enough: the pictures are not taken from it, and the frame behind the
        // overlay comes from makeFrame().
        QFile f(video);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // Length 100 with one cut at 30; the tests seek to 15, which lies before the cut.
        loadReadyVideoWithCuts(video, 100, {30});
        subtitles.attach(store.get(), cuts.get(), nullptr);
    }
    void TearDown() override
    {
        // Empty when SetUp() skipped before it touched the language, and then there is nothing to
        // put back.
        if (before)
            LocalizationStore::shared().setSelection(*before);
    }

    // Shows the widget and leaves it shown, so a caller can change it and shoot it again. The
    // assertion returns from this helper alone: if the window is not exposed, no picture is saved
    // and the calling test goes on.
    void shoot(QWidget &widget, const char *name)
    {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        EXPECT_TRUE(widget.grab().save(QDir(directory).filePath(QString::fromLatin1(name))));
    }

    // Builds a new view over the fixture's stores as they stand at the call. The environment
    // carries plain pointers, so the view must not outlive the fixture.
    std::unique_ptr<SubtitleListView> makeView()
    {
        SubtitlePanelEnvironment env;
        env.subtitleStore = &subtitles;
        env.cutPointStore = cuts.get();
        env.videoStore = store.get();
        auto view = std::make_unique<SubtitleListView>(env, SubtitleListView::Options{});
        view->resize(420, 560);
        return view;
    }

    // Five cues of four seconds, starting nine seconds apart: 5–9, 14–18, 23–27, 32–36 and 41–45
    // s. A position of 15 therefore falls in the second cue, the one with markup in its text. The
    // third is long, to show how a list row copes with it.
    static SubtitleDocument sample()
    {
        SubtitleDocument d;
        d.capabilities.speaker = true;
        const char *lines[] = {"Welcome back to the river walk.", "Today we follow the old towpath <b>north</b>.",
                               "It is a long way, so bring water and a good pair of shoes for the gravel.",
                               "Here the first lock comes into view.", "And this is where the bridge was rebuilt."};
        for (int i = 0; i < 5; ++i) {
            SubtitleCue c;
            c.id = SubtitleCue::positionalId(i + 1);
            c.startMs = 5000 + i * 9000;
            c.endMs = c.startMs + 4000;
            c.text = QString::fromUtf8(lines[i]);
            c.speaker = SubtitleSpeaker{QStringLiteral("spk"), i % 2 ? QStringLiteral("Ben") : QStringLiteral("Ann")};
            // Just the third cue carries an annotation, so the list shows rows with and without
            // one.
            if (i == 2)
                c.annotations = std::map<QString, SubtitleAnnotation>{
                    {QStringLiteral("emotion"), SubtitleAnnotation{SubtitleJSONValue::string(QStringLiteral("happy")), {}, {}, {}}}};
            d.cues.push_back(c);
        }
        return d;
    }

    // One 960 × 540 frame of a test picture, made with ffmpeg; empty on failure.
    QString makeFrame()
    {
        const QString frame = folder.filePath(QStringLiteral("frame.png"));
        // The folder belongs to the fixture object, which GoogleTest makes anew for each test, so
        // a frame is reused within one test at most.
        if (QFile::exists(frame))
            return frame;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                 QStringLiteral("testsrc2=size=960x540"), QStringLiteral("-frames:v"),
                                                 QStringLiteral("1"), QStringLiteral("-y"), frame});
        // waitForFinished() also returns false when ffmpeg cannot be started or takes longer than
        // a minute; the exit code is read only once the process has ended.
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            return {};
        return frame;
    }

    QString directory;
    std::optional<LocalizationStore::Selection> before;
    QTemporaryDir folder;
    QString video;
    // As a member of the derived class it is destroyed before the base fixture's stores, whose
    // plain pointers attach() hands to it.
    SubtitleStore subtitles{std::make_shared<SubtitleDocumentRepository>()};
};

// The order of the shots is the order of the store's states: nothing loaded, a document, a file
// that cannot be read, then a document again for the overlay.
TEST_F(SubtitlePanelScreenshot, ListStatesOverlayAndSheets)
{
    {
        auto view = makeView();
        shoot(*view, "subtitle-list-empty.png");
    }
    subtitles.applyImportedDocument(sample());
    subtitles.toggleSubtitlePointOfInterest(1);
    // 15 s lies in the second cue, 14–18 s, so the list is drawn with a current row.
    store->seekTo(15);
    subtitles.updateCurrentSubtitle();
    {
        auto view = makeView();
        shoot(*view, "subtitle-list-results.png");
        view->setSearchKeyword(QStringLiteral("no such words"));
        shoot(*view, "subtitle-list-search-no-hits.png");
    }
    {
        QFile f(SubtitleDocumentRepository::subtitlePath(video));
        // The folder for subtitle files may not exist yet, and opening a file does not create it.
        QDir().mkpath(QFileInfo(f).path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ broken");
        f.close();
        // Drops the document imported above, so that the check starts from nothing and meets the
        // broken file. The file is closed by then, which makes sure its bytes are written.
        subtitles.resetState();
        AsyncTest::run(subtitles.checkSubtitleFile());
        auto view = makeView();
        shoot(*view, "subtitle-list-load-failed.png");
    }

    // The overlay over a frame of a test picture.
    const QString frame = makeFrame();
    ASSERT_FALSE(frame.isEmpty());
    // The failed load left no document to show, so the sample is imported again.
    subtitles.applyImportedDocument(sample());
    store->seekTo(15);
    subtitles.updateCurrentSubtitle();
    QLabel picture;
    picture.setPixmap(QPixmap(frame));
    picture.resize(960, 540);
    // No config store here: the overlay is drawn without configured settings. Being a child of the
    // label, it is included when the label is grabbed.
    SubtitleOverlay overlay(nullptr, &picture);
    overlay.setSource(&subtitles);
    overlay.setGeometry(picture.rect());
    // The picture fills the whole label, so there are no bars around it.
    overlay.setPictureRect(QRectF(picture.rect()));
    overlay.show();
    shoot(picture, "subtitle-overlay.png");

    SubtitleExportSheet exportSheet([](SubtitleExportFormat) {});
    shoot(exportSheet, "subtitle-export-sheet.png");

    SubtitleImportPreparation prepared;
    prepared.document = sample();
    prepared.report.format = SubtitleFileFormat::srt;
    // Count and range agree with sample(): five cues, the first starting at 5 s and the last
    // ending at 45 s.
    prepared.report.cueCount = 5;
    prepared.report.timeRange = QStringLiteral("00:00:05.00 - 00:00:45.00");
    // One issue of each of two severities, so that the sheet shows how both look.
    prepared.report.issues = {
        {QUuid::createUuid(), SubtitleImportIssue::Severity::warning,
         QStringLiteral("The file was made for another video (walk.mov); the cues were kept as they are.")},
        {QUuid::createUuid(), SubtitleImportIssue::Severity::error, QStringLiteral("Cue 3 ends before it starts.")}};
    SubtitleImportReviewSheet review(prepared, false, [] {});
    shoot(review, "subtitle-import-review-sheet.png");
}

// The picture with its overlay and, beside it, the wide toolbar whose more
// menu opens the pop-over; the pop-over window is painted into the shot where
// it stands on screen.
TEST_F(SubtitlePanelScreenshot, StyleAndInformationPopoversOverThePicture)
{
    const QString frame = makeFrame();
    ASSERT_FALSE(frame.isEmpty());
    QTemporaryDir configFolder;
    ConfigStore::Options options;
    options.folder = configFolder.path();
    // Kept in memory so that the test does not touch the credentials of the person running it.
    options.credentials = std::make_shared<InMemoryCredentialStore>();
    // Does nothing, so the store cannot change the appearance that the loop below sets itself.
    options.applyAppearance = [](AppearanceMode) {};
    ConfigStore config(std::move(options));
    // Replaces the attachment made in SetUp(), which had no config store.
    subtitles.attach(store.get(), cuts.get(), &config);
    SubtitleDocument document = sample();
    // These fields are filled in to give the information pop-over something to show beyond the
    // plain sample.
    document.language = QStringLiteral("en-GB");
    document.source.kind = SubtitleSource::Kind::recognizer;
    document.source.displayName = QStringLiteral("Doubao speech recognition (large model)");
    document.capabilities.timing = SubtitleCapabilities::Timing::word;
    document.capabilities.emotion = true;
    subtitles.applyImportedDocument(document);
    cuts->toggleDiscardSegment(0);
    store->seekTo(15);
    subtitles.updateCurrentSubtitle();

    const ColorAppearance previous = Palette::currentScheme();
    const QPalette previousPalette = QApplication::palette();
    for (const ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
        const bool dark = scheme == ColorAppearance::dark;
        Palette::setCurrentScheme(scheme);
        QApplication::setPalette(AppearanceTheme::palette(scheme));
        SubtitleSettings style;
        if (dark) {
            style.subtitleColor = QStringLiteral("yellow");
            style.subtitleFontSize = 30;
            style.subtitleY = 80;
            style.subtitleOpacity = 85;
        }
        // Stored before the widgets are built, so that they start out with this pass's style.
        config.updateSubtitleSettings(style);

        for (const auto which : {SubtitleActions::ActionPopover::style, SubtitleActions::ActionPopover::info}) {
            // A new host for each pop-over. The label, overlay, toolbar and layouts belong to it
            // and go with it at the end of the pass, so none of them is deleted by hand.
            QWidget host;
            host.setAutoFillBackground(true);
            auto *row = new QHBoxLayout(&host);
            row->setContentsMargins(0, 0, 12, 0);
            auto *picture = new QLabel(&host);
            picture->setPixmap(QPixmap(frame));
            picture->setFixedSize(960, 540);
            row->addWidget(picture);
            auto *overlay = new SubtitleOverlay(&config, picture);
            overlay->setSource(&subtitles);
            overlay->setGeometry(picture->rect());
            overlay->setPictureRect(QRectF(picture->rect()));
            auto *side = new QVBoxLayout();
            SubtitlePanelEnvironment env;
            env.subtitleStore = &subtitles;
            env.cutPointStore = cuts.get();
            env.videoStore = store.get();
            env.configStore = &config;
            auto *actions = new SubtitleActions(env, false, &host);
            side->addWidget(actions, 0, Qt::AlignRight);
            side->addStretch(1);
            // The side column takes the width the picture leaves: 1300 less 960 and the 12 pixel
            // margin is 328, minus the layout's spacing. The stretch below the toolbar keeps it at
            // the top.
            row->addLayout(side, 1);
            host.resize(1300, 720);
            host.move(0, 0);
            host.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
            actions->openPopover(which);
            QWidget *popover = actions->popoverContent()->window();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));

            const QPoint origin = host.mapToGlobal(QPoint(0, 0));
            // Screen position turned into the host's coordinates, so that both rectangles can be
            // united and painted in one system.
            const QRect popoverRect(popover->mapToGlobal(QPoint(0, 0)) - origin, popover->size());
            const QRect canvas = host.rect().united(popoverRect);
            QPixmap shot(canvas.size());
            // The canvas can be larger than the two windows together cover. If the pop-over ended
            // 40 pixels below the 720 pixel host, the strip beside it would otherwise hold
            // undefined pixels.
            shot.fill(host.palette().color(QPalette::Window));
            {
                QPainter painter(&shot);
                painter.drawPixmap(-canvas.topLeft(), host.grab());
                // The pop-over is a window of its own and missing from host.grab(), so it is
                // painted separately, and last.
                painter.drawPixmap(popoverRect.topLeft() - canvas.topLeft(), popover->grab());
            }
            const QString name = QStringLiteral("subtitle-%1-popover-%2.png")
                                     .arg(which == SubtitleActions::ActionPopover::style ? QStringLiteral("style")
                                                                                         : QStringLiteral("info"),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(shot.save(QDir(directory).filePath(name)));
            popover->close();
        }

        // The panel standing alone under its foldable title, switch included.
        SubtitlePanelEnvironment env;
        env.subtitleStore = &subtitles;
        env.cutPointStore = cuts.get();
        env.videoStore = store.get();
        QWidget card;
        card.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&card);
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(new SubtitleControlPanel(env, {}, &card));
        column->addStretch(1);
        card.resize(300, 440);
        shoot(card, dark ? "subtitle-control-panel-dark.png" : "subtitle-control-panel-light.png");
    }
    // Both are global to the process, and later tests would otherwise run with the dark colours.
    Palette::setCurrentScheme(previous);
    QApplication::setPalette(previousPalette);
}

// Takes the list while it can offer both a new recognition and an unfinished one, then starts a
// run and holds it at a chosen step. The fake runner does no recognising: the test feeds it events
// itself, so the toolbar stays in the running state while it is shot in both widths.
TEST_F(SubtitlePanelScreenshot, RecognitionOfferResumeAndRunningStep)
{
    ConfigStore::Options options;
    options.folder = folder.filePath(QStringLiteral("config"));
    options.credentials = std::make_shared<InMemoryCredentialStore>();
    ConfigStore config(std::move(options));
    RecognitionSettings settings = config.recognition();
    settings.backend = RecognitionBackend::appleSpeech;
    // The chosen backend differs from the one in the saved task below.
    ASSERT_TRUE(config.setRecognition(settings));
    subtitles.attach(store.get(), cuts.get(), &config);
    FakeRecognitionRunner runner;
    subtitles.attachRecognition(&runner, nullptr, nullptr);
    RecognitionTaskRecord record;
    record.backend = RecognitionBackend::cloud;
    record.taskId = QStringLiteral("t1");
    // Filed under the path of the loaded video, where refreshResumableTask() can find it. That
    // call has to finish before the view is built for the resume shot.
    runner.records[video] = record;
    AsyncTest::run(subtitles.refreshResumableTask());

    SubtitlePanelEnvironment env;
    env.subtitleStore = &subtitles;
    env.cutPointStore = cuts.get();
    env.videoStore = store.get();
    env.requestRecognition = [](QWidget *) {};
    {
        SubtitleListView view(env, SubtitleListView::Options{});
        view.resize(420, 560);
        shoot(view, "subtitle-list-offer-resume.png");
    }
    subtitles.recognizeSubtitles();
    SubtitleLogEntry entry;
    entry.step = 2;
    entry.totalSteps = 6;
    // last() is the run that recognizeSubtitles() has just started, so this cannot come earlier.
    // No closing event follows, which leaves the run at step 2 of 6.
    runner.last()->channel->yield(SubtitleEvent{entry});
    // The event reaches the store asynchronously; a log entry shows that it has arrived.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !subtitles.subtitleLogs().isEmpty(); }));
    for (bool compact : {false, true}) {
        QWidget frame;
        frame.resize(compact ? 240 : 420, 44);
        auto *actions = new SubtitleActions(env, compact, &frame);
        // Eight pixels free at either side and six above and below: the toolbar gets 404 of 420
        // pixels, or 224 of 240 when compact, and 32 of the 44 in height.
        actions->setGeometry(8, 6, frame.width() - 16, 32);
        shoot(frame, compact ? "subtitle-toolbar-recognising-compact.png" : "subtitle-toolbar-recognising.png");
    }
    subtitles.closeLogDialog();
}

} // namespace
