// The recognition dialogs and sheets, light and dark, saved as PNG files into
// KADREL_SCREENSHOT_DIR for a person to look at. Run under Xvfb; skipped when
// the folder is not set.
#include "DesignSystem/AppSurface.h"
#include "DesignSystem/AppearanceTheme.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/Quit.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/LocalizationStore.h"
#include "Models/LocalizedDomain.h"
#include "Services/FFmpegRunner.h"
#include "Services/Subtitle/ManualRecognitionWorkflow.h"
#include "Services/Subtitle/SubtitleAudioExporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Video/VideoService.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/ToastStore.h"
#include "Views/Shared/DialogLayerStack.h"
#include "Views/Subtitle/CloudRecognitionPreflightSheet.h"
#include "Views/Subtitle/CloudStepBar.h"
#include "Views/Subtitle/CloudUsageSheet.h"
#include "Views/Subtitle/ManualRecognitionSheet.h"
#include "Views/Subtitle/QuitConfirmDialog.h"
#include "Views/Subtitle/RecognitionCancelConfirmDialog.h"
#include "Views/Subtitle/RecognitionCancelResultDialog.h"
#include "Views/Subtitle/SubtitleLogSheet.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/CutPointStoreFakes.h"
#include "support/FakeFileDialogService.h"
#include "support/InMemoryCredentialStore.h"
#include "support/MediaToolTestSupport.h"
#include "support/ScriptedCloudClient.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Shared frame for the picture tests: SetUp() fixes the language, inBothSchemes() sets the colours
// and save() writes a file. The look of a picture is not compared with anything; only the steps up
// to the saved file can fail.
class RecognitionDialogsScreenshot : public ::testing::Test
{
protected:
    // Remembers the language, scheme and palette before the tests change them, since all three are
    // shared by the whole process. English is set so that the texts do not follow the machine's
    // language. A skip returns before any of this.
    void SetUp() override
    {
        directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
        if (directory.isEmpty())
            GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
        QDir().mkpath(directory);
        before.emplace(LocalizationStore::shared().selection());
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
        previousScheme = Palette::currentScheme();
        previousPalette = QApplication::palette();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown() after a skipped SetUp() too. In that case before is empty
        // and must not be read, and there is nothing to restore.
        if (directory.isEmpty())
            return;
        Palette::setCurrentScheme(previousScheme);
        QApplication::setPalette(previousPalette);
        LocalizationStore::shared().setSelection(*before);
    }
    // Calls shoot once for each scheme with the suffix for the file name. The scheme and palette
    // are set first, so widgets should be built inside shoot, where they are made under the right
    // colours.
    template <typename Shoot>
    void inBothSchemes(Shoot shoot)
    {
        for (const ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
            Palette::setCurrentScheme(scheme);
            QApplication::setPalette(AppearanceTheme::palette(scheme));
            shoot(scheme == ColorAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light"));
        }
    }
    // Shows the widget, waits until it is on screen and writes what it draws as a PNG, replacing a
    // file of that name. A widget that never appears ends this helper only, and the calling test
    // goes on.
    void save(QWidget *widget, const QString &name)
    {
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        QTest::qWait(50); // let the spinners draw a frame
        EXPECT_TRUE(widget->grab().save(QDir(directory).filePath(name + QStringLiteral(".png"))));
    }

    QString directory;
    std::optional<LocalizationStore::Selection> before;
    ColorAppearance previousScheme = ColorAppearance::light;
    QPalette previousPalette;
};

CloudTaskStep step(CloudStage code, CloudTaskStepState state)
{
    CloudTaskStep s;
    s.code = code;
    s.state = state;
    return s;
}

TEST_F(RecognitionDialogsScreenshot, StageBarAndDialogs)
{
    inBothSchemes([&](const QString &scheme) {
        QWidget frame;
        AppSurface::appSurfaceBackground(&frame);
        frame.resize(600, 60);
        auto *column = new QVBoxLayout(&frame);
        // A run in progress: finished steps, one skipped, the current one and one still to come.
        column->addWidget(new CloudStepBar({step(CloudStage::uploaded, CloudTaskStepState::done),
                                            step(CloudStage::queued, CloudTaskStepState::done),
                                            step(CloudStage::prechecking, CloudTaskStepState::skipped),
                                            step(CloudStage::submitting, CloudTaskStepState::done),
                                            step(CloudStage::recognizing, CloudTaskStepState::current),
                                            step(CloudStage::finalizing, CloudTaskStepState::pending)}));
        // The second bar adds the two states the first lacks, failed and canceled.
        column->addWidget(new CloudStepBar({step(CloudStage::uploaded, CloudTaskStepState::done),
                                            step(CloudStage::recognizing, CloudTaskStepState::failed),
                                            step(CloudStage::canceling, CloudTaskStepState::canceled)}));
        save(&frame, QStringLiteral("cloud-stage-bar-") + scheme);

        // Places a dialog on a plain 760 by 480 window over the dimmed backdrop, so the picture
        // shows both. The window lives only for this call, and a new dialog is made for each
        // picture.
        const auto onWindow = [&](DialogChrome *dialog, const QString &name) {
            QWidget window;
            AppSurface::appSurfaceBackground(&window);
            window.resize(760, 480);
            auto *layers = new DialogLayerStack(&window);
            layers->setLayer(30, dialog, {}, DialogChrome::kBackdropDim);
            save(&window, name + QStringLiteral("-") + scheme);
        };
        // Half of 25 frozen points; the result dialog below shows the matching 13 charged and 12
        // refunded.
        onWindow(new RecognitionCancelConfirmDialog(
                     L10n::text(L10nKeys::Cloud::cancelConfirmTitle),
                     LocalizedDomain::cloudCancelSummary(LocalizedDomain::CancelBillingTier::half, 25),
                     L10n::text(L10nKeys::Cloud::cancelConfirmContinue), L10n::text(L10nKeys::Cloud::cancelConfirmKeep),
                     {}, {}),
                 QStringLiteral("cancel-confirm"));
        LocalizedDomain::RecognitionCancelResult result;
        result.outcome = LocalizedDomain::RecognitionCancelOutcome::final;
        result.chargedPoints = 13;
        result.refundedPoints = 12;
        onWindow(new RecognitionCancelResultDialog(
                     L10n::text(L10nKeys::Recognition::cancelResultTitle),
                     LocalizedDomain::recognitionCancelResultText(RecognitionBackend::cloud, result), true, {}, {}),
                 QStringLiteral("cancel-result"));
        onWindow(new QuitConfirmDialog(L10n::text(L10nKeys::Quit::recognitionTitle),
                                       LocalizedDomain::recognitionQuitBody(RecognitionBackend::cloud),
                                       L10n::text(L10nKeys::Quit::cancelAndQuit),
                                       L10n::text(L10nKeys::Quit::continueAndQuit), {}, {}),
                 QStringLiteral("quit-question"));
    });
}

TEST_F(RecognitionDialogsScreenshot, LogSheet)
{
    // Builds a log line out of six steps. The time follows the step, seven seconds apart: step 1
    // is at 09:05:07 and step 4 at 09:05:28, which keeps the real clock out of the pictures. A
    // step of 9 or more would give 63 seconds, an invalid time.
    const auto line = [](int step, SubtitleLogStatus status, const char *text) {
        SubtitleLogEntry e;
        e.step = step;
        e.totalSteps = 6;
        e.status = status;
        e.message = QString::fromUtf8(text);
        e.timestamp = QDateTime(QDate(2026, 12, 16), QTime(9, 5, step * 7));
        return e;
    };
    // The first of three states. The other two start as copies of it, so a change here reaches
    // them too, and the cloud state has to be set before they are copied.
    SubtitleLogSheet::State running;
    running.isRecognizing = true;
    running.logs = {line(1, SubtitleLogStatus::done, "Audio extracted (3.2 MB)"),
                    line(2, SubtitleLogStatus::done, "Upload finished"),
                    line(3, SubtitleLogStatus::done, "Task submitted: tsk_01J9Z8Q4W5ZC3"),
                    line(4, SubtitleLogStatus::running, "Recognizing speech…")};
    SubtitleCloudState cloud;
    cloud.stage = SubtitleRecognitionStage::recognizing;
    // 42 percent, marked as an estimate, with 95,000 ms or 1 minute 35 seconds left; it goes with
    // the recognizing step, which is the current one below.
    cloud.progress = 0.42;
    cloud.progressEstimated = true;
    cloud.estimatedRemainingMs = 95'000;
    cloud.steps = {step(CloudStage::uploaded, CloudTaskStepState::done), step(CloudStage::queued, CloudTaskStepState::done),
                   step(CloudStage::prechecking, CloudTaskStepState::done),
                   step(CloudStage::submitting, CloudTaskStepState::done),
                   step(CloudStage::recognizing, CloudTaskStepState::current),
                   step(CloudStage::finalizing, CloudTaskStepState::pending)};
    running.cloudState = cloud;
    // A failed run keeps the four lines, adds a fifth with the error and carries a result. The
    // cloud state is cleared, so its progress and steps are gone.
    SubtitleLogSheet::State failed = running;
    failed.isRecognizing = false;
    failed.cloudState.reset();
    failed.logs << line(5, SubtitleLogStatus::error, "Recognition failed: the audio could not be read");
    failed.result = SubtitleLogSheet::Result{false, QStringLiteral("The audio could not be read by the service.")};
    // Still running, now with a question to answer: a full charge of 40 points, the case without a
    // refund.
    SubtitleLogSheet::State asking = running;
    asking.cancelQuestion = SubtitleLogSheet::CancelQuestion{
        L10n::text(L10nKeys::Cloud::cancelConfirmTitle),
        LocalizedDomain::cloudCancelSummary(LocalizedDomain::CancelBillingTier::full, 40),
        L10n::text(L10nKeys::Cloud::cancelConfirmContinue), L10n::text(L10nKeys::Cloud::cancelConfirmKeep)};
    inBothSchemes([&](const QString &scheme) {
        for (const auto &[name, state] : {std::pair{QStringLiteral("running"), running},
                                          std::pair{QStringLiteral("failed"), failed},
                                          std::pair{QStringLiteral("cancel-question"), asking}}) {
            SubtitleLogSheet sheet({}, nullptr);
            sheet.setState(state);
            save(&sheet, QStringLiteral("log-sheet-") + name + QStringLiteral("-") + scheme);
        }
    });
}

TEST_F(RecognitionDialogsScreenshot, PreflightSheet)
{
    QTemporaryDir dir;
    ConfigStore::Options options;
    options.folder = dir.path();
    options.credentials = std::make_shared<InMemoryCredentialStore>();
    options.saveTimer = std::make_unique<ConfigTestSaveTimer>(std::make_shared<ConfigTestClock>());
    ConfigStore config(std::move(options));
    ScriptedCloudClient client;
    // Both pages use the reserved invalid domain ending, so no real site can be opened from the
    // test.
    CloudAccountStore store(&client, std::nullopt, QUrl(QStringLiteral("https://pay.invalid")),
                            QUrl(QStringLiteral("https://terms.invalid")), true);
    CloudPreflightContext context;
    // 1 hour, 2 minutes and 3.5 seconds. That is a little over 62 minutes, and 63 started minutes
    // at 10 points each make the estimate of 630 below.
    context.durationMs = 3'723'500;
    context.estimatePoints = 630;
    context.pointsPerMinute = 10;
    // 510 points short of the estimate, so the sheet is pictured with too small a balance.
    context.availablePoints = 120;
    context.requiresPrivacyConsent = true;
    inBothSchemes([&](const QString &scheme) {
        CloudRecognitionPreflightSheet sheet(context, &store, &config, {}, {});
        save(&sheet, QStringLiteral("cloud-preflight-") + scheme);
    });
}

TEST_F(RecognitionDialogsScreenshot, UsageSheet)
{
    QTemporaryDir dir;
    ConfigStore::Options options;
    options.folder = dir.path();
    options.credentials = std::make_shared<InMemoryCredentialStore>();
    options.saveTimer = std::make_unique<ConfigTestSaveTimer>(std::make_shared<ConfigTestClock>());
    ConfigStore config(std::move(options));
    CloudConfig cloud = config.cloud();
    // With a blank key the sheet sends no request and stays empty, so the pictures need one.
    cloud.apiKey = QStringLiteral("key");
    config.setCloud(cloud);
    ScriptedCloudClient client;
    QList<CloudUsageTask> rows;
    // Appends one row; a duration, charge or code that is not given stays empty. The reason
    // defaults to success, which the queued row keeps as well.
    const auto add = [&](const char *id, CloudTaskStatus status, std::optional<qint64> ms, std::optional<qint64> pts,
                         CloudBillingReason reason = CloudBillingReason::success, std::optional<qint64> code = {}) {
        CloudUsageTask t;
        t.taskId = QString::fromUtf8(id);
        t.status = status;
        t.durationMs = ms;
        t.chargedPoints = pts;
        t.billingReason = reason;
        t.errorCode = code;
        t.createdAt = QStringLiteral("2026-12-16T08:30:00Z");
        rows << t;
    };
    // Four kinds of row: 3,723,000 ms is 1:02:03, and 59,999 ms is just short of a minute. The
    // queued row has neither duration nor charge yet, while the failed one has an error code and a
    // charge of 0.
    add("tsk_01J9Z8Q4W5ZC3", CloudTaskStatus::succeeded, 3'723'000, 630);
    add("tsk_01J9Z8Q4W5ZC4", CloudTaskStatus::canceled, 61'000, 20, CloudBillingReason::cancelAfterASR);
    add("tsk_01J9Z8Q4W5ZC5", CloudTaskStatus::failed, 59'999, 0, CloudBillingReason::failedRefund, 42901);
    add("tsk_01J9Z8Q4W5ZC6", CloudTaskStatus::queued, std::nullopt, std::nullopt);
    client.usageAnswer = rows;
    CloudAccountStore store(&client, std::nullopt, std::nullopt, std::nullopt, true);
    inBothSchemes([&](const QString &scheme) {
        CloudUsageSheet sheet(&store, &config);
        save(&sheet, QStringLiteral("cloud-usage-") + scheme);
    });
    // The store still holds the rows loaded for the pictures above, so a failed load leaves them
    // in place and reports in the footer.
    client.usageAnswer = CloudAPIError::make(50201, std::nullopt);
    inBothSchemes([&](const QString &scheme) {
        CloudUsageSheet sheet(&store, &config);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.recentTasksError().has_value(); }, 10000));
        save(&sheet, QStringLiteral("cloud-usage-footer-error-") + scheme);
    });
    // A store that has never loaded rows: the same failure now fills the whole area instead of the
    // footer.
    CloudAccountStore empty(&client, std::nullopt, std::nullopt, std::nullopt, true);
    inBothSchemes([&](const QString &scheme) {
        CloudUsageSheet sheet(&empty, &config);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return empty.recentTasksError().has_value(); }, 10000));
        save(&sheet, QStringLiteral("cloud-usage-error-") + scheme);
    });
}

