/*
 * Maps a video path to four fixed file names in its data folder and reads or writes them while
 * holding m_serial. load() takes the document file when it exists; otherwise it converts the
 * legacy answer through VolcRawParser and tries to store the result, so that the next load finds a
 * document. Raw recognition bytes arrive in two steps: writePendingRaw() stages them,
 * commitPendingRaw() renames them into place. The public non-static methods take the lock and the
 * static helpers do not, so a locked method may call the helpers but not another locked method.
 */
#include "Services/Subtitle/SubtitleDocumentRepository.h"

#include "Foundation/AppLog.h"
#include "Foundation/BoundedFileRead.h"
#include "Foundation/FolderCreation.h"
#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nKeys/Source.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Models/Subtitle/SubtitleArchive.h"
#include "Models/Subtitle/SubtitleDecodingError.h"
#include "Services/ProjectRepository.h"
#include "Services/Recognition/VolcRawParser.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The name is read as Latin-1, which is enough for the plain ASCII file names passed here.
QString inDataFolder(const QString &videoPath, const char *name)
{
    return ProjectRepository::dataDirectory(videoPath) + QLatin1Char('/') + QLatin1String(name);
}

[[noreturn]] void unsupportedSchema(const QString &schema)
{
    throw KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Reason::unsupportedSubtitleSchema, {schema}));
}

} // namespace

QString SubtitleDocumentRepository::subtitlePath(const QString &videoPath)
{
    return inDataFolder(videoPath, "subtitle.json");
}

QString SubtitleDocumentRepository::legacyPath(const QString &videoPath)
{
    return inDataFolder(videoPath, "doubao-asr.json");
}

QString SubtitleDocumentRepository::rawPath(const QString &videoPath)
{
    return inDataFolder(videoPath, "recognition.raw.json");
}

QString SubtitleDocumentRepository::pendingRawPath(const QString &videoPath)
{
    return inDataFolder(videoPath, "recognition.raw.pending.json");
}

bool SubtitleDocumentRepository::fileExists(const QString &videoPath) const
{
    // One lock covers both checks, so a migration running through this object cannot fall between
    // them.
    QMutexLocker lock(&m_serial);
    return QFileInfo::exists(subtitlePath(videoPath)) || QFileInfo::exists(legacyPath(videoPath));
}

std::optional<SubtitleDocument> SubtitleDocumentRepository::load(const QString &videoPath) const
{
    QMutexLocker lock(&m_serial);
    const QString documentPath = subtitlePath(videoPath);
    // Existence alone decides: a document file that is present but broken throws, and the legacy
    // file is not tried in its place.
    if (QFileInfo::exists(documentPath))
        return decodeDocument(readFile(documentPath));

    const QString legacy = legacyPath(videoPath);
    if (!QFileInfo::exists(legacy))
        return std::nullopt;
    const DoubaoASRResultResponse answer = decodeLegacyResult(readFile(legacy));
    SubtitleDocument document =
        VolcRawParser::makeDocument(answer, videoPath, std::nullopt, std::nullopt, false, std::nullopt,
                                    QStringLiteral("builtin-doubao"), L10nRuntime::text(L10nKeys::Source::doubao));
    // Storing the migrated document is optional. If encoding or writing throws, the caller still
    // gets the result from memory, and as long as no document file exists the next load migrates
    // again. writeBytes() is called directly because save() would lock m_serial a second time, and
    // a plain QMutex deadlocks on that.
    try {
        writeBytes(document.encoded(), documentPath);
        qCInfo(AppLog::subtitle, "旧字幕已迁移为规范文档: %s", qUtf8Printable(documentPath));
    } catch (const std::exception &error) {
        qCWarning(AppLog::subtitle, "旧字幕迁移写入失败，本次使用内存结果: %s", error.what());
    }
    return document;
}

void SubtitleDocumentRepository::save(const SubtitleDocument &document, const QString &videoPath) const
{
    QMutexLocker lock(&m_serial);
    const QString path = subtitlePath(videoPath);
    // The document is encoded before writeBytes() is entered, so an encoding error leaves the file
    // on disk as it was.
    writeBytes(document.encoded(), path);
    qCInfo(AppLog::subtitle, "字幕文档已保存: %s", qUtf8Printable(path));
}

