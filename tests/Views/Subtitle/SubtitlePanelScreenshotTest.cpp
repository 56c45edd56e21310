// The subtitle list in each of its states, the overlay over a picture made
// with ffmpeg, the export sheet and the import review sheet, saved as PNG
// files into KADREL_SCREENSHOT_DIR for a person to look at. Run under Xvfb;
// skipped when the folder is not set.

#include "Localization/LocalizationStore.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/ConfigStore.h"
#include "Stores/SubtitleStore.h"
#include "Views/App/SubtitleOverlay.h"
#include "Views/Subtitle/SubtitleActions.h"
#include "Views/Subtitle/SubtitleExportSheet.h"
#include "Views/Subtitle/SubtitleImportReviewSheet.h"
#include "Views/Subtitle/SubtitleListView.h"
#include "support/FakeRecognitionRunner.h"
#include "support/InMemoryCredentialStore.h"
#include "support/PlayerStoreFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SubtitlePanelScreenshot : public ::testing::Test, protected PlayerStoreFixture
{
protected:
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
        QFile f(video);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        loadReadyVideoWithCuts(video, 100, {30});
        subtitles.attach(store.get(), cuts.get(), nullptr);
    }
    void TearDown() override
    {
        if (before)
            LocalizationStore::shared().setSelection(*before);
    }

    void shoot(QWidget &widget, const char *name)
    {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        EXPECT_TRUE(widget.grab().save(QDir(directory).filePath(QString::fromLatin1(name))));
    }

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
            if (i == 2)
                c.annotations = std::map<QString, SubtitleAnnotation>{
                    {QStringLiteral("emotion"), SubtitleAnnotation{SubtitleJSONValue::string(QStringLiteral("happy"))}}};
            d.cues.push_back(c);
        }
        return d;
    }

    QString directory;
    std::optional<LocalizationStore::Selection> before;
    QTemporaryDir folder;
    QString video;
    SubtitleStore subtitles{std::make_shared<SubtitleDocumentRepository>()};
};

TEST_F(SubtitlePanelScreenshot, ListStatesOverlayAndSheets)
{
    {
        auto view = makeView();
        shoot(*view, "subtitle-list-empty.png");
    }
    subtitles.applyImportedDocument(sample());
    subtitles.toggleSubtitlePointOfInterest(1);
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
        QDir().mkpath(QFileInfo(f).path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ broken");
        f.close();
        subtitles.resetState();
        AsyncTest::run(subtitles.checkSubtitleFile());
        auto view = makeView();
        shoot(*view, "subtitle-list-load-failed.png");
    }

    // The overlay over a frame of a test picture.
    const QString frame = folder.filePath(QStringLiteral("frame.png"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                             QStringLiteral("lavfi"), QStringLiteral("-i"),
                                             QStringLiteral("testsrc2=size=960x540"), QStringLiteral("-frames:v"),
                                             QStringLiteral("1"), QStringLiteral("-y"), frame});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    subtitles.applyImportedDocument(sample());
    store->seekTo(15);
    subtitles.updateCurrentSubtitle();
    QLabel picture;
    picture.setPixmap(QPixmap(frame));
    picture.resize(960, 540);
    SubtitleOverlay overlay(nullptr, &picture);
    overlay.setSource(&subtitles);
    overlay.setGeometry(picture.rect());
    overlay.setPictureRect(QRectF(picture.rect()));
    overlay.show();
    shoot(picture, "subtitle-overlay.png");

    SubtitleExportSheet exportSheet([](SubtitleExportFormat) {});
    shoot(exportSheet, "subtitle-export-sheet.png");

    SubtitleImportPreparation prepared;
    prepared.document = sample();
    prepared.report.format = SubtitleFileFormat::srt;
    prepared.report.cueCount = 5;
    prepared.report.timeRange = QStringLiteral("00:00:05.00 - 00:00:45.00");
    prepared.report.issues = {
        {QUuid::createUuid(), SubtitleImportIssue::Severity::warning,
         QStringLiteral("The file was made for another video (walk.mov); the cues were kept as they are.")},
        {QUuid::createUuid(), SubtitleImportIssue::Severity::error, QStringLiteral("Cue 3 ends before it starts.")}};
    SubtitleImportReviewSheet review(prepared, false, [] {});
    shoot(review, "subtitle-import-review-sheet.png");
}

TEST_F(SubtitlePanelScreenshot, RecognitionOfferResumeAndRunningStep)
{
    ConfigStore::Options options;
    options.folder = folder.filePath(QStringLiteral("config"));
    options.credentials = std::make_shared<InMemoryCredentialStore>();
    ConfigStore config(std::move(options));
    RecognitionSettings settings = config.recognition();
    settings.backend = RecognitionBackend::appleSpeech;
    ASSERT_TRUE(config.setRecognition(settings));
    subtitles.attach(store.get(), cuts.get(), &config);
    FakeRecognitionRunner runner;
    subtitles.attachRecognition(&runner, nullptr, nullptr);
    RecognitionTaskRecord record;
    record.backend = RecognitionBackend::cloud;
    record.taskId = QStringLiteral("t1");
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
    runner.last()->channel->yield(SubtitleEvent{entry});
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !subtitles.subtitleLogs().isEmpty(); }));
    for (bool compact : {false, true}) {
        QWidget frame;
        frame.resize(compact ? 240 : 420, 44);
        auto *actions = new SubtitleActions(env, compact, &frame);
        actions->setGeometry(8, 6, frame.width() - 16, 32);
        shoot(frame, compact ? "subtitle-toolbar-recognising-compact.png" : "subtitle-toolbar-recognising.png");
    }
    subtitles.closeLogDialog();
}

} // namespace
