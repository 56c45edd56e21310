/*
 * Drives the manual recognition sheet through its three steps with the real workflow, exporter,
 * repository and stores; the player, file dialogs, credentials and config save timer are test
 * doubles. The workflow holds the current step, the exported audio and the result that was read.
 * The tests press the sheet's buttons and check the workflow, the subtitle store and the toasts,
 * waiting on the workflow's state because its work runs in the background. walkToImport() brings a
 * sheet to step 3, where the tests part: a plain import, a blocked one, a replacement and a video
 * switch.
 */
#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/SubtitleImport.h"
#include "Localization/L10nPlatformKeys.h"
#include "Services/FFmpegRunner.h"
#include "Services/Subtitle/ManualRecognitionWorkflow.h"
#include "Services/Subtitle/SubtitleAudioExporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleFormatTable.h"
#include "Services/Video/VideoService.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/ToastStore.h"
#include "support/AsyncTest.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/CutPointStoreFakes.h"
#include "support/FakeFileDialogService.h"
#include "support/InMemoryCredentialStore.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"
#include "Views/Export/ExportSegmented.h"
#include "Views/Subtitle/ManualRecognitionSheet.h"
#include "Views/Subtitle/SubtitleFormatGuide.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

using WorkflowStep = ManualRecognitionWorkflow::Step;

// These rules are static functions, so they are checked without a sheet, a clip or a workflow.
// Only the last suffix goes: talk.final.mov gives talk.final, then -audio and the new extension.
TEST(ManualRecognitionSheetRules, NamesCapabilitiesAndSteps)
{
    EXPECT_EQ(ManualRecognitionSheet::defaultAudioName(QStringLiteral("/v/talk.final.mov"), QStringLiteral("mp3")),
              QStringLiteral("talk.final-audio.mp3"));
    namespace S = L10nKeys::SubtitleImport;
    SubtitleCapabilities none;
    none.timing = SubtitleCapabilities::Timing::none;
    EXPECT_EQ(ManualRecognitionSheet::capabilitySummary(none), L10n::text(S::capabilityNone));
    // Timing and speaker are joined with a slash inside the prefix text; a result with neither
    // gets a text of its own.
    SubtitleCapabilities cueSpeaker;
    cueSpeaker.timing = SubtitleCapabilities::Timing::cue;
    cueSpeaker.speaker = true;
    EXPECT_EQ(ManualRecognitionSheet::capabilitySummary(cueSpeaker),
              L10n::text(S::capabilityPrefix, {L10n::text(S::capabilityCue) + QStringLiteral(" / ") +
                                                   L10n::text(S::capabilitySpeaker)}));
}