TEST_F(RecognitionDialogsScreenshot, ManualRecognitionSheet)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("out"));
    // The dot inside the name tests the default audio name, which keeps it: talk.final-audio.mp3.
    const QString clip = dir.filePath("talk.final.mp4");
    ASSERT_TRUE(TestMedia::makeClip(clip, 3.0));
    ConfigStore::Options options;
    options.folder = dir.filePath("config");
    options.credentials = std::make_shared<InMemoryCredentialStore>();
    options.saveTimer = std::make_unique<ConfigTestSaveTimer>(std::make_shared<ConfigTestClock>());
    ConfigStore config(std::move(options));
    FFmpegRunner runner{MediaToolTestSupport::systemTools()};
    SubtitleAudioExporter exporter{runner};
    auto repository = std::make_shared<SubtitleDocumentRepository>();
    VideoService videoService{MediaToolTestSupport::systemTools()};
    // One workflow and one set of stores serve the whole test, while the sheets come and go. The
    // step reached stays in the workflow, which is why the pictures have to be taken in step
    // order.
    ManualRecognitionWorkflow workflow{exporter, *repository, videoService};
    FakePlayback player;
    player.path = clip;
    player.length = 3;
    SubtitleStore store{repository};
    store.attach(&player, nullptr, &config);
    ToastStore toasts;
    FakeFileDialogService dialogs;
    ManualRecognitionEnvironment env;
    env.subtitleStore = &store;
    env.workflow = &workflow;
    env.configStore = &config;
    env.toastStore = &toasts;
    env.fileDialogs = &dialogs;
    env.videoPath = [&] { return player.path; };
    env.videoDuration = [&] { return player.length; };

    // Opens a new sheet on whatever step the workflow is at. env is copied into each sheet, so it
    // can be used again.
    const auto shootStep = [&](const QString &name) {
        inBothSchemes([&](const QString &scheme) {
            ManualRecognitionSheet sheet(env);
            save(&sheet, QStringLiteral("manual-recognition-") + name + QStringLiteral("-") + scheme);
        });
    };
    shootStep(QStringLiteral("1-export"));
    {
        // This sheet serves only to run the export through its own button; it closes at the end of
        // the block and leaves the workflow on the fill step.
        ManualRecognitionSheet sheet(env);
        sheet.show();
        dialogs.saveAnswers.append(dir.filePath("out/talk.final-audio.mp3"));
        sheet.exportButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return workflow.step() == ManualRecognitionWorkflow::Step::fillResult; },
                                    60000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !workflow.isBusy(); }, 60000));
    }
    shootStep(QStringLiteral("2-fill"));
    const QString srt = dir.filePath("out/result.srt");
    {
        QFile file(srt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The second cue starts and ends at 1500 ms, which counts as an error, so the last picture
        // shows a result with an issue and its import blocked.
        file.write("1\n00:00:00,500 --> 00:00:01,200\nHello\n\n2\n00:00:01,500 --> 00:00:01,500\nWorld\n");
    }
    workflow.goTo(ManualRecognitionWorkflow::Step::importResult);
    try {
        // Reads the file through the workflow directly, with no sheet open. qWaitFor() runs the
        // event loop, which lets the reading finish.
        QCoro::Task<void> reading = workflow.selectResult(srt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return workflow.preparation().has_value(); }, 60000));
    } catch (...) {
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workflow.isBusy(); }, 60000));
    shootStep(QStringLiteral("3-import"));
}

} // namespace
