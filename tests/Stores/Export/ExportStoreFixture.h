#pragma once

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/VideoService.h"
#include "Stores/Export/ExportStore.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/OutputTemporaries.h"
#include "support/PlayerStoreFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

// The export store over a real ffmpeg (or a scripted one) on a 12 s HD clip in
// a temporary folder, with the video and cut-point stores of PlayerStoreFixture.
namespace ExportStoreTesting {

using namespace CutServiceTestSupport;

inline QString text(const char *key) { return L10n::text(L10nKey(QString::fromLatin1(key))); }

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every file below `folder`, hidden ones (an output being written) too.
inline QStringList filesBelow(const QString &folder)
{
    QStringList out;
    QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (info.isDir())
            out += filesBelow(info.filePath());
        else
            out.append(info.filePath());
    }
    return out;
}

inline bool allGone(const QString &pidsFile)
{
    const QStringList pids = QString::fromUtf8(readAll(pidsFile)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &pid : pids) {
        if (::kill(pid_t(pid.toInt()), 0) == 0)
            return false;
    }
    return true;
}

inline SegmentExportSettings custom(std::function<void(SegmentExportSettings &)> edit)
{
    SegmentExportSettings s;
    s.type = ExportType::custom;
    s.paramVersion = 2;
    s.codec = ExportCodec::h264;
    s.audioMode = ExportAudioMode::aac128;
    edit(s);
    return s;
}

inline constexpr int runBound = 180000; // generous: other builds share the machine

