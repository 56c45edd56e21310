#include "Services/Speech/AppleSpeechRecognitionPipeline.h"

#include "Foundation/CancellationError.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nKeys/SubtitleLog.h"
#include "Localization/L10nRuntime.h"
#include "Services/Speech/SpeechModelFixture.h"
#include "Services/Speech/SpeechTestSupport.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QHash>
#include <QTemporaryDir>

namespace {

using Case = KadrelError::Case;

// Each test gets a fresh fixture, and with it its own folders and settings. One model folder is
// filled by SetUp and the other stays empty, to play a system without a model.
class AppleSpeechRecognitionPipelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid() && fakeModels.isValid() && noModels.isValid());
        ASSERT_TRUE(SpeechModelFixture::writeEnglishModel(fakeModels.path()));
        // An INI file in the temporary folder keeps the tests away from the settings of the user
        // running them.
        defaults = std::make_unique<QSettings>(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    }

    // The support object gets a plain pointer to the settings, which the fixture owns, so a
    // pipeline must not be used after the test that made it.
    AppleSpeechRecognitionPipeline pipeline(QStringList roots) const
    {
        return AppleSpeechRecognitionPipeline(
            FFmpegRunner(MediaToolTestSupport::systemTools()),
            AppleSpeechSupport(SpeechModelCatalog(std::move(roots)), defaults.get(), {QStringLiteral("en-US")}));
    }

    // The pipeline over the models the distribution installed.
    AppleSpeechRecognitionPipeline systemPipeline() const
    {
        return pipeline(SpeechModelCatalog::defaultRoots());
    }

    QString spokenClip()
    {
        // Speech is synthesised once per test; a second call finds the file and returns the same
        // path.
        const QString path = folder.filePath(QStringLiteral("spoken.wav"));
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(SpeechTestSupport::speak(path));
        }
        return path;
    }

    static double wavSeconds(const QString &path)
    {
        // espeak-ng writes 22,050 Hz mono 16-bit after a 44-byte header.
        return double(QFileInfo(path).size() - 44) / (22050.0 * 2);
    }

    SpeechTestSupport::EnglishTexts texts;
    QTemporaryDir folder, fakeModels, noModels;
    std::unique_ptr<QSettings> defaults;
};

TEST_F(AppleSpeechRecognitionPipelineTest, PrepareNeedsAnInstalledModelOfASupportedLanguage)
{
    // No error in a case means that prepare must succeed. The Chinese case has the English model
    // installed, so its refusal must come from the language, not from an empty folder.
    const struct {
        const char *name;
        bool installed;
        const char *locale;
        std::optional<Case> error;
        const char *messagePart;
    } cases[] = {
        {"installed English", true, "en-US", std::nullopt, ""},
        {"English model missing", false, "en-US", Case::speechResourceUnavailable, "pocketsphinx-en-us"},
        {"Chinese", true, "zh-CN", Case::speechLanguageUnsupported, "zh-CN"},
    };
    for (const auto &c : cases) {
        // Whatever the previous case stored must not make a locale look ready in this one.
        defaults->clear();
        const auto p = pipeline({c.installed ? fakeModels.path() : noModels.path()});
        QStringList stages;
        QList<double> progress;
        try {
            AsyncTest::run(p.prepare(QString::fromUtf8(c.locale), [&](double f) { progress.append(f); },
                                     [&](const QString &t) { stages.append(t); }));
            // Reached only when nothing was thrown, which is wrong for a case that names an error.
            EXPECT_FALSE(c.error.has_value()) << c.name;
            EXPECT_EQ(stages, QStringList{L10nRuntime::text(L10nKeys::SubtitleLog::stageReady)}) << c.name;
            EXPECT_TRUE(p.support().isLocaleKnownReady(QString::fromUtf8(c.locale))) << c.name;
        } catch (const KadrelError &error) {
            ASSERT_TRUE(c.error.has_value()) << c.name << ": " << error.what();
            EXPECT_EQ(error.errorCase(), *c.error) << c.name;
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.messagePart))) << c.name << ": " << error.what();
            // A failed prepare must neither announce the ready stage nor leave the locale marked
            // as ready.
            EXPECT_TRUE(stages.isEmpty()) << c.name;
            EXPECT_FALSE(p.support().isLocaleKnownReady(QString::fromUtf8(c.locale))) << c.name;
        }
        // Nothing is ever downloaded, so there is never download progress.
        EXPECT_TRUE(progress.isEmpty()) << c.name;
    }
}

