/*
 * Guides a recognition whose result is filled in by hand: it exports a video's audio, writes a
 * subtitle template beside it, reads the filled-in file back and saves it as the video's document.
 * The normal path is configure(), exportAudio(), selectResult(), commitImport(), each leaving its
 * result in members that the next one reads. reset() raises m_generation, and exportAudio() and
 * selectResult() drop their outcome if that number changed while they were suspended. Reading and
 * saving documents run on worker threads that use copies of the members' values.
 */
#include "Services/Subtitle/ManualRecognitionWorkflow.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Foundation/JsonFileWriter.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Models/Subtitle/SubtitleDecodingError.h"
#include "Planning/ExportParamsBuilder.h"
#include "Services/Subtitle/SubtitleAudioExporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleImporter.h"
#include "Services/Subtitle/SubtitleImportValidator.h"
#include "Services/Subtitle/SubtitleTemplateGenerator.h"
#include "Services/Video/VideoService.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include <cmath>
#include <exception>
#include <variant>

namespace {

// Rethrows to recover the type. Handlers are tried in order, so std::exception must stay behind
// the specific types: a type derived from it would otherwise lose its own message.
QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const KadrelError &e) {
        return e.message();
    } catch (const JsonWriteError &e) {
        return e.message();
    } catch (const SubtitleDecodingError &e) {
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool isCancellation(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError &) {
        return true;
    } catch (...) {
        return false;
    }
}

// True for a file that is not one of our empty templates: the user's filled-in
// result (or something else entirely) that a fresh template must not replace.
bool holdsUserContent(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    QFile file(path);
    // Doubt counts as user content: a file that cannot be opened, is too large or does not decode
    // is kept. Only one that decodes to no cues may be replaced. Testing the size first keeps a
    // huge file from being read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > SubtitleImporter::maxFileBytes)
        return true;
    try {
        return !SubtitleDocument::decode(file.readAll()).cues.empty();
    } catch (...) {
        return true;
    }
}

// The chosen name with its last extension replaced (or one appended).
QString withExtension(const QString &path, const QString &extension)
{
    // For mp3, "talk.MP3" stays as it is because case is ignored, "talk" becomes "talk.mp3", and
    // "talk.v2.wav" loses its last 3 characters and becomes "talk.v2.mp3".
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.toLower() == extension.toLower())
        return path;
    if (suffix.isEmpty())
        return path + QLatin1Char('.') + extension;
    return path.left(path.size() - suffix.size()) + extension;
}

// Carries either a value or the exception out of a worker thread; test `error` before using
// `value`.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

} // namespace

ManualRecognitionWorkflow::ManualRecognitionWorkflow(const SubtitleAudioExporter &audioExporter,
                                                     const SubtitleDocumentRepository &repository,
                                                     VideoService &videoService, QObject *parent)
    : QObject(parent), m_audioExporter(audioExporter), m_repository(repository), m_videoService(videoService)
{
}

// Only the last extension is dropped: "/a/talk.v2.mp3" gives "/a/talk.v2-subtitle.json". Exports
// that differ only in that extension therefore share one template.
QString ManualRecognitionWorkflow::templatePathFor(const QString &audioPath)
{
    const QFileInfo info(audioPath);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-subtitle.json");
}

void ManualRecognitionWorkflow::configure(const QString &videoPath, double durationSeconds)
{
    if (m_videoPath == videoPath && m_durationSeconds == durationSeconds)
        return;
    if (m_videoPath != videoPath) {
        m_videoPath = videoPath;
        Q_EMIT videoPathChanged();
    }
    if (!(m_durationSeconds == durationSeconds)) {
        m_durationSeconds = durationSeconds;
        Q_EMIT durationSecondsChanged();
    }
    // A new duration alone also starts over, because both the template and the validation of the
    // result are made with it.
    reset();
}

void ManualRecognitionWorkflow::reset()
{
    // Makes suspended exports and reads stale: they run on, but return without touching the state.
    // They will not clear the busy flag either, so that happens below.
    ++m_generation;
    setStep(Step::exportAudio);
    setAudioPath(std::nullopt);
    setTemplatePath(std::nullopt);
    setPreparation(std::nullopt);
    setBusy(false);
    setErrorMessage(std::nullopt);
}

void ManualRecognitionWorkflow::goTo(Step step)
{
    // Does not check that the step's inputs exist; writeTemplate() and commitImport() test for
    // what they need themselves.
    setStep(step);
}

