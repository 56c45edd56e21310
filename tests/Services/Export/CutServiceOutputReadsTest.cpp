#include "Planning/ExportParamsBuilder.h"
#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

// Once ffmpeg has written an output, the checks and mends of it (the layout
// of its index, the edit-list cut, the first-sample start, the decode of its
// first pictures, the output check) read it through one opening of the file,
// and the decode check's ffprobe is the only other: an export of many
// segments onto a slow disk or a network share waits for every opening.
// The openings are counted by the kernel (inotify) against an ffmpeg that
// leaves a mark in its own folder as it exits, in the order they came: no
// timing is involved.
namespace {

using namespace CutServiceTestSupport;

// The files opened in the watched output folder, and the marks of the
// ffmpeg runs, in the order the kernel saw them.
class OpeningRecord
{
public:
    OpeningRecord(const QString &outputs, const QString &marks)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0) {
            // Closes are watched too: the kernel folds an event into the one
            // before it when they are alike, and openings one after the other
            // would count as one.
            m_outputs = inotify_add_watch(m_fd, QFile::encodeName(outputs).constData(), IN_OPEN | IN_CLOSE);
            m_marks = inotify_add_watch(m_fd, QFile::encodeName(marks).constData(), IN_CREATE);
        }
    }
    ~OpeningRecord()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpeningRecord(const OpeningRecord &) = delete;
    OpeningRecord &operator=(const OpeningRecord &) = delete;

    bool isWatching() const { return m_fd >= 0 && m_outputs >= 0 && m_marks >= 0; }

    // Of every temporary an ffmpeg run wrote: how often it was opened after
    // the last such run exited. False when the kernel lost events.
    bool openingsAfterLastRun(QHash<QString, int> &openings)
    {
        QList<std::pair<bool, QString>> events; // (a mark, the file's name)
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW)
                    return false;
                if (event->len > 0 && (event->wd == m_marks || (event->mask & IN_OPEN)))
                    events.append({event->wd == m_marks, QFile::decodeName(event->name)});
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        openings.clear();
        for (const auto &[mark, name] : std::as_const(events)) {
            if (mark && name.startsWith(markPrefix()))
                openings.insert(name.mid(markPrefix().size()), 0);
            else if (!mark && openings.contains(name))
                ++openings[name];
        }
        return true;
    }

    static QString markPrefix() { return QStringLiteral("exited-"); }

private:
    int m_fd = -1;
    int m_outputs = -1;
    int m_marks = -1;
};

struct Case {
    const char *what;
    const char *extension; // of the source, and of a lossless copy of it
    bool audio;            // the audio of the segments instead of their video
    bool encoded;          // a preset's encode instead of a lossless copy
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.what;
}

class CutServiceOutputReadsTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_tools.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("out")));
    }

    // A real ffmpeg that marks each run's end in the tools' folder, under the
    // name of the file it wrote.
    ToolLocator markingFFmpeg() const
    {
        return scriptedFFmpeg(m_tools.path(),
                              QStringLiteral("real='%1'\n"
                                             "marks='%2'\n"
                                             "for last; do :; done\n"
                                             "\"$real\" \"$@\"\n"
                                             "status=$?\n"
                                             "mark=\"$marks/%3$(basename \"$last\")\"\n"
                                             "rm -f \"$mark\"\n"
                                             ": > \"$mark\"\n"
                                             "exit $status\n")
                                  .arg(realFFmpeg(), m_tools.path(), OpeningRecord::markPrefix()));
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_tools;
};

} // namespace

TEST_P(CutServiceOutputReadsTest, EachOutputIsOpenedAtMostTwiceAfterItsLastFfmpegRun)
{
    const Case &c = GetParam();
    const QString source = m_dir.filePath(QStringLiteral("clip.") + QString::fromLatin1(c.extension));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=4", "-f", "lavfi",
                                   "-i", "sine=frequency=440:duration=4", "-c:v", "libx264", "-g", "25", "-bf", "2",
                                   "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", source}));
    VideoService videoService{systemTools()};
    MetadataService metadataService{systemTools()};
    FFmpegRunner runner{markingFFmpeg()};
    CutService service{runner, videoService, metadataService, noHardware()};
    const QString outputs = m_dir.filePath(QStringLiteral("out"));
    OpeningRecord record(outputs, m_tools.path());
    ASSERT_TRUE(record.isWatching());

    const QList<std::pair<double, double>> ranges{{0, 1.3}, {1.3, 2.72}, {2.72, 4}};
    int written = 0;
    if (c.audio) {
        for (int i = 0; i < ranges.size(); ++i) {
            const StreamOutcome outcome = AsyncTest::run(drain(service.extractAudio(
                source, ranges.at(i).first, ranges.at(i).second, QStringLiteral("part%1").arg(i), QString(), outputs,
                false)));
            ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
            ASSERT_TRUE(outcome.completed());
            written += int(outcome.completed()->outputFiles.size());
        }
    } else {
        QList<CutService::Segment> segments;
        QMap<qint64, QString> directories;
        std::optional<SegmentExportSettings> settings;
        if (c.encoded)
            settings = ExportParamsBuilder::buildBuiltInPresetExportParams(QStringLiteral("kadrel.builtin.p01"), nullptr);
        for (int i = 0; i < ranges.size(); ++i) {
            const auto [start, end] = ranges.at(i);
            segments.append({CutSegment{i, start, end, end - start},
                             SegmentProperties(i, std::nullopt, std::nullopt, false, false, false, settings)});
            directories.insert(i, outputs);
        }
        const StreamOutcome outcome =
            AsyncTest::run(drain(service.cutVideo(source, segments, QString(), directories, false)));
        ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
        ASSERT_TRUE(outcome.completed());
        written = int(outcome.completed()->outputFiles.size());
    }
    ASSERT_EQ(written, ranges.size());

    QHash<QString, int> openings;
    ASSERT_TRUE(record.openingsAfterLastRun(openings)) << "the kernel lost some of the openings";
    // Every output went through a temporary of its own, each written by ffmpeg.
    ASSERT_EQ(openings.size(), ranges.size()) << QStringList(openings.keys()).join(", ").toStdString();
    for (auto it = openings.cbegin(); it != openings.cend(); ++it)
        EXPECT_LE(it.value(), 2) << it.key().toStdString() << " was opened " << it.value()
                                 << " times after ffmpeg wrote it";
}

INSTANTIATE_TEST_SUITE_P(Outputs, CutServiceOutputReadsTest,
                         ::testing::Values(Case{"mp4_copy", "mp4", false, false}, Case{"mov_copy", "mov", false, false},
                                           Case{"mp4_encode", "mp4", false, true},
                                           Case{"audio_extract", "mp4", true, false}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.what); });