// The media work is real, so one clip is made for the suite and copied for each test, while the
// other members are new each time. The clip lasts 3 seconds, and the cue times in the tests stay
// below that.
class ManualRecognitionSheetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        clipDir = new QTemporaryDir;
        ASSERT_TRUE(TestMedia::makeClip(clipDir->filePath("clip.mp4"), 3.0));
    }
    static void TearDownTestSuite()
    {
        delete clipDir;
        clipDir = nullptr;
    }
    // Each test gets its own copy of the clip, because subtitles are stored beside the video and
    // would otherwise carry over from one test to the next.
    void SetUp() override
    {
        QDir().mkpath(dir.filePath("video"));
        ASSERT_TRUE(QFile::copy(clipDir->filePath("clip.mp4"), clip()));
        player.path = clip();
        player.length = 3.0;
        store.attach(&player, nullptr, config.get());
        config->updateManualAudioQuality(ManualRecognitionAudioQuality::kbps32);
    }
    QString clip() const { return dir.filePath("video/clip.mp4"); }
    // Called from a member initialiser, so it may use only members declared above config, here
    // dir. Credentials stay in memory and the save timer runs on a test clock.
    std::unique_ptr<ConfigStore> makeConfig()
    {
        ConfigStore::Options options;
        options.folder = dir.filePath("config");
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        options.saveTimer = std::make_unique<ConfigTestSaveTimer>(std::make_shared<ConfigTestClock>());
        return std::make_unique<ConfigStore>(std::move(options));
    }
    // Hands the sheet pointers into the fixture, so the sheet has to be gone before the fixture
    // is. The workflow and stores outlive a sheet, so a second call reopens onto the same state.
    std::unique_ptr<ManualRecognitionSheet> openSheet()
    {
        ManualRecognitionEnvironment env;
        env.subtitleStore = &store;
        env.workflow = &workflow;
        env.configStore = config.get();
        env.toastStore = &toasts;
        env.fileDialogs = &dialogs;
        // Read anew on each call, so a test can switch videos by changing player.path.
        env.videoPath = [this] { return player.path; };
        env.videoDuration = [this] { return player.length; };
        env.reveal = [this](const QString &path) { revealed << path; };
        auto sheet = std::make_unique<ManualRecognitionSheet>(std::move(env));
        sheet->show();
        return sheet;
    }
    void writeSrt(const QString &path, const QByteArray &body)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(body);
    }
    // True once the workflow is idle, false after 60 seconds. Callers wait for the step or the
    // result first and then for this, since being idle does not by itself show that the work
    // succeeded.
    bool waitIdle()
    {
        return QTest::qWaitFor([this] { return !workflow.isBusy(); }, 60000);
    }
    // Exports the audio and reads `srt` as the result: the sheet ends on step 3.
    void walkToImport(ManualRecognitionSheet &sheet, const QString &srt)
    {
        // The answer is queued before the click, because the fake dialog gives it out when the
        // sheet asks.
        dialogs.saveAnswers.append(dir.filePath("out/clip-audio.mp3"));
        sheet.exportButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return workflow.step() == WorkflowStep::fillResult; }, 60000))
            << workflow.errorMessage().value_or(QString()).toStdString();
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(sheet.findChild<SubtitleFormatGuide *>()) << "the fill step shows what the result must look like";
        sheet.primaryButton()->click();
        ASSERT_EQ(workflow.step(), WorkflowStep::importResult);
        dialogs.openAnswers.append(srt);
        sheet.chooseResultButton()->click();
        // The result panel offers every format the table reads.
        ASSERT_FALSE(dialogs.openRequests.isEmpty());
        // The table is the source of the formats, so a row added there must also be accepted by
        // the panel.
        for (const SubtitleFormatTable::Row &row : SubtitleFormatTable::rows())
            EXPECT_TRUE(dialogs.openRequests.last().allowedExtensions.contains(QString::fromLatin1(row.extension)))
                << row.extension;
        ASSERT_TRUE(QTest::qWaitFor([this] { return workflow.preparation().has_value(); }, 60000));
        ASSERT_TRUE(waitIdle());
    }

    static inline QTemporaryDir *clipDir = nullptr;
    QTemporaryDir dir;
    // Run for its effect during construction: the out folder must exist before audio or results
    // are written into it. It has to stay below dir.
    bool made = QDir().mkpath(dir.filePath("out"));
    std::unique_ptr<ConfigStore> config = makeConfig();
    FFmpegRunner runner{MediaToolTestSupport::systemTools()};
    SubtitleAudioExporter exporter{runner};
    std::shared_ptr<SubtitleDocumentRepository> repository = std::make_shared<SubtitleDocumentRepository>();
    VideoService videoService{MediaToolTestSupport::systemTools()};
    // Takes the exporter, repository and video service declared above, so those must be built
    // before it and destroyed after it. The repository is the same object the store uses, so both
    // work on the same subtitle files.
    ManualRecognitionWorkflow workflow{exporter, *repository, videoService};
    FakePlayback player;
    SubtitleStore store{repository};
    ToastStore toasts;
    FakeFileDialogService dialogs;
    QStringList revealed;
};