std::optional<qint64> ManualRecognitionWorkflow::durationMs() const
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative values.
    if (!(m_durationSeconds > 0))
        return std::nullopt;
    return SubtitleTemplateGenerator::millisecondsOf(m_durationSeconds);
}

QCoro::Task<QString> ManualRecognitionWorkflow::audioFileExtension(ManualRecognitionAudioQuality quality)
{
    if (quality != ManualRecognitionAudioQuality::source)
        co_return QStringLiteral("mp3");
    if (!m_videoPath)
        co_return QStringLiteral("mka");
    auto probing = m_videoService.audioCodec(*m_videoPath);
    const QString codec = co_await std::move(probing);
    // Subtitles made from this file must line up with the video's sound: the
    // file keeps the time the encoder's first samples take.
    QString extension = ExportParamsBuilder::delayKeepingAudioFileExtension(codec);
    // withExtension() adds its own dot, so ".m4a" has to arrive there as "m4a".
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    co_return extension;
}

QCoro::Task<void> ManualRecognitionWorkflow::exportAudio(QString chosenPath, ManualRecognitionAudioQuality quality,
                                                         bool replaceRenamedTarget)
{
    if (!m_videoPath)
        co_return;
    // The object may be deleted while the coroutine is suspended, so after each co_await `self` is
    // tested before any member is used.
    const QPointer<ManualRecognitionWorkflow> self(this);
    const quint64 generation = m_generation;
    const QString videoPath = *m_videoPath;
    setBusy(true);
    setErrorMessage(std::nullopt);

    auto extensionTask = audioFileExtension(quality);
    const QString extension = co_await std::move(extensionTask);
    // `self` comes first because m_generation is itself a member. The busy flag needs no clearing
    // on this path: whoever raised the generation did that in reset().
    if (!self || generation != m_generation)
        co_return;
    const QString target = withExtension(chosenPath, extension);
    // Guards only a name the caller did not choose: "talk.wav" exported as mp3 lands on
    // "talk.mp3", and a file already there stops the export unless replacing it was allowed. An
    // unchanged name goes ahead even if the file exists.
    if (target != chosenPath && QFileInfo::exists(target) && !replaceRenamedTarget) {
        setErrorMessage(KadrelError::fileAlreadyExists(target).message());
        setBusy(false);
        co_return;
    }

    const SubtitleAudioExporter::ExportMode mode =
        quality == ManualRecognitionAudioQuality::source ? SubtitleAudioExporter::ExportMode::source()
        : quality == ManualRecognitionAudioQuality::kbps32 ? SubtitleAudioExporter::ExportMode::mp3(32)
                                                           : SubtitleAudioExporter::ExportMode::mp3(64);
    // The exception is kept rather than handled in the catch, so that success and failure pass the
    // same check for a deleted or reset workflow.
    std::exception_ptr failure;
    try {
        auto exporting = m_audioExporter.exportAudio(videoPath, target, mode);
        co_await std::move(exporting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        // A cancelled export ends quietly, without a message.
        if (!isCancellation(failure))
            setErrorMessage(describe(failure));
        setBusy(false);
        co_return;
    }

    // Must precede writeTemplate(), which derives the template's path from it. If the template
    // fails, the audio path stays set, so regenerateTemplate() can try again, but the step does
    // not advance.
    setAudioPath(target);
    try {
        writeTemplate(TemplateWrite::keepFilledIn);
        setStep(Step::fillResult);
    } catch (...) {
        setErrorMessage(describe(std::current_exception()));
    }
    setBusy(false);
}

// Overwrites the template without looking for user content. It turns failures into the error
// message and leaves the step alone.
void ManualRecognitionWorkflow::regenerateTemplate()
{
    try {
        writeTemplate(TemplateWrite::replace);
        setErrorMessage(std::nullopt);
    } catch (...) {
        setErrorMessage(describe(std::current_exception()));
    }
}

void ManualRecognitionWorkflow::writeTemplate(TemplateWrite mode)
{
    if (!m_videoPath)
        return;
    if (!m_audioPath)
        throw KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Reason::audioExportFirst));
    const QString path = templatePathFor(*m_audioPath);
    if (mode == TemplateWrite::keepFilledIn && holdsUserContent(path)) {
        // A result the user already filled in beside an earlier export of the
        // same audio is their work: keep it rather than replace it with a blank.
        qCInfo(AppLog::subtitle, "手动识别模板已存在且已填写，保留原文件: %s", qUtf8Printable(path));
        setTemplatePath(path);
        return;
    }
    SubtitleCapabilities capabilities;
    capabilities.timing = SubtitleCapabilities::Timing::cue;
    // A duration that is zero, negative or NaN is passed on as none.
    const SubtitleDocument document = SubtitleTemplateGenerator::makeTemplate(
        *m_videoPath, m_durationSeconds > 0 ? std::optional(m_durationSeconds) : std::nullopt,
        QStringLiteral("zh-CN"), capabilities);
    SubtitleTemplateGenerator::write(document, path);
    // Published only after the write succeeded; if it throws, the previous template path stands.
    setTemplatePath(path);
    qCInfo(AppLog::subtitle, "手动识别模板已生成: %s", qUtf8Printable(path));
}