TEST_F(AppleSpeechRecognitionPipelineTest, TranscribesSpokenEnglishIntoTimedWords)
{
    const auto p = systemPipeline();
    // These tests need the real model; stopping here tells a missing package apart from poor
    // recognition.
    ASSERT_TRUE(p.support().catalog().installedModel(QStringLiteral("en-US")))
        << "the pocketsphinx-en-us package is needed (scripts/setup.sh installs it)";
    const QString clip = spokenClip();
    const double seconds = wavSeconds(clip);

    QList<double> progress;
    const SubtitleDocument document = AsyncTest::run(p.transcribe(
        clip, clip, seconds, QStringLiteral("en-US"), [&](double f) { progress.append(f); }));

    ASSERT_FALSE(document.cues.empty());
    EXPECT_EQ(document.language, QStringLiteral("en-US"));
    EXPECT_EQ(document.capabilities.timing, SubtitleCapabilities::Timing::word);
    EXPECT_TRUE(document.capabilities.confidence);

    // The packaged model hears synthetic speech poorly: some of the spoken words,
    // among others, at increasing times.
    QHash<QString, qint64> firstHeardAt;
    // Starting below zero lets a first word or cue at 0 ms pass the comparisons.
    qint64 previousStart = -1;
    qint64 previousCueStart = -1;
    for (const SubtitleCue &cue : document.cues) {
        // Cue starts must strictly increase, while two words may share a start, hence the weaker
        // check below.
        EXPECT_GT(cue.startMs, previousCueStart);
        previousCueStart = cue.startMs;
        ASSERT_TRUE(cue.words.has_value());
        for (const SubtitleWord &w : *cue.words) {
            EXPECT_GE(w.startMs, previousStart) << w.text.toStdString();
            EXPECT_LT(w.startMs, w.endMs);
            // Half a second of slack past the end of the clip is allowed for the last words.
            EXPECT_LE(w.endMs, qint64(seconds * 1000) + 500);
            previousStart = w.startMs;
            // Words come in time order, so keeping only the first entry gives the earliest time a
            // word was heard. Lower case makes the lookups below independent of spelling.
            if (!firstHeardAt.contains(w.text.toLower()))
                firstHeardAt.insert(w.text.toLower(), w.startMs);
        }
    }
    QStringList found;
    for (const QString &w : SpeechTestSupport::spokenWords) {
        if (firstHeardAt.contains(w))
            found.append(w);
    }
    const std::string heard = QStringList(firstHeardAt.keys()).join(u' ').toStdString();
    // Asserted because the order check below reads the time of "three", and QHash would insert a 0
    // for a key that is not there.
    ASSERT_TRUE(found.contains(QStringLiteral("three"))) << heard;
    EXPECT_GE(found.size(), 3) << heard;
    // Words of the first sentence come before the counting.
    for (const QString &early : {QStringLiteral("like"), QStringLiteral("read"), QStringLiteral("morning")}) {
        if (firstHeardAt.contains(early)) {
            EXPECT_LT(firstHeardAt[early], firstHeardAt[QStringLiteral("three")]) << early.toStdString();
        }
    }

    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 1.0);
    // The last step is left out, because the closing 1.0 may follow at any distance: 0.40, 0.46,
    // 0.97, 1.0 passes although its final step is 0.03. The steps before it must be at least 0.05,
    // which keeps the reports few.
    for (qsizetype i = 1; i + 1 < progress.size(); ++i)
        EXPECT_GE(progress[i] - progress[i - 1], 0.05);
}

