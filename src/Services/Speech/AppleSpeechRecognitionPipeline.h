#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/KadrelError.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Services/FFmpegRunner.h"
#include "Services/Speech/AppleSpeechSupport.h"

#include <QCoroTask>
#include <QString>

#include <functional>

// Recognition with pocketsphinx, the on-device back end here (the name follows
// its stored id, "appleSpeech").
//
// Gets the on-device recogniser ready for a locale and transcribes an audio file
// with it into a subtitle document.
//
// `prepare` (permission, then the model) comes first, `transcribe` after it. The
// audio is decoded by ffmpeg to 16 kHz mono samples and fed to the decoder in
// chunks on worker threads; the caller's thread only collects the results between
// chunks. Cancelling the token stops the decoder within one chunk.
class AppleSpeechRecognitionPipeline
{
public:
    // A fraction from 0 to 1; called on the caller's thread.
    using ProgressCallback = std::function<void(double)>;
    // A ready-made stage text in the interface language; called on the caller's thread.
    using StageCallback = std::function<void(const QString &)>;

    // Decoder input per hop to a worker thread, and per cancellation check within it.
    struct Chunking {
        qsizetype samplesPerHop = 16000;
        qsizetype samplesPerCheck = 1600;
    };

    explicit AppleSpeechRecognitionPipeline(FFmpegRunner runner, AppleSpeechSupport support = AppleSpeechSupport());

    const AppleSpeechSupport &support() const { return m_support; }

    // Permission and model; fails with the KadrelError that says what is missing.
    QCoro::Task<void> prepare(QString locale, ProgressCallback onProgress, StageCallback onStage,
                              CancellationToken cancellation = CancellationToken::none()) const;
    // Returns when recognition is permitted; speechPermissionDenied otherwise.
    QCoro::Task<void> ensureAuthorization() const;
    // Returns when the locale's model is installed (announcing "ready"). A model
    // that is not installed cannot be fetched: that fails at once with
    // speechResourceUnavailable and a hint naming the package to install; a
    // language without a model fails with speechLanguageUnsupported.
    QCoro::Task<void> ensureAssets(QString locale, ProgressCallback onProgress, StageCallback onStage,
                                   CancellationToken cancellation = CancellationToken::none()) const;

    // Recognises the speech of `audioPath` and describes `videoPath` with it.
    // Progress is the end of each result over `durationSeconds`, reported in steps of
    // at least 5 points as results arrive, and 1.0 at the end. Fails with
    // CancellationError when cancelled, speechRecognitionFailed when the audio cannot
    // be read or decoding fails, and the model errors of ensureAssets.
    QCoro::Task<SubtitleDocument> transcribe(QString audioPath, QString videoPath, double durationSeconds,
                                             QString locale, ProgressCallback onProgress,
                                             CancellationToken cancellation = CancellationToken::none()) const;

    // The failure for a packaged model that is not installed: names the package.
    static KadrelError modelNotInstalled(const SpeechModelCatalog::Package &package);

private:
    KadrelError missingModel(const QString &locale) const;

    FFmpegRunner m_runner;
    AppleSpeechSupport m_support;
    Chunking m_chunking;
};
