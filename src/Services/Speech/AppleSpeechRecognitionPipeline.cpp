/*
 * Checks permission and model, then turns an audio file into a subtitle document. transcribe has
 * ffmpeg write raw samples to a temporary directory, loads the decoder on a worker thread, and
 * runs one hop after another until the samples end, gathering the results for the mapper. Decoder,
 * sample file and abort flag live in one shared object that the worker lambdas hold too. The
 * coroutines use members through `this`, so the pipeline must outlive the tasks it returns.
 */
#include "Services/Speech/AppleSpeechRecognitionPipeline.h"

#include "Foundation/CancellationError.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nKeys/SubtitleLog.h"
#include "Localization/L10nRuntime.h"
#include "Planning/RecognitionAudioCommand.h"
#include "Services/Speech/AppleSpeechSubtitleMapper.h"
#include "Services/Speech/PocketSphinxDecoder.h"
#include "Services/Speech/SpeechAuthorization.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <atomic>
#include <exception>
#include <memory>

namespace {

// The decoding state shared with the worker threads. A worker may still hold it
// after the transcription was abandoned, so it owns everything it touches.
struct DecodeWork {
    std::unique_ptr<PocketSphinxDecoder> decoder;
    QFile samples;
    std::atomic<bool> abort{false};
};

// What one hop hands back to the awaiting coroutine. An aborted hop comes back unfinished and
// without an error, just like one that has more samples to read, so the token must be checked
// before this is used.
struct HopOutcome {
    std::vector<SpeechTranscriptionResult> results;
    bool finished = false;
    std::exception_ptr error;
};

// Feeds the decoder up to one hop of samples, testing the abort flag before each read: with the
// default sizes, 16000 samples in reads of 1600 make ten tests. The file position and the
// decoder's state carry over to the next hop, so two hops must not run at the same time on one
// DecodeWork.
HopOutcome decodeHop(DecodeWork &work, AppleSpeechRecognitionPipeline::Chunking chunking)
{
    HopOutcome outcome;
    try {
        QByteArray buffer;
        qsizetype fed = 0;
        while (fed < chunking.samplesPerHop) {
            if (work.abort.load())
                return outcome;
            const qsizetype want = std::min(chunking.samplesPerCheck, chunking.samplesPerHop - fed);
            buffer = work.samples.read(want * qsizetype(sizeof(qint16)));
            const qsizetype count = buffer.size() / qsizetype(sizeof(qint16));
            if (count > 0)
                work.decoder->process(reinterpret_cast<const qint16 *>(buffer.constData()), count, outcome.results);
            fed += count;
            // A short read means the end of the file or a read error, and error() tells them
            // apart. With 32000 samples, two hops are filled exactly; the third reads 0 samples,
            // which is less than 1600, and finishes the decoder.
            if (count < want) {
                if (work.samples.error() != QFileDevice::NoError)
                    throw KadrelError::speechRecognitionFailed(work.samples.errorString());
                work.decoder->finish(outcome.results);
                outcome.finished = true;
                return outcome;
            }
        }
    } catch (...) {
        // Kept as a value so that transcribe can check for a cancel before it rethrows.
        outcome.error = std::current_exception();
    }
    return outcome;
}

} // namespace

AppleSpeechRecognitionPipeline::AppleSpeechRecognitionPipeline(FFmpegRunner runner, AppleSpeechSupport support)
    : m_runner(std::move(runner)), m_support(std::move(support))
{
}

KadrelError AppleSpeechRecognitionPipeline::modelNotInstalled(const SpeechModelCatalog::Package &package)
{
    return KadrelError::speechResourceUnavailable(
        L10nRuntime::text(L10nKeys::Reason::speechModelNotInstalled, {package.packageName, package.packageName}));
}

// Chooses the error for a locale without an installed model: if the catalog has a package for it,
// the user can install that one; otherwise the language is reported as unsupported.
KadrelError AppleSpeechRecognitionPipeline::missingModel(const QString &locale) const
{
    if (const auto package = m_support.catalog().package(locale))
        return modelNotInstalled(*package);
    return KadrelError::speechLanguageUnsupported(locale);
}

QCoro::Task<void> AppleSpeechRecognitionPipeline::prepare(QString locale, ProgressCallback onProgress,
                                                          StageCallback onStage, CancellationToken cancellation) const
{
    // Permission comes first, so a refusal ends the preparation before the catalog is consulted.
    co_await ensureAuthorization();
    co_await ensureAssets(std::move(locale), std::move(onProgress), std::move(onStage), cancellation);
}

QCoro::Task<void> AppleSpeechRecognitionPipeline::ensureAuthorization() const
{
    switch (SpeechAuthorization::status()) {
    case SpeechAuthorization::Status::authorized:
        co_return;
    // The one state in which the user is asked. An answer other than authorized, restricted
    // included, ends as a denial.
    case SpeechAuthorization::Status::notDetermined: {
        auto asking = SpeechAuthorization::request();
        const auto answer = co_await asking;
        if (answer == SpeechAuthorization::Status::authorized)
            co_return;
        throw KadrelError::speechPermissionDenied();
    }
    case SpeechAuthorization::Status::denied:
    case SpeechAuthorization::Status::restricted:
        break;
    }
    throw KadrelError::speechPermissionDenied();
}