TEST_F(ManualRecognitionSheetTest, ExportFillAndImportARealSrtFile)
{
    auto sheet = openSheet();
    // Step 1 only: the other steps wait for the audio and its template.
    EXPECT_EQ(workflow.step(), WorkflowStep::exportAudio);
    EXPECT_TRUE(sheet->stepButtons().at(0)->isEnabled());
    EXPECT_FALSE(sheet->stepButtons().at(1)->isEnabled());
    EXPECT_FALSE(sheet->stepButtons().at(2)->isEnabled());
    EXPECT_EQ(sheet->previousButton(), nullptr);
    EXPECT_EQ(sheet->primaryButton(), nullptr);
    EXPECT_EQ(sheet->qualityControl()->selectedIndex(), 1);

    // A cancelled save panel changes nothing.
    sheet->exportButton()->click();
    // No answer is queued, so the fake panel plays a cancel. The workflow must end idle, on step 1
    // and without an audio path.
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialogs.saveRequests.size() == 1; }, 30000));
    EXPECT_EQ(dialogs.saveRequests.at(0).defaultName, QStringLiteral("clip-audio.mp3"));
    EXPECT_EQ(dialogs.saveRequests.at(0).allowedExtensions, QStringList{QStringLiteral("mp3")});
    EXPECT_EQ(dialogs.saveRequests.at(0).typesName, L10n::text(L10nPlatformKeys::FileDialog::audio));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(workflow.step(), WorkflowStep::exportAudio);
    EXPECT_FALSE(workflow.audioPath());

    const QString srt = dir.filePath("out/result.srt");
    // Two cues, 500 to 1200 ms and 1500 to 2500 ms: in order, apart and inside the 3 second clip,
    // so the report has no issue to list.
    writeSrt(srt, "1\n00:00:00,500 --> 00:00:01,200\nHello\n\n2\n00:00:01,500 --> 00:00:02,500\nWorld\n");
    walkToImport(*sheet, srt);
    for (QAbstractButton *button : sheet->stepButtons())
        EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(sheet->summaryText(), L10n::text(L10nKeys::SubtitleImport::summary,
                                               {QStringLiteral("SRT"), 2, workflow.preparation()->report.timeRange}));
    EXPECT_EQ(sheet->issueTexts(), QStringList{L10n::text(L10nKeys::SubtitleImport::valid)});
    ASSERT_NE(sheet->primaryButton(), nullptr);
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());

    // Previous goes back one step; the file rows name the template.
    sheet->previousButton()->click();
    EXPECT_EQ(workflow.step(), WorkflowStep::fillResult);
    EXPECT_EQ(sheet->fileRowPaths(), QStringList{*workflow.templatePath()});
    sheet->stepButtons().at(2)->click();
    EXPECT_EQ(workflow.step(), WorkflowStep::importResult);

    QSignalSpy finished(sheet.get(), &QDialog::finished);
    sheet->primaryButton()->click();
    // wait() sees only a signal sent while it waits, so the count covers a sheet that closed
    // during the click itself.
    ASSERT_TRUE(finished.wait(30000) || finished.count() == 1);
    ASSERT_TRUE(store.subtitleDocument());
    EXPECT_EQ(store.subtitleDocument()->cues.size(), 2u);
    EXPECT_EQ(toasts.kind(), ToastKind::success);
    EXPECT_EQ(toasts.message(), L10n::text(L10nKeys::SubtitleImport::importedCount, {2}));

    // Reopened for the same video: still on step 3 with the summary, import enabled.
    auto again = openSheet();
    // The step and the preparation live in the workflow, so they survive the closing of the first
    // sheet.
    EXPECT_EQ(workflow.step(), WorkflowStep::importResult);
    EXPECT_FALSE(again->summaryText().isEmpty());
    EXPECT_TRUE(again->primaryButton()->isEnabled());
}

TEST_F(ManualRecognitionSheetTest, ErrorsBlockTheImportAndPointsOfInterestAskFirst)
{
    auto sheet = openSheet();
    const QString broken = dir.filePath("out/broken.srt");
    // The second cue ends where it starts.
    writeSrt(broken, "1\n00:00:00,500 --> 00:00:01,200\nHello\n\n2\n00:00:01,500 --> 00:00:01,500\nWorld\n");
    walkToImport(*sheet, broken);
    ASSERT_GT(workflow.preparation()->report.errorCount(), 0);
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    QStringList messages;
    for (const SubtitleImportIssue &issue : workflow.preparation()->report.issues)
        messages << issue.message;
    EXPECT_EQ(sheet->issueTexts(), messages);
    EXPECT_NE(sheet->findChild<QLabel *>(QStringLiteral("errorMark")), nullptr);

    // A good result replaces the preparation; the video already has marked cues.
    const QString good = dir.filePath("out/good.srt");
    writeSrt(good, "1\n00:00:00,500 --> 00:00:01,200\nOne\n\n2\n00:00:01,500 --> 00:00:02,500\nTwo\n");
    dialogs.openAnswers.append(good);
    sheet->chooseResultButton()->click();
    // The broken result had issues, so an empty list shows that the good one has taken its place.
    ASSERT_TRUE(QTest::qWaitFor([this] { return workflow.preparation()->report.issues.empty(); }, 60000));
    ASSERT_TRUE(waitIdle());
    SubtitleDocument existing = workflow.preparation()->document;
    // The current subtitles and a mark are set straight in the store, so that the import has
    // something to lose.
    store.applyImportedDocument(existing);
    store.setSubtitlePointsOfInterest({1});
    ASSERT_FALSE(store.subtitlePointsOfInterest().isEmpty());

    sheet->primaryButton()->click();
    ASSERT_NE(sheet->replaceConfirmation(), nullptr);
    // Cancel: nothing changes.
    QPushButton *cancel = nullptr;
    QPushButton *replace = nullptr;
    // Buttons are told apart by role, as their order in a message box depends on the platform.
    for (QAbstractButton *button : sheet->replaceConfirmation()->buttons()) {
        auto *push = qobject_cast<QPushButton *>(button);
        if (sheet->replaceConfirmation()->buttonRole(button) == QMessageBox::RejectRole)
            cancel = push;
        else
            replace = push;
    }
    ASSERT_TRUE(cancel && replace);
    cancel->click();
    EXPECT_FALSE(store.subtitlePointsOfInterest().isEmpty());
    EXPECT_TRUE(sheet->isVisible());

    // The first question must be gone before the next click, or the check below could find the old
    // box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->replaceConfirmation(); }, 20000));
    sheet->primaryButton()->click();
    ASSERT_NE(sheet->replaceConfirmation(), nullptr);
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    for (QAbstractButton *button : sheet->replaceConfirmation()->buttons()) {
        if (sheet->replaceConfirmation()->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 30000));
    // Accepting the replacement drops the marks, which belonged to the old cues.
    EXPECT_TRUE(store.subtitlePointsOfInterest().isEmpty());
    EXPECT_EQ(toasts.kind(), ToastKind::success);
}

