#pragma once

#include "Models/Export/ExportEvent.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/KadrelError.h"
#include "Platform/ToolLocator.h"
#include "Services/Export/CutService.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include <gtest/gtest.h>

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

// Fixtures of the export runner's tests: one generated source clip per test
// program, copies of it, reading the runner's streams and the facts of what it
// wrote.
namespace CutServiceTestSupport {

// The source's recording time, as its creation_time says (UTC).
inline constexpr const char *clipCreationTime = "2024-05-01T09:15:30.000000Z";

// A 12 s 1920x1080 25 fps H.264 (keyframe every 25 frames) + AAC (192k noise) clip with the
// creation time above, made once per test program (ultrafast). Also fixes the
// process's time zone to UTC, so that file names carry 09:15:30.
const QString &hdClip();
// A 1 s 320x240 H.264 clip without an audio stream, made once per program.
const QString &silentClip();

// A copy of `source` as `directory`/`fileName`; empty (and a failure) when it
// cannot be made.
QString copyClip(const QString &source, const QString &directory, const QString &fileName);

struct StreamOutcome {
    QList<ExportEvent> events;
    std::optional<KadrelError> error;
    bool cancelled = false; // the stream threw CancellationError

    QList<ExportProgressState> progress() const;
    const QList<PreparedExportSettings> *prepared() const; // the first prepared event
    const ExportResult *completed() const;                 // the last completed event
    int count(ExportEvent::Kind kind) const;
};

// Iterates a stream to its end; `onEach` sees every event as it arrives.
QCoro::Task<StreamOutcome> drain(QCoro::AsyncGenerator<ExportEvent> stream,
                                 std::function<void(const ExportEvent &)> onEach = {});

// What ffprobe says about a written file.
struct MediaFacts {
    QString videoCodec;
    int width = 0;
    int height = 0;
    QString audioCodec;
    qint64 audioBitRate = 0;
    double duration = 0;
};
std::optional<MediaFacts> probe(const QString &path);

// The file's top-level MP4 box types in order ("ftyp", "moov", "mdat", …).
QStringList topLevelBoxes(const QString &path);

// The real tools from PATH.
ToolLocator systemTools();
// A locator whose ffmpeg is a shell script with `body`; ffprobe stays real.
ToolLocator scriptedFFmpeg(const QString &directory, const QString &body);
// The real ffmpeg's path, for scripts that pass through to it.
QString realFFmpeg();

// The settings of a master copy: the source's streams copied as they are.
SegmentExportSettings masterSettings();

// A hardware probe that finds no encoder, so every run stays in software.
CutService::HardwareProbe noHardware();

// A test in a folder of its own holding a copy of hdClip() named "clip.mp4",
// with the real prober and metadata writer.
class SourceClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_source = copyClip(hdClip(), m_dir.path(), QStringLiteral("clip.mp4"));
        ASSERT_FALSE(m_source.isEmpty());
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    QTemporaryDir m_dir;
    QString m_source;
    VideoService m_videoService{systemTools()};
    MetadataService m_metadataService{systemTools()};
};

} // namespace CutServiceTestSupport
