// Every file ffmpeg writes for the user (an exported segment, an audio
// extract, a proxy, the audio for recognition) is written under a hidden
// temporary name in its own folder, and appears under its name only whole.
#include "Foundation/OutputsInProgress.h"
#include "Foundation/SaveTemporary.h"
#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Subtitle/SubtitleAudioExporter.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/OutputTemporaries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

using namespace CutServiceTestSupport;

namespace {

// A file that cannot be opened reads as empty. The loop below relies on this: a missing note gives
// an empty path, which fails the check for an absolute one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OutputsUnderTemporaryNamesTest : public SourceClipTest
{
};

} // namespace

// Four kinds of output go through the same scripted ffmpeg. Each run leaves two notes, the path
// ffmpeg was given and a listing of that folder, and the loop compares them with the finished
// file.
TEST_F(OutputsUnderTemporaryNamesTest, FFmpegWritesAHiddenTemporaryThatIsRenamedOnceWhole)
{
    // The script and its notes live apart from the output folder, so they do not turn up in the
    // listings.
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QString lastArgument = QDir(tools.path()).filePath(QStringLiteral("last"));
    const QString seen = QDir(tools.path()).filePath(QStringLiteral("seen"));
    // Notes where it was asked to write and what its folder held meanwhile,
    // then writes the file; an audio extract, which is decoded before it is
    // kept, by the real ffmpeg.
    const FFmpegRunner runner(scriptedFFmpeg(
        tools.path(), QStringLiteral("for last; do :; done\n"
                                     "printf '%s' \"$last\" > '%1'\n"
                                     "ls -A \"$(dirname \"$last\")\" > '%2'\n"
                                     "case \"$last\" in *.aac) exec '%3' \"$@\";; esac\n"
                                     "printf written > \"$last\"\n")
                          .arg(lastArgument, seen, realFFmpeg())));
    CutService service(runner, m_videoService, m_metadataService, noHardware());
    const SubtitleAudioExporter audioExporter(runner);
    const QString out = path(QStringLiteral("out"));

    const struct {
        const char *what;
        // Held as functions so that each output is made inside the loop, and its notes are read
        // before the next run overwrites them.
        std::function<QString()> run; // the written output's path
    } outputs[] = {
        {"an exported segment",
         [&] {
             const StreamOutcome outcome = AsyncTest::run(drain(service.cutSingleSegment(
                 m_source, 1, 2, masterSettings(), QStringLiteral("goal"), std::nullopt, QStringLiteral("cam"), out,
                 false, 1)));
             EXPECT_FALSE(outcome.error) << outcome.error->message().toStdString();
             // Without a completed outcome, or with no files in it, this is an empty string, which
             // stops the test at the assertion in the loop.
             return outcome.completed() ? outcome.completed()->outputFiles.value(0) : QString();
         }},
        {"an audio extract",
         [&] {
             const StreamOutcome outcome = AsyncTest::run(drain(
                 service.extractAudio(m_source, 1, 2, QStringLiteral("goal"), QStringLiteral("cam"), out, false)));
             EXPECT_FALSE(outcome.error) << outcome.error->message().toStdString();
             return outcome.completed() ? outcome.completed()->outputFiles.value(0) : QString();
         }},
        {"a proxy",
         [&] {
             // No output folder is passed here; the service picks the place, so the checks take
             // the folder from the returned path.
             const StreamOutcome outcome = AsyncTest::run(drain(service.generateProxyVideo(m_source)));
             EXPECT_FALSE(outcome.error) << outcome.error->message().toStdString();
             return outcome.completed() ? outcome.completed()->outputFiles.value(0) : QString();
         }},
        {"the audio for recognition",
         [&] {
             const QString file = QDir(out).filePath(QStringLiteral("speech.mp3"));
             AsyncTest::run(audioExporter.exportAudio(m_source, file, SubtitleAudioExporter::ExportMode::mp3(32)));
             return file;
         }},
    };
    for (const auto &output : outputs) {
        SCOPED_TRACE(output.what);
        // Otherwise an output that never started ffmpeg would be checked against the path noted
        // for the one before it.
        QFile::remove(lastArgument);
        const QString written = output.run();
        ASSERT_FALSE(written.isEmpty());
        const QFileInfo temporary(QString::fromUtf8(contents(lastArgument)));
        EXPECT_TRUE(temporary.isAbsolute()) << temporary.filePath().toStdString();
        // In the same folder the final step is a rename within one file system, which shows the
        // finished file at once rather than a growing copy.
        EXPECT_EQ(temporary.absolutePath(), QFileInfo(written).absolutePath());
        EXPECT_TRUE(SaveTemporary::isNameOf(temporary.fileName(), QFileInfo(written).fileName()))
            << temporary.fileName().toStdString();
        // The leading dot hides the file from ordinary listings, which is why the script lists
        // with -A.
        EXPECT_TRUE(temporary.fileName().startsWith(QLatin1Char('.')));
        // ffmpeg chooses the container from the extension, so the temporary has to keep it. The
        // script's own test for .aac depends on it too.
        EXPECT_TRUE(temporary.fileName().endsWith(QLatin1Char('.') + QFileInfo(written).suffix()));
        // While ffmpeg wrote, nothing was under the output's name.
        const QStringList during = QString::fromUtf8(contents(seen)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The script takes the listing before it writes anything, so the temporary must already
        // exist when ffmpeg is started.
        EXPECT_TRUE(during.contains(temporary.fileName())) << during.join(u' ').toStdString();
        EXPECT_FALSE(during.contains(QFileInfo(written).fileName())) << during.join(u' ').toStdString();

        if (QFileInfo(written).suffix() == QLatin1String("aac")) {
            // The real ffmpeg made this one, so its bytes are not known in advance.
            EXPECT_GT(QFileInfo(written).size(), 0);
        } else {
            // The script's exact text under the final name shows that the temporary itself was
            // moved there.
            EXPECT_EQ(contents(written), "written");
        }
        EXPECT_EQ(temporariesOf(written), QStringList());
        // A finished output must no longer be recorded as in progress. The record is searched as
        // raw bytes, so the path is first put in the file system's encoding; a missing record
        // reads as empty and passes as well.
        EXPECT_FALSE(contents(OutputsInProgress::recordPath()).contains(QFile::encodeName(written)));
    }
}
