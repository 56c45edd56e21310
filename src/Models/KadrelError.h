#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <string>

// The one error of the application's services. Each case names what failed and
// most carry a detail text already written for the user. The message is made
// from the interface texts every time it is asked for, so an error kept for
// later reads in the language active when it is shown.
class KadrelError : public std::exception
{
public:
    enum class Case {
        toolNotFound,
        processLaunchFailed,
        processStalled,
        processTerminatedBySignal,
        ffprobeFailed,
        ffprobeParseFailed,
        metadataSnapshotFailed,
        fileIOFailed,
        projectInvariantViolated,
        exportFailed,
        noAudioTrack,
        fileAlreadyExists,
        userCancelled,
        unsupportedCodec,
        ossUploadFailed,
        ossPresignFailed,
        asrSubmitFailed,
        asrPollFailed,
        subtitleFileNotFound,
        subtitleRecognizeBusy,
        speechPermissionDenied,
        speechLanguageUnsupported,
        speechResourceUnavailable,
        speechRecognitionFailed,
        waveformFailed,
        proxyVideoFailed,
        hardwareEncoderUnavailable,
        cloudPrecheck,
        exportSettingsUnavailable,
        // The video is no longer at its path (deleted or moved); carries the path.
        sourceMissing,
    };

    static KadrelError toolNotFound(const QString &detail) { return KadrelError(Case::toolNotFound, detail); }
    static KadrelError processLaunchFailed(const QString &detail) { return KadrelError(Case::processLaunchFailed, detail); }
    static KadrelError processStalled(const QString &detail) { return KadrelError(Case::processStalled, detail); }
    static KadrelError processTerminatedBySignal() { return KadrelError(Case::processTerminatedBySignal); }
    static KadrelError ffprobeFailed(const QString &detail) { return KadrelError(Case::ffprobeFailed, detail); }
    static KadrelError ffprobeParseFailed(const QString &detail) { return KadrelError(Case::ffprobeParseFailed, detail); }
    static KadrelError metadataSnapshotFailed(const QString &detail) { return KadrelError(Case::metadataSnapshotFailed, detail); }
    static KadrelError fileIOFailed(const QString &detail) { return KadrelError(Case::fileIOFailed, detail); }
    static KadrelError projectInvariantViolated(const QString &detail) { return KadrelError(Case::projectInvariantViolated, detail); }
    static KadrelError exportFailed(const QString &detail) { return KadrelError(Case::exportFailed, detail); }
    static KadrelError noAudioTrack() { return KadrelError(Case::noAudioTrack); }
    static KadrelError fileAlreadyExists(const QString &detail) { return KadrelError(Case::fileAlreadyExists, detail, {detail}); }
    // Every existing file a run would write over, in its order; the detail is the first.
    static KadrelError filesAlreadyExist(const QStringList &paths) { return KadrelError(Case::fileAlreadyExists, paths.value(0), paths); }
    static KadrelError userCancelled() { return KadrelError(Case::userCancelled); }
    static KadrelError unsupportedCodec(const QString &detail) { return KadrelError(Case::unsupportedCodec, detail); }
    static KadrelError ossUploadFailed(const QString &detail) { return KadrelError(Case::ossUploadFailed, detail); }
    static KadrelError ossPresignFailed(const QString &detail) { return KadrelError(Case::ossPresignFailed, detail); }
    static KadrelError asrSubmitFailed(const QString &detail) { return KadrelError(Case::asrSubmitFailed, detail); }
    static KadrelError asrPollFailed(const QString &detail) { return KadrelError(Case::asrPollFailed, detail); }
    static KadrelError subtitleFileNotFound() { return KadrelError(Case::subtitleFileNotFound); }
    static KadrelError subtitleRecognizeBusy() { return KadrelError(Case::subtitleRecognizeBusy); }
    static KadrelError speechPermissionDenied() { return KadrelError(Case::speechPermissionDenied); }
    static KadrelError speechLanguageUnsupported(const QString &detail) { return KadrelError(Case::speechLanguageUnsupported, detail); }
    static KadrelError speechResourceUnavailable(const QString &detail) { return KadrelError(Case::speechResourceUnavailable, detail); }
    static KadrelError speechRecognitionFailed(const QString &detail) { return KadrelError(Case::speechRecognitionFailed, detail); }
    static KadrelError waveformFailed(const QString &detail) { return KadrelError(Case::waveformFailed, detail); }
    static KadrelError proxyVideoFailed(const QString &detail) { return KadrelError(Case::proxyVideoFailed, detail); }
    static KadrelError hardwareEncoderUnavailable(const QStringList &segmentNames) { return KadrelError(Case::hardwareEncoderUnavailable, {}, segmentNames); }
    static KadrelError cloudPrecheck(const QString &detail) { return KadrelError(Case::cloudPrecheck, detail); }
    static KadrelError exportSettingsUnavailable() { return KadrelError(Case::exportSettingsUnavailable); }
    static KadrelError sourceMissing(const QString &path) { return KadrelError(Case::sourceMissing, path); }

    Case errorCase() const { return m_case; }
    // The detail text of a case with a text payload (empty otherwise).
    const QString &detail() const { return m_detail; }
    // The segment names of hardwareEncoderUnavailable.
    const QStringList &segmentNames() const { return m_names; }
    // The existing files of fileAlreadyExists.
    const QStringList &paths() const { return m_names; }

    // The user-facing message in the current interface language.
    QString message() const;
    // The same message, UTF-8; valid until the next call on this object.
    const char *what() const noexcept override;

    // The case's name as written in code ("fileIOFailed"), for logs and tests.
    static const char *caseName(Case c);

private:
    // `names`: the segment names of hardwareEncoderUnavailable, the paths of fileAlreadyExists.
    explicit KadrelError(Case c, QString detail = {}, QStringList names = {})
        : m_case(c), m_detail(std::move(detail)), m_names(std::move(names))
    {
    }

    Case m_case;
    QString m_detail;
    QStringList m_names;
    mutable std::string m_whatBuffer;
};
