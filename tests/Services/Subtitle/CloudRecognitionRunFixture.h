/*
 * Wires a real `SubtitleService` to real media tools, a temporary folder and a fake cloud, and
 * supplies the helpers its run tests share. A test scripts replies in `m_cloud.queue`, starts a
 * run with a fresh or resumed request, drains the stream, then compares log lines, request counts
 * and the task record. `m_clock` is shared by the cloud and the service's waits, so both see the
 * same time. Member order matters, because later members borrow earlier ones.
 */
#pragma once

#include "Foundation/CancellableAwait.h"
#include "Localization/L10nKeys/SubtitleLog.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizationStore.h"
#include "Models/KadrelError.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Services/FFmpegRunner.h"
#include "Services/Subtitle/CloudRecognitionRun.h"
#include "Services/Subtitle/RecognitionImporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/Video/VideoService.h"
#include "support/AsyncTest.h"
#include "support/DrainedSubtitleEvents.h"
#include "support/FakeCloudService.h"
#include "support/FakeHttpPeer.h"
#include "support/MediaToolTestSupport.h"
#include "support/PublishedTextsGuard.h"
#include "support/QuietAppLog.h"
#include "support/TestMedia.h"

#include <QCoroTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// A subtitle service whose cloud runs go to a fake cloud on 127.0.0.1 and wait
// in virtual time, and what a run's event stream said once drained.
namespace CloudRecognitionTesting {

namespace Log = L10nKeys::SubtitleLog;
using namespace std::chrono_literals;
using Kind = CloudAPIError::Kind;
using Stage = SubtitleRecognitionStage;
using S = SubtitleLogStatus;
using Reply = FakeHttpPeer::Reply;

using namespace SubtitleEventTesting;

using namespace FakeCloudService;

using R = FakeCloud::Route;

class CloudRecognitionRunTest : public ::testing::Test
{
protected:
    // Runs after all members are built, so the pointers handed to the service are already valid.
    CloudRecognitionRunTest() { m_service = makeService(); }
    // Real texts, so the lines' arguments are checked too.
    void SetUp() override
    {
        m_language = LocalizationStore::shared().selection();
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    }
    void TearDown() override { LocalizationStore::shared().setSelection(m_language); }

    // Can be called again to stand for a restarted app: the new service shares the folder, the
    // cloud and the clock, but no state of the old one. The collaborators are borrowed pointers to
    // members of this fixture, so a service must not outlive it.
    std::unique_ptr<SubtitleService> makeService(bool withClient = true)
    {
        SubtitleService::Collaborators collaborators;
        collaborators.ffmpegRunner = &m_runner;
        collaborators.videoService = &m_videoService;
        collaborators.documents = &m_documents;
        collaborators.importer = &m_importer;
        if (withClient)
            collaborators.cloudClient = m_client;
        SubtitleService::Options options;
        // The clock is captured by shared pointer, so a wait still pending keeps it alive.
        options.sleep = [clock = m_clock](std::chrono::milliseconds d, CancellationToken t) { return virtualSleep(clock, d, t); };
        options.monotonicMs = [clock = m_clock] { return clock->nowMs; };
        options.randomUnit = [this] { return m_random; };
        return std::make_unique<SubtitleService>(std::move(collaborators), std::move(options));
    }
    // The clip is made on first use, and a test that never asks for it pays nothing. A test may
    // set `m_video` beforehand to point the requests elsewhere.
    const QString &video()
    {
        if (m_video.isEmpty()) {
            m_video = m_dir.filePath(QStringLiteral("talk.final.mp4"));
            EXPECT_TRUE(TestMedia::makeClip(m_video, 2.0));
        }
        return m_video;
    }
    // The folder takes the video's name without its last extension only: "talk.final.mp4" gives
    // "talk.final", so a cut at the first dot would show up.
    QString dataFile(const QString &name) const { return m_dir.filePath(QStringLiteral("kadrel-data/talk.final/") + name); }
    SubtitleRecognitionRequest fresh() { return {SubtitleRecognitionRequest::Cloud{video(), QStringLiteral("key"), RecognitionAudioQuality::kbps32}}; }
    SubtitleRecognitionRequest resumed() { return {SubtitleRecognitionRequest::CloudResume{video(), QStringLiteral("key")}}; }
    void writeRecord(RecognitionBackend backend = RecognitionBackend::cloud, const QString &taskId = QStringLiteral("t-1"))
    {
        RecognitionTaskRecord record;
        record.backend = backend;
        record.taskId = taskId;
        record.videoPath = video();
        record.createdAt = QDateTime::currentDateTimeUtc();
        record.stage = 6;
        // `save` returns something that tests false on success.
        EXPECT_FALSE(m_tasks.save(record, video()));
    }
    // The waits between consecutive status queries, in virtual milliseconds.
    std::vector<qint64> queryGaps() const
    {
        const auto at = m_cloud.times(R::task);
        std::vector<qint64> gaps;
        // Starting at 1 keeps none or one query from underflowing and gives an empty list. Queries
        // at 0, 2000 and 6000 would give 2000 and 4000.
        for (size_t i = 1; i < at.size(); ++i)
            gaps.push_back(at[i] - at[i - 1]);
        return gaps;
    }

    QuietAppLog m_quiet;
    const PublishedTextsGuard m_texts;
    LocalizationStore::Selection m_language = LocalizationStore::shared().selection();
    QTemporaryDir m_dir;
    std::shared_ptr<VirtualClock> m_clock = std::make_shared<VirtualClock>();
    // Declared after the clock it is built with and before the client, which needs its address.
    FakeCloud m_cloud{m_clock};
    std::shared_ptr<CloudAPIClient> m_client = std::make_shared<CloudAPIClient>(QUrl(m_cloud.base()));
    double m_random = 0.5; // a factor of exactly 1
    FFmpegRunner m_runner{MediaToolTestSupport::systemTools()};
    VideoService m_videoService{MediaToolTestSupport::systemTools()};
    SubtitleDocumentRepository m_documents;
    RecognitionImporter m_importer{m_documents};
    // Not handed to the service: tests use it to look at, or plant, the same records on disk that
    // the service works with.
    RecognitionTaskRepository m_tasks;
    QString m_video;
    // Declared last and so destroyed first, while everything it borrows still exists.
    std::unique_ptr<SubtitleService> m_service;
};

// One expected log entry. An empty `stage` or `progress` demands that the entry has none; it does
// not skip the check.
struct Line {
    int step;
    S status;
    QString message;
    std::optional<Stage> stage;
    std::optional<double> progress;
};

// Compares the whole log in order. The size check comes first because it guards the indexing, and
// its failure leaves only this function, so the calling test goes on. Progress is compared
// exactly, without tolerance.
inline void expectLines(const Drained &run, const std::vector<Line> &expected)
{
    const auto logs = run.logs();
    ASSERT_EQ(logs.size(), expected.size()) << run.lastMessage().toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(logs[i]->step, expected[i].step);
        EXPECT_EQ(logs[i]->totalSteps, 6);
        EXPECT_EQ(logs[i]->status, expected[i].status);
        EXPECT_EQ(logs[i]->message, expected[i].message);
        EXPECT_EQ(logs[i]->stage, expected[i].stage);
        EXPECT_EQ(logs[i]->progress, expected[i].progress);
    }
}

inline QString t(const L10nKey &key) { return L10nRuntime::text(key); }

} // namespace CloudRecognitionTesting