void SubtitleDocumentRepository::writePendingRaw(const QByteArray &bytes, const QString &videoPath) const
{
    QMutexLocker lock(&m_serial);
    // Touches only the pending name; what was committed earlier stays readable through
    // loadRawData() until commitPendingRaw() runs.
    writeBytes(bytes, pendingRawPath(videoPath));
}

void SubtitleDocumentRepository::commitPendingRaw(const QString &videoPath) const
{
    QMutexLocker lock(&m_serial);
    const QString pending = pendingRawPath(videoPath);
    const QString committed = rawPath(videoPath);
    // rename(2) replaces the target atomically: a reader sees the old or the new
    // file, and a failure leaves both as they were.
    if (std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(committed).constData()) != 0) {
        // Copied at once, since the string building below may make calls that overwrite errno.
        const int error = errno;
        throw KadrelError::fileIOFailed(
            QStringLiteral("%1: %2").arg(pending, QString::fromLocal8Bit(std::strerror(error))));
    }
    qCInfo(AppLog::subtitle, "识别 RAW 已保存: %s", qUtf8Printable(committed));
}

bool SubtitleDocumentRepository::pendingRawExists(const QString &videoPath) const
{
    QMutexLocker lock(&m_serial);
    return QFileInfo::exists(pendingRawPath(videoPath));
}

std::optional<QByteArray> SubtitleDocumentRepository::loadRawData(const QString &videoPath) const
{
    QMutexLocker lock(&m_serial);
    // Looks at the committed file only, so a staged envelope stays invisible here. None means the
    // file is missing; one that exists but cannot be read throws from readFile().
    const QString path = rawPath(videoPath);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return readFile(path);
}

SubtitleDocument SubtitleDocumentRepository::decodeDocument(const QByteArray &bytes)
{
    const nlohmann::json generic = JsonInput::parseOrDiscarded(bytes);
    // The schema is checked before the full decode, so a document of another schema is reported as
    // unsupported even if its other fields would not decode either.
    if (generic.is_object()) {
        const auto schema = generic.find("schema");
        if (schema != generic.end() && schema->is_string()) {
            const QString text = QString::fromStdString(schema->get<std::string>());
            if (text != SubtitleDocument::currentSchema)
                unsupportedSchema(text);
        }
    }
    // A parsed tree is reused rather than parsed twice. Bytes that did not parse go to decode() as
    // they are, which leaves the verdict on them to the document's own decoder.
    SubtitleDocument document = generic.is_discarded() ? SubtitleDocument::decode(bytes)
                                                       : SubtitleDocument::fromJson(generic);
    // Covers what the early check lets through: a schema that is absent or not a string, and bytes
    // that took the decode() path.
    if (document.schema != SubtitleDocument::currentSchema)
        unsupportedSchema(document.schema);
    return document;
}

DoubaoASRResultResponse SubtitleDocumentRepository::decodeLegacyResult(const QByteArray &bytes)
{
    // Only a SubtitleDecodingError leads to the second attempt; any other exception leaves at
    // once. When both forms fail, the caller sees the error of the bare form.
    try {
        return SubtitleArchive::decode(bytes).raw;
    } catch (const SubtitleDecodingError &) {
        // Not the wrapped form: the file may hold the bare answer.
    }
    return DoubaoASRResultResponse::decode(bytes);
}

QByteArray SubtitleDocumentRepository::readFile(const QString &path)
{
    // The limit is 512 * 1024 * 1024 = 536,870,912 bytes. A failed read becomes an error that
    // carries the path and the reason.
    const BoundedFileRead read = BoundedFileRead::read(path, maxFileBytes);
    if (!read.ok())
        throw KadrelError::fileIOFailed(QStringLiteral("%1: %2").arg(path, read.description()));
    return read.data;
}

void SubtitleDocumentRepository::writeBytes(const QByteArray &bytes, const QString &path)
{
    // The data folder may not exist before the first write for a video, so it is created ahead of
    // the file, and a failure there is reported as a write error.
    const QString folder = QFileInfo(path).absolutePath();
    if (const std::optional<QString> failure = FolderCreation::create(folder))
        throw JsonWriteError(QStringLiteral("cannot create the folder %1: %2").arg(folder, *failure));
    JsonFileWriter::Options options;
    options.ownFolder = true; // always the video's data folder
    JsonFileWriter::writeBytes(path, bytes, options);
}