class ExportStoreTest : public ::testing::Test, public PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_tools.isValid());
        m_source = copyClip(hdClip(), m_dir.path(), QStringLiteral("clip.mp4"));
        ASSERT_FALSE(m_source.isEmpty());
        makeVideoAndCutPointStores();
        openVideo(m_source);
        useTools(systemTools());
    }

    void openVideo(const QString &path)
    {
        VideoInfo info = ScriptedProbe::info(path, 12);
        info.fileSize = QFileInfo(path).size();
        info.codecName = QStringLiteral("h264");
        info.pixFmt = QStringLiteral("yuv420p");
        info.bitDepth = 8;
        info.audioCodecName = QStringLiteral("aac");
        probes.set(path, {info});
        AsyncTest::run(store->loadVideo(path));
        player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 12);
    }

    // The export store over a runner with these tools (the real ones by default).
    void useTools(const ToolLocator &tools)
    {
        exports.reset();
        m_cutService.reset();
        m_runner = std::make_unique<FFmpegRunner>(tools);
        m_cutService = std::make_shared<CutService>(*m_runner, m_videoService, m_metadataService, noHardware());
        exports = std::make_unique<ExportStore>(m_cutService);
        exports->attach(store.get(), cuts.get(), nullptr, nullptr);
        exports->setBringToFront([this] { ++m_broughtToFront; });
    }

    // An ffmpeg that records its pid, writes a little of its output, then
    // reports progress until it is stopped (only by SIGKILL with `ignoreTerm`).
    ToolLocator endlessFFmpeg(bool ignoreTerm = false)
    {
        return scriptedFFmpeg(m_tools.path(),
                              QStringLiteral("echo $$ >> '%1'\n%2for last; do :; done\n"
                                             "printf 'partial' > \"$last\"\n"
                                             "i=0\nwhile :; do\n"
                                             "  printf 'frame=%d\\nout_time_ms=%d00000\\nprogress=continue\\n' $i $i >&2\n"
                                             "  i=$((i+1)); sleep 0.1\ndone\n")
                                  .arg(pidsPath(), ignoreTerm ? QStringLiteral("trap '' TERM\n") : QString()));
    }

    // The real ffmpeg, started only once the test has created the file "go".
    ToolLocator gatedFFmpeg()
    {
        return scriptedFFmpeg(m_tools.path(), QStringLiteral("while [ ! -f '%1' ]; do sleep 0.05; done\nexec '%2' \"$@\"\n")
                                                  .arg(m_tools.filePath(QStringLiteral("go")), realFFmpeg()));
    }

    QString pidsPath() const { return m_tools.filePath(QStringLiteral("pids")); }

    // The real ffmpeg for every output but the second, which records its pid,
    // writes a little of its output and reports progress until it is stopped;
    // each output asked for is noted (startedOutputs).
    ToolLocator secondOutputEndlessFFmpeg()
    {
        return scriptedFFmpeg(m_tools.path(),
                              QStringLiteral("for last; do :; done\n"
                                             "printf '%s\\n' \"$last\" >> '%1'\n"
                                             "if [ \"$(wc -l < '%1')\" -eq 2 ]; then\n"
                                             "  echo $$ >> '%2'\n"
                                             "  printf 'partial' > \"$last\"\n"
                                             "  i=0\n"
                                             "  while :; do\n"
                                             "    printf 'frame=%d\\nout_time_ms=%d00000\\nprogress=continue\\n' $i $i >&2\n"
                                             "    i=$((i+1)); sleep 0.1\n"
                                             "  done\n"
                                             "fi\n"
                                             "exec '%3' \"$@\"\n")
                                  .arg(outputsPath(), pidsPath(), realFFmpeg()));
    }

    // An ffmpeg that notes every output it is asked for and hands the run to the
    // real one, except run `failingRun`, which writes a little of its output and
    // ends as ffmpeg does when the disk fills under it.
    ToolLocator diskFullFFmpeg(int failingRun)
    {
        return scriptedFFmpeg(m_tools.path(),
                              QStringLiteral("for last; do :; done\n"
                                             "printf '%s\\n' \"$last\" >> '%1'\n"
                                             "if [ \"$(wc -l < '%1')\" -eq %2 ]; then\n"
                                             "  printf 'partial' > \"$last\"\n"
                                             "  echo 'av_interleaved_write_frame(): No space left on device' >&2\n"
                                             "  echo \"Error writing trailer of $last: No space left on device\" >&2\n"
                                             "  exit 1\n"
                                             "fi\n"
                                             "exec '%3' \"$@\"\n")
                                  .arg(outputsPath(), QString::number(failingRun), realFFmpeg()));
    }

    // The outputs the ffmpeg of diskFullFFmpeg was started for, in order (it
    // writes each under its temporary name).
    QStringList startedOutputs() const
    {
        QStringList outputs;
        for (const QString &written : QString::fromUtf8(readAll(outputsPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            outputs.append(outputOf(written));
        return outputs;
    }

    QString outputsPath() const { return m_tools.filePath(QStringLiteral("outputs")); }

    // What the error card says of an output left incomplete by a full disk.
    static bool namesTheIncompleteOutput(const std::optional<QString> &error, const QString &output)
    {
        return error && error->contains(QFileInfo(output).fileName())
               && error->contains(L10nRuntime::text(L10nKeys::Reason::diskFull));
    }

    void cutAt(const QList<double> &times)
    {
        for (double t : times) {
            store->seekTo(t);
            cuts->addCutPoint();
        }
        store->seekTo(0);
    }

    ExportDestinationOptions options(const QString &folder) const
    {
        ExportDestinationOptions o;
        o.baseDirectory = QDir(m_dir.path()).filePath(folder); // a name in the test folder, or a whole path
        o.appendVideoNameFolder = false;
        o.videoBaseName = QStringLiteral("clip");
        return o;
    }

    // Begins, confirms the options and waits until the run has ended.
    void exportAndWait(const std::function<void()> &begin, const QString &folder)
    {
        begin();
        ASSERT_TRUE(exports->pendingRequest().has_value());
        exports->beginPreflight(options(folder));
        ASSERT_TRUE(waitIdle());
    }

    // The fixture's cut-point store writes its last edits as it goes; that must
    // happen while the clip's folder still exists, not recreate it afterwards.
    void TearDown() override
    {
        exports.reset();
        cuts.reset();
    }

    bool waitIdle()
    {
        return AsyncTest::waitUntil([this] { return !exports->isExporting() && !exports->isPreparingExport(); },
                                    runBound);
    }

    bool waitRunning()
    {
        return AsyncTest::waitUntil([this] { return exports->isExporting() && !exports->progressState().frame.isEmpty(); },
                                    runBound);
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_tools;
    QString m_source;
    VideoService m_videoService{systemTools()};
    MetadataService m_metadataService{systemTools()};
    std::unique_ptr<FFmpegRunner> m_runner;
    std::shared_ptr<CutService> m_cutService;
    std::unique_ptr<ExportStore> exports;
    int m_broughtToFront = 0;
};

} // namespace ExportStoreTesting
