/*
 * Converts the wrapped recognition result between JSON and SubtitleArchive. Bytes are parsed and
 * handed to fromJson, which throws at the first field it cannot read, so a caller gets a whole
 * archive or an exception. toJson writes the same keys back, leaving out taskId when there is
 * none.
 */
#include "Models/Subtitle/SubtitleArchive.h"

#include "Models/Subtitle/SubtitleJsonReader.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace R = SubtitleJsonReader;
using json = nlohmann::json;
using Path = R::Path;

QDateTime SubtitleArchive::referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

SubtitleArchive SubtitleArchive::decode(const QByteArray &bytes)
{
    return fromJson(R::parse(bytes));
}

SubtitleArchive SubtitleArchive::fromJson(const json &root)
{
    const Path top;
    R::requireObject(root, top);
    SubtitleArchive archive;
    archive.videoPath = R::string(R::required(root, "videoPath", top), Path{QStringLiteral("videoPath")});
    const Path datePath{QStringLiteral("recognizedAt")};
    const double seconds = R::number(R::required(root, "recognizedAt", top), datePath);
    // Beyond a few thousand years the date means nothing and QDateTime cannot hold it.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e11)
        throw SubtitleDecodingError(SubtitleDecodingError::Kind::dataCorrupted, datePath,
                                    QStringLiteral("the date is out of range"));
    // Rounds to whole milliseconds: 1.2346 s becomes 1235 ms. The range check above keeps the
    // product within 1e14, which fits qint64.
    archive.recognizedAt = referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
    archive.taskId = R::optString(root, "taskId", top);
    const Path rawPath{QStringLiteral("raw")};
    try {
        archive.raw = DoubaoASRResultResponse::fromJson(R::required(root, "raw", top));
    } catch (const SubtitleDecodingError &e) {
        // The nested decoder sees only the value under "raw", so its path is prefixed here to name
        // the place in the whole document.
        throw SubtitleDecodingError(e.kind(), rawPath + e.codingPath(), e.detail());
    }
    return archive;
}

json SubtitleArchive::toJson() const
{
    json root = json::object();
    root["videoPath"] = videoPath.toStdString();
    // Dividing as double keeps the milliseconds: 1500 ms is written as 1.5.
    root["recognizedAt"] = double(referenceDate().msecsTo(recognizedAt)) / 1000.0;
    if (taskId)
        root["taskId"] = taskId->toStdString();
    root["raw"] = raw.toJson();
    return root;
}