TEST_F(ManualRecognitionSheetTest, AResultOverExistingSubtitlesAsksFirst)
{
    // The video already has its subtitles, none of them marked.
    SubtitleDocument existing;
    // Thirteen cues of 150 ms, one every 200 ms; the last runs from 2400 to 2550 ms, inside the 3
    // second clip.
    for (int i = 0; i < 13; ++i) {
        SubtitleCue cue;
        cue.id = SubtitleCue::positionalId(i + 1);
        cue.startMs = i * 200;
        cue.endMs = i * 200 + 150;
        cue.text = QStringLiteral("mine %1").arg(i + 1);
        existing.cues.push_back(cue);
    }
    repository->save(existing, clip());
    // Takes the file's bytes as saved, to compare at the end. A file that cannot be opened gives
    // an empty array, which the next check catches.
    const QByteArray stored = [&] {
        QFile file(SubtitleDocumentRepository::subtitlePath(clip()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(stored.isEmpty());
    ASSERT_TRUE(AsyncTest::run(store.checkSubtitleFile()));
    ASSERT_TRUE(store.subtitleDocument());
    ASSERT_EQ(store.subtitleDocument()->cues.size(), 13u);
    // Without marks, the question below can only come from the cues themselves.
    ASSERT_TRUE(store.subtitlePointsOfInterest().isEmpty());

    auto sheet = openSheet();
    const QString srt = dir.filePath("out/result.srt");
    // One cue against thirteen, so the count tells whether the import went through.
    writeSrt(srt, "1\n00:00:00,500 --> 00:00:01,200\nTheirs\n");
    walkToImport(*sheet, srt);
    sheet->primaryButton()->click();
    ASSERT_NE(sheet->replaceConfirmation(), nullptr) << "the import asks before replacing 13 cues";
    for (QAbstractButton *button : sheet->replaceConfirmation()->buttons()) {
        if (sheet->replaceConfirmation()->buttonRole(button) == QMessageBox::RejectRole)
            button->click();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->replaceConfirmation(); }, 20000));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(store.subtitleDocument()->cues.size(), 13u);
    QFile file(SubtitleDocumentRepository::subtitlePath(clip()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored) << "the stored subtitles are as they were";
}

// The import starts for one video and ends after another has opened: the file must land beside the
// first, while the store and the toasts stay empty.
TEST_F(ManualRecognitionSheetTest, ASaveEndingAfterAnotherVideoOpenedIsNotAdopted)
{
    auto sheet = openSheet();
    const QString srt = dir.filePath("out/result.srt");
    writeSrt(srt, "1\n00:00:00,500 --> 00:00:01,200\nHello\n");
    walkToImport(*sheet, srt);

    // Hold the worker threads so the save cannot end before the switch.
    QThreadPool *pool = QThreadPool::globalInstance();
    // One blocker per worker thread fills the global pool; each signals started and then sleeps on
    // gate. Work put into the pool afterwards has to queue.
    const int threads = pool->maxThreadCount();
    QSemaphore gate;
    QSemaphore started;
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            started.release();
            gate.acquire();
        });
    // Goes on only when every blocker is running; a thread still free could pick up the save.
    ASSERT_TRUE(started.tryAcquire(threads, 30000));

    sheet->primaryButton()->click();
    ASSERT_TRUE(workflow.isBusy());
    const QString other = dir.filePath("video/other.mp4");
    ASSERT_TRUE(QFile::copy(clip(), other));
    // Plays the opening of another video: the path changes first, then the store drops its state.
    player.path = other;
    store.resetState();
    gate.release(threads);
    ASSERT_TRUE(waitIdle());
    // The blockers refer to the local semaphores, so they must finish before this function
    // returns.
    pool->waitForDone(30000);

    EXPECT_FALSE(store.subtitleDocument()) << "the new video keeps its own subtitles";
    EXPECT_FALSE(toasts.message());
    EXPECT_TRUE(repository->fileExists(clip())) << "stored beside the video it was made for";
}

} // namespace
