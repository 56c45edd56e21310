/*
 * Runs on-device speech recognition from a generated video to a saved subtitle document, with real
 * media tools and the real speech pipeline instead of fakes. A test builds a video, and `run`
 * starts the request and hands the event stream to `readAll`, a coroutine that fills a shared
 * `Read` while `run` waits for its end. The tests then check the logged steps, the final event or
 * error and the file beside the video. The two tests that need real recognition are skipped where
 * no English model is installed.
 */
#include "Foundation/CancellationError.h"
#include "Localization/L10nKeys/SubtitleLog.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Services/FFmpegRunner.h"
#include "Services/Recognition/DoubaoASRClient.h"
#include "Services/Speech/AppleSpeechRecognitionPipeline.h"
#include "Services/Speech/SpeechTestSupport.h"
#include "Services/Subtitle/RecognitionImporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/Video/VideoService.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace Log = L10nKeys::SubtitleLog;

// Shared by the reading coroutine and the test. Events and error are complete only once `ended` is
// true.
struct Read {
    std::vector<SubtitleEvent> events;
    std::exception_ptr error;
    bool ended = false;
};

// Reads the stream to its end; `onEvent` sees every event as it arrives.
QCoro::Task<void> readAll(SubtitleEventStream stream, std::shared_ptr<Read> read, std::function<void(const SubtitleEvent &)> onEvent)
{
    try {
        while (true) {
            auto next = stream.next();
            std::optional<SubtitleEvent> event = co_await next;
            if (!event)
                break;
            // The callback has to come before the move below, which takes the event's contents
            // away. It runs inside the reading coroutine, so it can act on the service while the
            // run is still going.
            if (onEvent)
                onEvent(*event);
            read->events.push_back(std::move(*event));
        }
    } catch (...) {
        // `run` does not await this task, so an exception that left it would not reach the test.
        // It is stored instead; one thrown by `onEvent` lands here too.
        read->error = std::current_exception();
    }
    // Set last and on both paths, after a normal end and after an error, because `run` waits for
    // nothing else.
    read->ended = true;
}

class SubtitleServiceOnDeviceTest : public ::testing::Test
{
protected:
    SubtitleServiceOnDeviceTest()
    {
        // The settings live in an INI file in the temporary folder, so the test neither reads nor
        // changes the user's own preferences.
        m_defaults = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
        SubtitleService::Collaborators collaborators;
        collaborators.ffmpegRunner = &m_runner;
        collaborators.videoService = &m_videoService;
        collaborators.asrClient = std::make_shared<DoubaoASRClient>();
        collaborators.documents = &m_documents;
        collaborators.importer = &m_importer;
        collaborators.speechPipeline = std::make_shared<AppleSpeechRecognitionPipeline>(
            m_runner, AppleSpeechSupport(SpeechModelCatalog(), m_defaults.get(), {QStringLiteral("en-US")}));
        m_service = std::make_unique<SubtitleService>(std::move(collaborators));
    }

    // A small video whose sound is the spoken sentence, `repeat` times over.
    QString spokenVideo(int repeat = 1)
    {
        const QString wav = m_dir.filePath(QStringLiteral("spoken.wav"));
        // The sentence is spoken once per fixture; further videos from the same test reuse the
        // sound file.
        if (!QFileInfo::exists(wav)) {
            EXPECT_TRUE(SpeechTestSupport::speak(wav));
        }
        const QString video = m_dir.filePath(QStringLiteral("spoken-%1.mkv").arg(repeat));
        // `-stream_loop` counts the extra plays, hence `repeat - 1`: 1 gives 0 and the sentence is
        // heard once, 20 gives 19 and it is heard twenty times. The black picture has no end of
        // its own, so `-shortest` is what stops the file when the sound is over.
        EXPECT_TRUE(TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("color=c=black:s=160x120:r=5"), QStringLiteral("-stream_loop"),
                                       QString::number(repeat - 1), QStringLiteral("-i"), wav, QStringLiteral("-shortest"),
                                       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"),
                                       QStringLiteral("pcm_s16le"), video}));
        return video;
    }
    std::shared_ptr<Read> run(const QString &video, const QString &language,
                              std::function<void(const SubtitleEvent &)> onEvent = {})
    {
        auto read = std::make_shared<Read>();
        // The task is kept in a local so that it lives until the wait below is over.
        auto reading = readAll(m_service->recognize({SubtitleRecognitionRequest::AppleSpeech{video, language}}), read,
                               std::move(onEvent));
        // Recognition may take up to five minutes. Running out of time is a non-fatal failure, so
        // the caller still gets what was read so far.
        EXPECT_TRUE(AsyncTest::waitUntil([&] { return read->ended; }, 300000));
        return read;
    }

    SpeechTestSupport::EnglishTexts m_texts;
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_defaults;
    FFmpegRunner m_runner{MediaToolTestSupport::systemTools()};
    VideoService m_videoService{MediaToolTestSupport::systemTools()};
    SubtitleDocumentRepository m_documents;
    RecognitionImporter m_importer{m_documents};
    // Declared last and so destroyed first: the service was given plain pointers to the runner,
    // the video service, the repository and the importer above.
    std::unique_ptr<SubtitleService> m_service;
};