QCoro::Task<void> AppleSpeechRecognitionPipeline::ensureAssets(QString locale, ProgressCallback, StageCallback onStage,
                                                               CancellationToken cancellation) const
{
    const SpeechModelCatalog &catalog = m_support.catalog();
    if (!catalog.isAvailable())
        throw KadrelError::speechResourceUnavailable(L10nRuntime::text(L10nKeys::Reason::speechDeviceUnsupported));
    cancellation.throwIfCancelled();
    switch (catalog.status(locale)) {
    case SpeechModelCatalog::AssetStatus::unsupported:
        throw KadrelError::speechLanguageUnsupported(locale);
    case SpeechModelCatalog::AssetStatus::installed:
        // Stored in the settings, so that later availability checks can answer ready for this
        // locale without asking the catalog for its status.
        m_support.markLocaleReady(locale);
        if (onStage)
            onStage(L10nRuntime::text(L10nKeys::SubtitleLog::stageReady));
        co_return;
    case SpeechModelCatalog::AssetStatus::supported:
        // Models come from the distribution's packages and are never fetched by the
        // application: there is nothing to wait for, only a package to name.
        throw missingModel(locale);
    case SpeechModelCatalog::AssetStatus::downloading:
        break;
    }
    throw KadrelError::speechResourceUnavailable(L10nRuntime::text(L10nKeys::Reason::speechResourceStatusUnknown));
}

QCoro::Task<SubtitleDocument> AppleSpeechRecognitionPipeline::transcribe(QString audioPath, QString videoPath,
                                                                         double durationSeconds, QString locale,
                                                                         ProgressCallback onProgress,
                                                                         CancellationToken cancellation) const
{
    // Looked up here as well, because the decoder needs the model's files and the model may have
    // gone since prepare ran.
    const auto model = m_support.catalog().installedModel(locale);
    if (!model)
        throw missingModel(locale);

    const auto readFailed = [](const QString &description) {
        return KadrelError::speechRecognitionFailed(
            L10nRuntime::text(L10nKeys::Reason::speechReadAudioFailed, {description}));
    };
    if (!QFileInfo(audioPath).isFile())
        throw readFailed(KadrelError::fileIOFailed(audioPath).message());

    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw readFailed(KadrelError::fileIOFailed(scratch.path()).message());
    const QString samplesPath = scratch.filePath(QStringLiteral("samples-16k.raw"));

    auto work = std::make_shared<DecodeWork>();
    // The callback just sets an atomic flag, which decodeHop polls. It holds its own reference to
    // the work, so it does not depend on this coroutine's frame.
    CancellationRegistration stopDecoder(cancellation, [work] { work->abort.store(true); });
    std::vector<SpeechTranscriptionResult> results;
    try {
        cancellation.throwIfCancelled();
        // The recogniser reads 16 kHz mono signed 16-bit samples.
        const QStringList args = RecognitionAudioCommand::samplesArguments(
            QFileInfo(audioPath).absoluteFilePath(), samplesPath, PocketSphinxDecoder::sampleRate);
        try {
            auto stream = m_runner.run(args, cancellation);
            // The items of the stream are not used; running through them is how the coroutine
            // waits for ffmpeg to end. The samples must be complete before they are read, since a
            // short read counts as the end of the audio.
            auto it = co_await stream.begin();
            while (it != stream.end())
                co_await ++it;
        } catch (const KadrelError &error) {
            throw readFailed(error.message());
        }
        cancellation.throwIfCancelled();
        work->samples.setFileName(samplesPath);
        if (!work->samples.open(QIODevice::ReadOnly))
            throw readFailed(work->samples.errorString());

        // Loading runs on a worker thread to keep the caller's thread free. The model's files are
        // copied into the lambda, and a failure comes back as a value that is rethrown below.
        QFuture<std::exception_ptr> loading = QtConcurrent::run([work, files = *model]() -> std::exception_ptr {
            try {
                work->decoder = std::make_unique<PocketSphinxDecoder>(files);
            } catch (...) {
                return std::current_exception();
            }
            return nullptr;
        });
        if (const std::exception_ptr error = co_await loading)
            std::rethrow_exception(error);
        cancellation.throwIfCancelled();

        // Starts below zero so that the first result is reported even at fraction 0. For 100
        // seconds of audio and results ending at 3, 6 and 9 seconds, 0.03 is reported, 0.06 is
        // skipped as only 0.03 further on, and 0.09 is reported.
        double lastReported = -1.0;
        const Chunking chunking = m_chunking;
        for (bool finished = false; !finished;) {
            QFuture<HopOutcome> hop = QtConcurrent::run([work, chunking] { return decodeHop(*work, chunking); });
            // Each hop is awaited before the next one starts, which keeps the samples in order and
            // the decoder in the hands of one thread at a time.
            HopOutcome outcome = co_await hop;
            // Has to precede the use of the outcome: after an abort `finished` is still false, and
            // the loop would go on to start another hop.
            cancellation.throwIfCancelled();
            if (outcome.error)
                std::rethrow_exception(outcome.error);
            finished = outcome.finished;
            for (auto &result : outcome.results) {
                // Read before the result is moved from on the next line.
                const double end = result.range.end;
                results.push_back(std::move(result));
                if (durationSeconds > 0 && onProgress) {
                    const double fraction = std::clamp(end / durationSeconds, 0.0, 1.0);
                    if (!std::isnan(fraction) && fraction - lastReported >= 0.05) {
                        onProgress(fraction);
                        lastReported = fraction;
                    }
                }
            }
        }
        if (onProgress)
            onProgress(1.0);
    } catch (const CancellationError &) {
        throw;
    } catch (const KadrelError &) {
        // A step that is cut short by a cancel may fail with an error of its own. The token
        // decides, so the caller sees a cancellation rather than a failed recognition.
        if (cancellation.isCancelled())
            throw CancellationError();
        throw;
    } catch (const std::exception &error) {
        if (cancellation.isCancelled())
            throw CancellationError();
        throw KadrelError::speechRecognitionFailed(QString::fromUtf8(error.what()));
    }
    co_return AppleSpeechSubtitleMapper::makeDocument(results, videoPath, durationSeconds, locale);
}
