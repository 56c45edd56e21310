#pragma once

#include "Models/Subtitle/ManualRecognitionAudioQuality.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Services/Subtitle/SubtitleImportPreparation.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class SubtitleAudioExporter;
class SubtitleDocumentRepository;
class VideoService;

// The three steps of producing a video's subtitles with a recogniser outside
// the application: export the audio (with an empty template beside it), let the
// user fill a result, then read, review and store that result as the video's
// subtitle document. Lives on the interface thread; file reading, parsing and
// saving run on worker threads. Each field's signal fires only on a real change.
class ManualRecognitionWorkflow : public QObject
{
    Q_OBJECT

public:
    enum class Step { exportAudio = 0, fillResult = 1, importResult = 2 };

    ManualRecognitionWorkflow(const SubtitleAudioExporter &audioExporter, const SubtitleDocumentRepository &repository,
                              VideoService &videoService, QObject *parent = nullptr);

    Step step() const { return m_step; }
    const std::optional<QString> &audioPath() const { return m_audioPath; }
    const std::optional<QString> &templatePath() const { return m_templatePath; }
    const std::optional<SubtitleImportPreparation> &preparation() const { return m_preparation; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &videoPath() const { return m_videoPath; }
    double durationSeconds() const { return m_durationSeconds; }

    // Binds the workflow to the open video; the same video and duration keep
    // the progress, anything else starts over.
    void configure(const QString &videoPath, double durationSeconds);
    void reset();
    void goTo(Step step);

    // The extension (without a dot) the exported audio will have.
    QCoro::Task<QString> audioFileExtension(ManualRecognitionAudioQuality quality);

    // Exports to the chosen file, its extension forced to the quality's. When
    // that changes the name and a file of the new name exists, nothing is
    // written unless `replaceRenamedTarget` (the user was asked only about the
    // name they chose). Never throws: the outcome shows in the fields.
    QCoro::Task<void> exportAudio(QString chosenPath, ManualRecognitionAudioQuality quality,
                                  bool replaceRenamedTarget = false);
    // Writes the template again for the current audio, replacing the file.
    void regenerateTemplate();
    // Reads and validates the filled-in result; throws the reader's error after
    // showing it.
    QCoro::Task<void> selectResult(QString resultPath);
    // Stores the prepared document as the video's subtitles; none when nothing was stored.
    QCoro::Task<std::optional<SubtitleDocument>> commitImport();

    // "<folder>/<audio name without extension>-subtitle.json".
    static QString templatePathFor(const QString &audioPath);

Q_SIGNALS:
    void stepChanged();
    void audioPathChanged();
    void templatePathChanged();
    void preparationChanged();
    void busyChanged();
    void errorMessageChanged();
    void videoPathChanged();
    void durationSecondsChanged();

private:
    enum class TemplateWrite { replace, keepFilledIn };

    void setStep(Step step);
    void setAudioPath(const std::optional<QString> &path);
    void setTemplatePath(const std::optional<QString> &path);
    void setPreparation(std::optional<SubtitleImportPreparation> preparation);
    void setBusy(bool busy);
    void setErrorMessage(const std::optional<QString> &message);
    std::optional<qint64> durationMs() const;
    // Throws; does nothing without a video.
    void writeTemplate(TemplateWrite mode);

    const SubtitleAudioExporter &m_audioExporter;
    const SubtitleDocumentRepository &m_repository;
    VideoService &m_videoService;

    Step m_step = Step::exportAudio;
    std::optional<QString> m_audioPath;
    std::optional<QString> m_templatePath;
    std::optional<SubtitleImportPreparation> m_preparation;
    bool m_busy = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_videoPath;
    double m_durationSeconds = 0;
    // Raised by every reset: work started for an earlier video or duration
    // does not land on the current one.
    quint64 m_generation = 0;
};