QCoro::Task<void> ManualRecognitionWorkflow::selectResult(QString resultPath)
{
    if (!m_videoPath)
        co_return;
    const QPointer<ManualRecognitionWorkflow> self(this);
    const quint64 generation = m_generation;
    const QString videoPath = *m_videoPath;
    const std::optional<qint64> duration = durationMs();
    setBusy(true);
    setErrorMessage(std::nullopt);

    // The lambda captures copies and no `this`, so it stays valid if the workflow is deleted or
    // reset meanwhile.
    QFuture<Outcome<SubtitleImportPreparation>> reading =
        QtConcurrent::run([resultPath, videoPath, duration]() -> Outcome<SubtitleImportPreparation> {
            Outcome<SubtitleImportPreparation> outcome;
            try {
                const SubtitleImportSource source = SubtitleImporter::read(resultPath, videoPath, duration);
                outcome.value = SubtitleImportValidator::validate(source, videoPath, duration);
            } catch (...) {
                // Returned as data, because QtConcurrent replaces exceptions not derived from
                // QException with QUnhandledException, and describe() would no longer see the real
                // type.
                outcome.error = std::current_exception();
            }
            return outcome;
        });
    Outcome<SubtitleImportPreparation> outcome = co_await reading;
    if (!self || generation != m_generation)
        co_return;
    if (outcome.error) {
        setErrorMessage(describe(outcome.error));
        setBusy(false);
        // The error is both shown and thrown on, unlike in exportAudio(), so whoever awaits this
        // must be ready to catch it.
        std::rethrow_exception(outcome.error);
    }
    // Set before the step changes, so a listener to stepChanged already finds it. Its report may
    // still forbid the import, which commitImport() checks.
    setPreparation(std::move(outcome.value));
    setStep(Step::importResult);
    setBusy(false);
}

QCoro::Task<std::optional<SubtitleDocument>> ManualRecognitionWorkflow::commitImport()
{
    if (!m_preparation || !m_preparation->report.canImport() || !m_videoPath)
        co_return std::nullopt;
    const QPointer<ManualRecognitionWorkflow> self(this);
    // Copied because a reset() during the save clears m_preparation.
    const SubtitleDocument document = m_preparation->document;
    const QString videoPath = *m_videoPath;
    // The worker gets this pointer and not `this`: the workflow may be deleted during the save,
    // but the repository must outlive it.
    const SubtitleDocumentRepository *repository = &m_repository;
    setBusy(true);
    setErrorMessage(std::nullopt);

    QFuture<std::exception_ptr> saving = QtConcurrent::run([repository, document, videoPath]() -> std::exception_ptr {
        try {
            repository->save(document, videoPath);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    });
    const std::exception_ptr failure = co_await saving;
    // The caller then gets none, even though the save itself may have succeeded.
    if (!self)
        co_return std::nullopt;
    setBusy(false);
    if (failure) {
        setErrorMessage(describe(failure));
        co_return std::nullopt;
    }
    co_return document;
}

// Like most setters below, it signals only a real change, and assigns first so that slots read the
// new value.
void ManualRecognitionWorkflow::setStep(Step step)
{
    if (m_step == step)
        return;
    m_step = step;
    Q_EMIT stepChanged();
}

void ManualRecognitionWorkflow::setAudioPath(const std::optional<QString> &path)
{
    if (m_audioPath == path)
        return;
    m_audioPath = path;
    Q_EMIT audioPathChanged();
}

void ManualRecognitionWorkflow::setTemplatePath(const std::optional<QString> &path)
{
    if (m_templatePath == path)
        return;
    m_templatePath = path;
    Q_EMIT templatePathChanged();
}

// Signals on each call without comparing, so a reset() emits even when there was no preparation.
void ManualRecognitionWorkflow::setPreparation(std::optional<SubtitleImportPreparation> preparation)
{
    m_preparation = std::move(preparation);
    Q_EMIT preparationChanged();
}

void ManualRecognitionWorkflow::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void ManualRecognitionWorkflow::setErrorMessage(const std::optional<QString> &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}