TEST_F(AppleSpeechRecognitionPipelineTest, SentencesSeparatedByPausesBecomeOneCueEach)
{
    const auto p = systemPipeline();
    ASSERT_TRUE(p.support().catalog().installedModel(QStringLiteral("en-US")));
    // The second case fills the pauses with noise, so finding them cannot depend on samples that
    // are exactly zero.
    const struct {
        const char *name;
        const char *file;
        std::optional<double> noiseDbfs;
    } cases[] = {
        {"digital silence between sentences", "silent-pauses", std::nullopt},
        {"a noise floor at -50 dBFS throughout", "noise-floor", -50.0},
    };
    for (const auto &c : cases) {
        const auto clip = SpeechTestSupport::speakSentences(QDir(folder.path()), QString::fromUtf8(c.file),
                                                           SpeechTestSupport::nineSentences,
                                                           {.pause = 1.2, .noiseDbfs = c.noiseDbfs});
        ASSERT_TRUE(clip) << c.name;
        const SubtitleDocument document = AsyncTest::run(
            p.transcribe(clip->path, clip->path, clip->seconds, QStringLiteral("en-US"), {}));

        // Each cue lies within the audio of one sentence (give or take the detector's
        // lead and tail), on the clock of the audio, and no cue reaches over a pause.
        std::string cues;
        for (const SubtitleCue &cue : document.cues)
            cues += std::to_string(cue.startMs) + "-" + std::to_string(cue.endMs) + " " + cue.text.toStdString() + "\n";
        // The loop pairs cue and sentence by index, so unequal counts must stop the test first.
        ASSERT_EQ(document.cues.size(), clip->sentences.size()) << c.name << "\n" << cues;
        for (size_t i = 0; i < clip->sentences.size(); ++i) {
            // Sentence bounds are in seconds and cue times in milliseconds. A sentence from 2.0 to
            // 3.5 allows a cue from 1700 to 3800. The 0.3 on either side is well below the 1.2
            // pause, so a cue reaching into the next sentence fails.
            const auto [from, to] = clip->sentences[i];
            const SubtitleCue &cue = document.cues[i];
            EXPECT_GE(cue.startMs, qint64((from - 0.3) * 1000)) << c.name << " sentence " << i << "\n" << cues;
            EXPECT_LE(cue.endMs, qint64((to + 0.3) * 1000)) << c.name << " sentence " << i << "\n" << cues;
        }
    }
}

TEST_F(AppleSpeechRecognitionPipelineTest, SilenceGivesADocumentWithoutCues)
{
    const auto p = systemPipeline();
    ASSERT_TRUE(p.support().catalog().installedModel(QStringLiteral("en-US")));
    const QString silence = folder.filePath(QStringLiteral("silence.wav"));
    // Two seconds of generated digital silence, in mono at 44,100 Hz, unlike the 22,050 Hz of the
    // spoken clips.
    ASSERT_TRUE(TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("anullsrc=r=44100:cl=mono"), QStringLiteral("-t"),
                                   QStringLiteral("2"), silence}));
    QList<double> progress;
    const SubtitleDocument document = AsyncTest::run(p.transcribe(
        silence, silence, 2.0, QStringLiteral("en-US"), [&](double f) { progress.append(f); }));
    EXPECT_TRUE(document.cues.empty());
    // With no cue there are no words to time, so timing is reported by cue.
    EXPECT_EQ(document.capabilities.timing, SubtitleCapabilities::Timing::cue);
    // No result arrives on the way, yet the end is still reported, exactly once.
    EXPECT_EQ(progress, QList<double>{1.0});
}

