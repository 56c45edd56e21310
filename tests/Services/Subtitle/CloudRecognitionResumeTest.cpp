/*
 * Resumes recognition tasks from the record kept on disk and checks that no path submits, and so
 * charges, a second time. The first test writes the record by hand and scripts the status replies.
 * The second destroys the service after submission and continues with a new one on the same
 * folder. The last, built only when a helper program is configured, kills a real child process and
 * starts it again. In each, the submit count of the fake cloud and the presence of the record are
 * the evidence.
 */
#include "Services/Subtitle/CloudRecognitionRunFixture.h"

#include "support/TestCertificateAuthority.h"

#include <QFileInfo>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <deque>

using namespace CloudRecognitionTesting;

TEST_F(CloudRecognitionRunTest, ResumptionLinesAndFailures)
{
    // A task that finished while the app was closed: R1–R4 and the finishing lines.
    writeRecord();
    nlohmann::json done = m_cloud.succeeded();
    done["resultExpiresAt"] = "2026-12-20T10:00:00.000Z";
    // The same finished reply is queued twice, so a repeated status query still meets a succeeded
    // task.
    m_cloud.queue[R::task] = {ok(done), ok(done)};
    Drained run = drain(m_service->recognize(resumed()));
    ASSERT_FALSE(run.error) << run.lastMessage().toStdString();
    expectLines(run, {
                         {4, S::done, t(Log::cloudSubmitted), Stage::submitting, 0.35},
                         {5, S::running, t(Log::waitingResult), Stage::queued, 0.36},
                         {5, S::done, t(Log::resultDone), Stage::finalizing, 0.98},
                         {5, S::running,
                          L10nRuntime::text(Log::cloudResultRetained,
                                            {CloudRecognitionRun::retentionTimeText(QStringLiteral("2026-12-20T10:00:00Z"))}),
                          Stage::finalizing, 0.98},
                         {6, S::running, t(Log::cloudDownloading), Stage::finalizing, 0.98},
                         {6, S::done, t(Log::saved), Stage::succeeded, 1.0},
                     });
    EXPECT_FALSE(m_tasks.record(video()));
    EXPECT_EQ(m_cloud.count(R::submit), 0);

    // What the disk and the cloud hold before a resumption, and how its last log line must look.
    // An empty `record` means none is written, and `cancels` counts only the requests of that
    // case.
    struct Case {
        const char *name;
        std::optional<RecognitionBackend> record;
        std::deque<Reply> polls;
        int step;
        std::optional<Stage> stage;
        bool recordKept;
        int cancels;
    };
    // The record goes once the task is of no more use (expired, or its upload never finished) and
    // stays when another try could still help, as after a 502 or an unreadable result. A record of
    // the other backend is left alone. Only the unfinished upload is cancelled on the server.
    const std::vector<Case> cases = {
        {"RF2 no record", std::nullopt, {}, 5, Stage::failed, false, 0},
        {"RF2 Doubao record", RecognitionBackend::doubao, {}, 5, Stage::failed, true, 0},
        {"upload never finished", RecognitionBackend::cloud, {ok(snapshot(2, 2))}, 6, Stage::failed, false, 1},
        {"RF4 task expired", RecognitionBackend::cloud, {ok(snapshot(53, 53)), ok(snapshot(53, 53))}, 6, Stage::failed, false, 0},
        {"RF4 network kept", RecognitionBackend::cloud, {{502, "x", {}}}, 6, Stage::failed, true, 0},
        {"RF3 unparseable", RecognitionBackend::cloud, {ok(m_cloud.succeeded(m_cloud.base() + "/raw/bad.json")), ok(m_cloud.succeeded(m_cloud.base() + "/raw/bad.json"))}, 6, Stage::succeeded, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_tasks.clear(video());
        if (c.record)
            writeRecord(*c.record);
        // Assigning the whole map also drops replies an earlier case left unused on other routes.
        m_cloud.queue = {{R::task, c.polls}};
        if (std::string(c.name).starts_with("RF3"))
            m_cloud.queue[R::download] = {{200, R"({"schema":"kadrel.recognition.raw/9"})", {}}};
        // The fake cloud lives through all cases and its counts add up, so cancels are compared as
        // a difference. Submissions need none, as their total must stay 0.
        const int cancelsBefore = m_cloud.count(R::cancel);
        m_service = makeService();
        run = drain(m_service->recognize(resumed()));
        const auto logs = run.logs();
        ASSERT_FALSE(logs.empty());
        EXPECT_EQ(logs.back()->step, c.step);
        EXPECT_EQ(logs.back()->status, S::error);
        EXPECT_EQ(logs.back()->stage, c.stage);
        EXPECT_EQ(logs.back()->progress, std::nullopt);
        EXPECT_EQ(bool(m_tasks.record(video())), c.recordKept);
        EXPECT_EQ(m_cloud.count(R::cancel) - cancelsBefore, c.cancels);
        EXPECT_EQ(m_cloud.count(R::submit), 0);
    }
}

// The app goes away after submission (its service with it); a new service on
// the same data folder completes the task from the record, never submitting again.
TEST_F(CloudRecognitionRunTest, RestartAfterSubmissionCompletesWithoutASecondCharge)
{
    // With the clock parked, the run stays in its first wait between polls, which is after
    // submission and before any result.
    m_clock->park = true;
    m_cloud.queue[R::task] = {ok(snapshot(13, 6, 0.4))};
    m_cloud.queue[R::cancel] = {Reply{200, {}, {}, std::nullopt, true}}; // a quit never gets its cancel through
    {
        auto stream = m_service->recognize(fresh());
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !m_clock->sleeps.empty(); }, 60000));
        // The service goes while `stream` is still alive, so it is the service's end and not a
        // dropped stream that stops the run. Waiting for the closed connections makes sure nothing
        // of the old run is still talking to the cloud when the new one starts.
        m_service.reset();
        ASSERT_TRUE(AsyncTest::waitUntil(
            [&] { return m_cloud.count(R::cancel) == 1 && m_cloud.peer().openConnections() == 0; }, 20000));
    }
    EXPECT_EQ(m_cloud.count(R::submit), 1);
    ASSERT_TRUE(m_tasks.record(video()));
    // Both services share this clock, so it has to be released first or the new run could hang in
    // a wait.
    m_clock->park = false;
    m_service = makeService();
    const auto pending = m_service->pendingRecognitionTask(video());
    ASSERT_TRUE(pending);
    const Drained run = drain(m_service->recognize(resumed()));
    ASSERT_FALSE(run.error) << run.lastMessage().toStdString();
    EXPECT_TRUE(run.events.back().completed());
    EXPECT_EQ(m_cloud.count(R::submit), 1);
    EXPECT_FALSE(m_tasks.record(video()));
}