// Checks the full path: four steps in the log, a completed document as the last event and the
// subtitle file on disk.
TEST_F(SubtitleServiceOnDeviceTest, SpokenEnglishBecomesASavedDocumentInFourSteps)
{
    if (!AppleSpeechSupport().catalog().installedModel(QStringLiteral("en-US")))
        GTEST_SKIP() << "no installed English model";
    const QString video = spokenVideo();
    const auto read = run(video, QStringLiteral("en-US"));
    ASSERT_FALSE(read->error);
    std::vector<std::pair<int, SubtitleLogStatus>> steps;
    QStringList messages;
    for (const auto &event : read->events)
        if (const auto *log = event.log()) {
            steps.emplace_back(log->step, log->status);
            messages << log->message;
            EXPECT_EQ(log->totalSteps, 4);
        }
    using S = SubtitleLogStatus;
    // Only the first three and the last two entries are compared below; the number of progress
    // lines between them depends on the recognizer. The size is asserted first so that the
    // iterator arithmetic stays within the vector.
    ASSERT_GE(steps.size(), 9u);
    EXPECT_EQ((std::vector<std::pair<int, S>>(steps.begin(), steps.begin() + 3)),
              (std::vector<std::pair<int, S>>{{1, S::running}, {1, S::done}, {2, S::running}}));
    EXPECT_TRUE(messages.contains(L10nRuntime::text(Log::speechReady, {QStringLiteral("en-US")})));
    EXPECT_TRUE(messages.contains(L10nRuntime::text(Log::localProgress, {100})));
    EXPECT_EQ((std::vector<std::pair<int, S>>(steps.end() - 2, steps.end())),
              (std::vector<std::pair<int, S>>{{4, S::running}, {4, S::done}}));

    ASSERT_TRUE(read->events.back().completed());
    const SubtitleDocument &document = *read->events.back().completed();
    QString text;
    // Starts at -1 so that a first cue at 0 ms passes the strict comparison.
    qint64 lastStart = -1;
    for (const auto &cue : document.cues) {
        text += cue.text.toLower() + QLatin1Char(' ');
        EXPECT_GT(cue.startMs, lastStart);
        lastStart = cue.startMs;
    }
    int found = 0;
    for (const QString &word : SpeechTestSupport::spokenWords)
        found += text.contains(word) ? 1 : 0;
    // The recognizer's exact wording is not fixed, so two of the spoken words are enough. The text
    // was lowered above, which makes capitals at a sentence start harmless.
    EXPECT_GE(found, 2) << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(SubtitleDocumentRepository::subtitlePath(video)));
}

// The refusal must show up twice with the same text: as the stream's exception and as the last log
// line, marked as an error at step 2.
TEST_F(SubtitleServiceOnDeviceTest, UnsupportedLanguageEndsAtStepTwo)
{
    const QString video = m_dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(video, 1.0));
    const auto read = run(video, QStringLiteral("zh-CN"));
    ASSERT_TRUE(read->error);
    // The stored exception is thrown again to get at its case and message. An exception of another
    // type passes this handler and fails the test.
    try {
        std::rethrow_exception(read->error);
    } catch (const KadrelError &error) {
        EXPECT_EQ(error.errorCase(), KadrelError::Case::speechLanguageUnsupported);
        ASSERT_FALSE(read->events.empty());
        const auto *last = read->events.back().log();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->step, 2);
        EXPECT_EQ(last->status, SubtitleLogStatus::error);
        EXPECT_EQ(last->message, error.message());
    }
    // A run that failed must leave the service free for the next request.
    EXPECT_FALSE(m_service->isBusy());
}

TEST_F(SubtitleServiceOnDeviceTest, CancelDuringRecognitionEndsWithTheCancellation)
{
    if (!AppleSpeechSupport().catalog().installedModel(QStringLiteral("en-US")))
        GTEST_SKIP() << "no installed English model";
    // Twenty repetitions give the recognizer enough work that the cancel arrives before it is
    // done.
    const QString video = spokenVideo(20);
    const auto read = run(video, QStringLiteral("en-US"), [this](const SubtitleEvent &event) {
        // The first result is in: the decoder is busy with the rest.
        if (const auto *log = event.log(); log && log->step == 3 && log->status == SubtitleLogStatus::running
                                           && log->message != L10nRuntime::text(Log::localRecognizing))
            m_service->cancelActiveRecognitionNow();
    });
    ASSERT_TRUE(read->error);
    // The caller sees a cancellation, not a recognition error, although the log closes step 3 with
    // the error status.
    EXPECT_THROW(std::rethrow_exception(read->error), CancellationError);
    const auto *last = read->events.back().log();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->status, SubtitleLogStatus::error);
    EXPECT_EQ(last->step, 3);
    // A cancelled run must not leave a partial document where a finished one would be.
    EXPECT_FALSE(QFileInfo::exists(SubtitleDocumentRepository::subtitlePath(video)));
}

} // namespace
