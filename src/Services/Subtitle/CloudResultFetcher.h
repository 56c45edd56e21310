#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Cloud/CloudTaskRecords.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Services/Cloud/CloudAPIClient.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class RecognitionImporter;

// Fetches the raw result of a cloud task that succeeded and imports it into
// the video's subtitle files. A link that is refused or missing is asked for
// once more with a fresh task query; a result past its retention is not asked
// for at all (resultExpired).
class CloudResultFetcher
{
public:
    CloudResultFetcher(std::shared_ptr<CloudAPIClient> client, RecognitionImporter *importer, CancellationToken token);

    // The saved document: downloads, then imports off the interface thread.
    // Throws the download's errors (CloudAPIError), CancellationError, and the
    // importer's (RecognitionParseError, file errors).
    QCoro::Task<SubtitleDocument> fetch(QString apiKey, QString taskId, CloudTaskSnapshot snapshot, QString videoPath);

private:
    QCoro::Task<DownloadedRawRecognition> download(QString apiKey, QString taskId, CloudTaskSnapshot initial);

    std::shared_ptr<CloudAPIClient> m_client;
    RecognitionImporter *m_importer;
    CancellationToken m_token;
};