#ifdef KADREL_CLOUD_RUN_HELPER
// The honest form of the restart: the app is a child process killed with
// SIGKILL after its task was submitted; started again it resumes from the
// record on disk, and the fake service never sees a second submission.
TEST_F(CloudRecognitionRunTest, KilledAppResumesFromTheRecordWithoutASecondCharge)
{
    // The child cannot share this process's test authority, so the certificate reaches it as a
    // file. The inner block closes the file, and thereby flushes it, before the child reads it.
    const QString pem = m_dir.filePath(QStringLiteral("ca.pem"));
    {
        QFile file(pem);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TestCertificateAuthority::shared().caCertificate().toPem());
    }
    // Enough unfinished replies to keep the child polling until it is killed.
    for (int i = 0; i < 500; ++i)
        m_cloud.queue[R::task].push_back(ok(snapshot(13, 6, 0.4)));
    const auto start = [&](const char *mode, QProcess &process) {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KADREL_CLOUD_RUN_HELPER), {QString::fromLatin1(mode), m_cloud.base(), pem, video()});
        return process.waitForStarted(30000);
    };

    QProcess app;
    ASSERT_TRUE(start("run", app));
    // An early exit of the child also ends the wait, so a broken start fails at once with its
    // output instead of after two minutes.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return m_cloud.count(R::task) >= 1 || app.state() == QProcess::NotRunning; }, 120000))
        << app.readAll().constData();
    ASSERT_EQ(app.state(), QProcess::Running) << app.readAll().constData();
    app.kill();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return app.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(m_cloud.count(R::submit), 1);
    ASSERT_TRUE(m_tasks.record(video()));
    EXPECT_EQ(m_tasks.record(video())->taskId, QStringLiteral("t-1"));
    // No subtitle file yet shows that the kill came before completion, so the second process has
    // real work left.
    EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("subtitle.json"))));

    // Drops the remaining unfinished replies, which the resumed process would otherwise have to
    // poll through.
    m_cloud.queue.clear();
    QProcess again;
    ASSERT_TRUE(start("resume", again));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return again.state() == QProcess::NotRunning; }, 120000));
    const QByteArray output = again.readAll();
    // An exit code means something only after a normal exit, so the status is checked beside it.
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("completed")) << output.constData();
    EXPECT_EQ(m_cloud.count(R::submit), 1);
    EXPECT_TRUE(QFileInfo::exists(dataFile(QStringLiteral("subtitle.json"))));
    EXPECT_FALSE(m_tasks.record(video()));
}
#endif