TEST_F(AppleSpeechRecognitionPipelineTest, TranscribeFailures)
{
    const QString notAudio = folder.filePath(QStringLiteral("notes.wav"));
    {
        // The inner block closes the file, so its text is on disk before a pipeline opens it. Only
        // the name says WAV.
        QFile file(notAudio);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not audio at all");
    }
    const QString clip = spokenClip();
    // What fills the placeholder is not known here, so only the first ten characters of the
    // localised text are compared, in whatever language is active.
    const QString readFailedStart
        = L10nRuntime::text(L10nKeys::Reason::speechReadAudioFailed, {QString()}).left(10);
    // The audio cases use the system's models and a supported language, so that the audio is the
    // only thing left to fail. The other two use a good clip, so that it is the model or the
    // language.
    const struct {
        const char *name;
        QStringList roots;
        QString audio;
        const char *locale;
        Case error;
        QString messagePart;
    } cases[] = {
        {"missing audio", SpeechModelCatalog::defaultRoots(), folder.filePath(QStringLiteral("none.wav")), "en-US",
         Case::speechRecognitionFailed, readFailedStart},
        {"not audio", SpeechModelCatalog::defaultRoots(), notAudio, "en-US", Case::speechRecognitionFailed,
         readFailedStart},
        {"model missing", {noModels.path()}, clip, "en-US", Case::speechResourceUnavailable,
         QStringLiteral("sudo apt install pocketsphinx-en-us")},
        {"Chinese", SpeechModelCatalog::defaultRoots(), clip, "zh-CN", Case::speechLanguageUnsupported,
         QStringLiteral("zh-CN")},
    };
    for (const auto &c : cases) {
        const auto p = pipeline(c.roots);
        try {
            AsyncTest::run(p.transcribe(c.audio, c.audio, 1.0, QString::fromUtf8(c.locale), {}));
            // Coming back without an exception is itself a failure.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const KadrelError &error) {
            EXPECT_EQ(error.errorCase(), c.error) << c.name << ": " << error.what();
            EXPECT_TRUE(error.message().contains(c.messagePart)) << c.name << ": " << error.what();
        }
    }
}

TEST_F(AppleSpeechRecognitionPipelineTest, CancellingMidDecodeEndsCancelledWithNoFurtherProgress)
{
    // How quickly the decoder lets go is measured in bench/OnDeviceSpeechBench.
    const auto p = systemPipeline();
    ASSERT_TRUE(p.support().catalog().installedModel(QStringLiteral("en-US")));
    // The sentence forty times over: minutes of decoding.
    const QString clip = spokenClip();
    const QString longClip = folder.filePath(QStringLiteral("long.wav"));
    // Looping 39 times adds 39 rounds to the first, 40 in all, which matches the duration given to
    // transcribe below. Copying the stream avoids encoding it again.
    ASSERT_TRUE(TestMedia::ffmpeg({QStringLiteral("-stream_loop"), QStringLiteral("39"), QStringLiteral("-i"), clip,
                                   QStringLiteral("-c"), QStringLiteral("copy"), longClip}));

    CancellationToken token;
    bool finished = false;
    bool cancelled = false;
    int progressAfterCancel = 0;
    std::optional<KadrelError> failure;
    // The first report cancels from inside the callback, so the cancel always falls while results
    // are coming in. Reports after that are only counted.
    const auto onProgress = [&](double) {
        if (token.isCancelled()) {
            ++progressAfterCancel;
            return;
        }
        // The first result is in: the decoder is busy with the rest.
        token.cancel();
    };
    // The coroutine uses the captures held in this lambda object after it suspends, so the lambda
    // needs a name and must live until the run has ended.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            auto transcribing = p.transcribe(longClip, longClip, 40 * wavSeconds(clip), QStringLiteral("en-US"),
                                             onProgress, token);
            co_await transcribing;
        } catch (const CancellationError &) {
            // Cancelling is told apart from failing: a KadrelError is kept in `failure` and fails
            // the test below.
            cancelled = true;
        } catch (const KadrelError &error) {
            failure = error;
        }
        finished = true;
    };
    // Keeps the task in a named variable while the event loop is driven below.
    auto running = run();

    // Waits up to 240,000 ms, four minutes, since decoding up to the first result may be slow on a
    // busy machine.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return finished; }, 240000));
    // The cancel came from the first result: the run did not end before one arrived.
    ASSERT_TRUE(token.isCancelled()) << "ended before any result";
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(failure.has_value()) << (failure ? failure->what() : "");
    EXPECT_EQ(progressAfterCancel, 0) << "the decoder went on reporting after the cancel";
}

} // namespace
