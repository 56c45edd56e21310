// Quitting during an export, with real ffmpeg runs stopped by the quit clean-up
// the application runs once its event loop has ended: every output that
// finished stays and is marked exported in the project file, the one being
// written goes, and so do the folders the run made that it leaves empty.
#include "Foundation/LocalJobRegistry.h"
#include "Models/Segment/ProjectData.h"
#include "Services/ProjectRepository.h"

#include "Stores/Export/ExportStoreFixture.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <functional>
#include <memory>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace CutServiceTestSupport;

namespace {

using ExportStoreTesting::runBound;
constexpr std::chrono::seconds quitBound{30};

// The ffmpeg child of this program writing into `folder`, or 0.
pid_t ffmpegWritingInto(const QString &folder)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!stat.open(QIODevice::ReadOnly) || !commandLine.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' '); // state, ppid, ...
        const QList<QByteArray> arguments = commandLine.readAll().split('\0');
        if (rest.size() < 2 || rest.at(1).toLongLong() != qint64(::getpid()) || arguments.size() < 2
            || !arguments.first().endsWith("ffmpeg"))
            continue;
        // The output is the last argument (the list ends with an empty piece).
        if (QString::fromLocal8Bit(arguments.at(arguments.size() - 2)).startsWith(folder + QLatin1Char('/')))
            return pid_t(entry.toInt());
    }
    return 0;
}

// The files in `folder` under their names: the finished outputs.
QStringList filesIn(const QString &folder)
{
    QStringList files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        files.append(info.filePath());
    return files;
}

// Every file in `folder`, the hidden temporaries of outputs being written too.
QStringList allFilesIn(const QString &folder)
{
    QStringList files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        files.append(info.filePath());
    return files;
}

SegmentExportSettings slowReencode()
{
    // Minutes of work for the clip: the quit comes while it is being written.
    return ExportStoreTesting::custom([](SegmentExportSettings &s) { s.preset = EncoderPreset::veryslow; });
}

// The export store's fixture, with a cut-point store that saves the project
// file as the application's does.
class ExportQuitTest : public ExportStoreTesting::ExportStoreTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_source = copyClip(hdClip(), m_dir.path(), QStringLiteral("clip.mp4"));
        ASSERT_FALSE(m_source.isEmpty());
        makeVideoStore();
        cuts = std::make_unique<CutPointStore>(store.get(), std::make_shared<ProjectRepository>());
        openVideo(m_source);
        useTools(systemTools());
    }

    // Confirms the pending request's options, the outputs going to `folder`.
    void confirm(const QString &folder)
    {
        ASSERT_TRUE(exports->pendingRequest().has_value());
        exports->beginPreflight(options(folder));
    }

    // What the project file says of each segment's video: exported or not.
    QList<bool> exportedInProjectFile()
    {
        // The application writes its last edits as its stores go, after the quit clean-up.
        exports.reset();
        cuts.reset();
        QList<bool> exported;
        if (const std::optional<ProjectData> project = ProjectRepository::readProjectFile(m_source)) {
            for (const SegmentProperties &segment : project->segments)
                exported.append(segment.videoExported);
        }
        return exported;
    }
};

} // namespace

// The quit comes just as ffmpeg has finished an output (it has exited, and the
// run has not yet heard of it, so the output is still under its temporary
// name): that output is finished and named, like those before it.
TEST_F(ExportQuitTest, QuitAsAStreamCopyOutputEndsKeepsAndMarksEveryFinishedOutput)
{
    cutAt({1.2, 2.4, 3.6, 4.8, 6, 7.2, 8.4, 9.6, 10.8});
    ASSERT_EQ(cuts->segments().size(), 10);
    const QString out = m_dir.filePath(QStringLiteral("out"));
    exports->beginBatchExport();
    confirm(out);

    // A later output under way: the first is finished.
    pid_t writer = 0;
    ASSERT_TRUE(AsyncTest::waitUntil(
        [&] {
            writer = !filesIn(out).isEmpty() && allFilesIn(out).size() >= 2 ? ffmpegWritingInto(out) : 0;
            return writer != 0;
        },
        runBound));
    // Its end, not yet collected: no event is handled until the quit.
    siginfo_t exit{};
    ASSERT_EQ(::waitid(P_PID, id_t(writer), &exit, WEXITED | WNOWAIT), 0);
    ASSERT_EQ(exit.si_code, CLD_EXITED);
    ASSERT_EQ(exit.si_status, 0);
    const QStringList named = filesIn(out);

    const LocalJobRegistry::ShutdownReport report = LocalJobRegistry::shared().shutDown(quitBound);

    EXPECT_TRUE(report.allEnded);
    EXPECT_EQ(report.removedFiles, QStringList());
    const QStringList finished = filesIn(out);
    ASSERT_EQ(finished.size(), named.size() + 1);
    for (const QString &file : named)
        EXPECT_TRUE(finished.contains(file)) << file.toStdString();
    EXPECT_EQ(allFilesIn(out), finished);
    for (const QString &file : finished) {
        const std::optional<MediaFacts> facts = probe(file);
        ASSERT_TRUE(facts) << file.toStdString();
        EXPECT_NEAR(facts->duration, 1.2, 0.15) << file.toStdString();
    }
    QList<bool> expected;
    for (int i = 0; i < 10; ++i)
        expected.append(i < finished.size());
    QList<bool> marked;
    for (const SegmentProperties &segment : cuts->segments())
        marked.append(segment.videoExported);
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(exportedInProjectFile(), expected);
}

// A re-encode stopped by the quit: its output goes, and so do the folders the
// run made for it; nothing is marked.
TEST_F(ExportQuitTest, QuitDuringAReencodeRemovesItsOutputAndTheFoldersTheRunMade)
{
    const QList<std::pair<const char *, std::function<void()>>> starts{
        {"one segment", [&] { exports->beginSegmentExport(0); }},
        {"export all", [&] { exports->beginBatchExport(); }},
    };
    cutAt({6});
    cuts->setSegmentExportSettings(0, slowReencode());
    cuts->toggleDiscardSegment(1);
    for (const auto &[name, start] : starts) {
        SCOPED_TRACE(name);
        const QString made = m_dir.filePath(QStringLiteral("made"));
        const QString out = made + QStringLiteral("/deeper");
        start();
        confirm(out);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return ffmpegWritingInto(out) != 0 && !allFilesIn(out).isEmpty(); },
                                         runBound));
        const QStringList beingWritten = allFilesIn(out);
        ASSERT_EQ(beingWritten.size(), 1);

        const LocalJobRegistry::ShutdownReport report = LocalJobRegistry::shared().shutDown(quitBound);

        EXPECT_TRUE(report.allEnded);
        // Removed by the run as it ended, or by the clean-up after it.
        EXPECT_FALSE(QFileInfo::exists(beingWritten.first()));
        EXPECT_FALSE(QFileInfo::exists(made));
        EXPECT_TRUE(QFileInfo::exists(m_source));
        EXPECT_FALSE(cuts->segments().at(0).videoExported);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !exports->isExporting(); }, runBound));
    }
    EXPECT_EQ(exportedInProjectFile(), (QList<bool>{false, false}));
}
