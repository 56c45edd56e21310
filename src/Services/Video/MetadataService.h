#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/KadrelError.h"
#include "Platform/ToolLocator.h"
#include "Services/SerialOperationQueue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>

// Writes the two sidecar files about a source video into a folder (the video's
// data folder): "<name>-exif.json", the metadata snapshot, and
// "<name>-format.json", the exact bytes ffprobe prints for the stream list.
// "<name>" is the video's file name without its last extension. Calls run one
// at a time; every ffprobe run has a time limit and follows the token.
class MetadataService
{
public:
    struct Options {
        std::chrono::milliseconds probeTimeout{30000};
    };

    explicit MetadataService(ToolLocator toolLocator);
    MetadataService(ToolLocator toolLocator, Options options);

    // Path of the written "-exif.json". Throws KadrelError::metadataSnapshotFailed
    // (source unreadable), KadrelError::fileIOFailed (folder or file cannot be
    // written, or the snapshot cannot be encoded) or CancellationError.
    QCoro::Task<QString> saveOriginalMetadata(QString videoPath, QString directory,
                                              CancellationToken token = CancellationToken::none());

    // Path of the written "-format.json". Throws KadrelError::ffprobeFailed,
    // KadrelError::fileIOFailed or CancellationError.
    QCoro::Task<QString> saveStreamMetadata(QString videoPath, QString directory,
                                            CancellationToken token = CancellationToken::none());

    // The two halves of the saves, for a caller that already holds ffprobe's
    // output or wants the run to happen beside other work.
    //
    // Writes "-exif.json" from the output of FFprobeCall::fullReportArguments.
    // Throws like saveOriginalMetadata, without the cancellation.
    static QString writeOriginalMetadata(const QString &videoPath, const QString &directory,
                                         const QByteArray &fullReport);
    // ffprobe's stream list, the exact bytes "-format.json" holds. Throws
    // KadrelError::ffprobeFailed or CancellationError. Unlike the saves it does
    // not wait for its turn, and the run holds copies of all it uses: it may run
    // beside other work and outlive the service.
    QCoro::Task<QByteArray> streamReport(const QString &videoPath,
                                         CancellationToken token = CancellationToken::none()) const;
    // Writes "-format.json" from `streamReport`'s bytes. Throws KadrelError::fileIOFailed.
    static QString writeStreamMetadata(const QString &videoPath, const QString &directory,
                                       const QByteArray &streamReport);

    // "<directory>/<video name without last extension><suffix>".
    static QString sidecarPath(const QString &videoPath, const QString &directory, const QString &suffix);

private:
    QCoro::Task<QByteArray> runProcess(QStringList arguments, std::function<KadrelError(const QString &)> makeError,
                                       CancellationToken token) const;

    ToolLocator m_toolLocator;
    Options m_options;
    SerialOperationQueue m_queue;
};
