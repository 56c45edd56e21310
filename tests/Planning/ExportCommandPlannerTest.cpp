/*
 * Checks the ffmpeg command shown to the user and the plan behind it. Preview text is compared
 * line by line with a head line and an output line built from the same localized placeholders, so
 * the tests hold in any language. Settings go to previewCommand or makePlan together with a source
 * video; a stored snapshot can supply the arguments instead, provided it was made for that source.
 * The last test classifies plans by whether they copy the video stream.
 */
#include "ExportTestSources.h"

#include "Localization/L10nKeys/CommandPreview.h"
#include "Localization/L10nRuntime.h"
#include "Planning/ExportCommandPlanner.h"
#include "Planning/ExportParamsBuilder.h"

#include <gtest/gtest.h>

using namespace ExportTestSources;

namespace {

QString headLine()
{
    using namespace L10nKeys::CommandPreview;
    // The three texts go in through one arg call, so a percent sign inside a translation is not
    // taken for a placeholder. The closing backslash is the shell's line continuation and belongs
    // to the expected text.
    return QStringLiteral("ffmpeg -y -ss <%1> -noautorotate -i \"<%2>\" -t <%3> -nostats -progress pipe:2 \\")
        .arg(L10nRuntime::text(startTime), L10nRuntime::text(sourceVideo), L10nRuntime::text(duration));
}

QString outputLine(const char *extension)
{
    return QStringLiteral("\"<%1>.%2\"").arg(L10nRuntime::text(L10nKeys::CommandPreview::outputFile),
                                            QString::fromLatin1(extension));
}

// Builds a complete software-only snapshot tied to src through its signature. The signature uses
// an empty second value, the same one the makePlan call for the other source passes, so there only
// the video differs.
ResolvedExportSnapshots snapshotFor(const VideoInfo &src, QList<ResolvedPathSnapshot> paths, ExportFormat container)
{
    ResolvedExportSnapshots snap;
    snap.sourceSignature = SourceSignature::make(&src, QString());
    snap.container = container;
    snap.hardwareEnabled = false;
    snap.paths = std::move(paths);
    snap.isComplete = true;
    return snap;
}

} // namespace

TEST(ExportCommandPlannerTest, MasterPreviewIsFourLines)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    const auto master = ofType(ExportType::master);
    const QString preview = ExportCommandPlanner::previewCommand(master, ExportFormat::mp4, &src);
    // The copy's end is set in the file's edit list after ffmpeg has written
    // it: nothing of it on the command line.
    EXPECT_EQ(preview.split('\n'),
              (QStringList{headLine(), "-map_metadata 0 -movflags +faststart+use_metadata_tags", "-c copy",
                           outputLine("mp4")}));
    EXPECT_FALSE(preview.endsWith('\n'));
    // The requested container decides the extension of a master copy.
    EXPECT_TRUE(ExportCommandPlanner::previewCommand(master, ExportFormat::mov, &src).endsWith(outputLine("mov")));
}

TEST(ExportCommandPlannerTest, PreviewShapes)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    // A proxy shows no codec arguments, just the head and the output line.
    EXPECT_EQ(ExportCommandPlanner::previewCommand(ofType(ExportType::proxy), ExportFormat::mp4, &src),
              headLine() + "\n" + outputLine("mp4"));

    auto legacy = custom();
    // Records with paramVersion 1 cannot be previewed from their settings; the planner answers
    // with the localized "unavailable" text instead of a partial command.
    legacy.paramVersion = 1;
    const QString unavailable = L10nRuntime::text(L10nKeys::CommandPreview::unavailable);
    EXPECT_EQ(ExportCommandPlanner::previewCommand(legacy, ExportFormat::mp4, &src), unavailable);
    EXPECT_EQ(ExportCommandPlanner::previewCommand(ofType(ExportType::unknownPreset), ExportFormat::mp4, &src),
              unavailable);

    // Audio copy previews as copy (audio codec unknown); ProRes always writes mov.
    auto s = custom();
    s.codec = ExportCodec::h264;
    EXPECT_EQ(ExportCommandPlanner::previewCommand(s, ExportFormat::mp4, &src).split('\n'),
              (QStringList{headLine(), "-map_metadata 0 -movflags +faststart+use_metadata_tags", "-crf 23 -preset medium",
                           "-c:v libx264 -pix_fmt yuv420p", "-c:a copy", outputLine("mp4")}));
    const VideoInfo prores = video("prores", 1920, 1080, 25, "yuv422p10le", "mov");
    // With follow, the ProRes source decides the codec, and that overrides the requested mp4 with
    // mov.
    s.codec = ExportCodec::follow;
    EXPECT_TRUE(ExportCommandPlanner::previewCommand(s, ExportFormat::mp4, &prores).endsWith(outputLine("mov")));
}

TEST(ExportCommandPlannerTest, SnapshotReplayAndOutputContainer)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    auto unknown = ofType(ExportType::unknownPreset);
    // Both the record and the call ask for mp4, so the mov in the expected output line can only
    // come from the snapshot.
    unknown.format = ExportFormat::mp4;
    const ResolvedPathSnapshot sw{ResolvedPathKind::software, std::nullopt, {"-c:v", "libx264", "-crf", "20"}, true};
    unknown.resolvedSnapshots = snapshotFor(src, {sw}, ExportFormat::mov);
    EXPECT_EQ(ExportCommandPlanner::previewCommand(unknown, ExportFormat::mp4, &src),
              headLine() + "\n-c:v libx264 -crf 20\n" + outputLine("mov"));

    // Made for another source: unavailable.
    const VideoInfo other = video("h264", 1280, 720, 30);
    // The preview reports a mismatched source as text, while makePlan returns a
    // default-constructed plan; callers have to compare for that, as nothing is thrown.
    EXPECT_EQ(ExportCommandPlanner::previewCommand(unknown, ExportFormat::mp4, &other),
              L10nRuntime::text(L10nKeys::CommandPreview::unavailable));
    EXPECT_EQ(ExportCommandPlanner::makePlan(unknown, &other, QString()), ExportCommandPlan{});

    // A given snapshot path ignores the execution mode, even for legacy records.
    auto legacy = custom();
    legacy.paramVersion = 1;
    // The path is passed in directly, so its arguments are used as they are and the old
    // paramVersion does not matter.
    const auto plan = ExportCommandPlanner::makePlan(legacy, &src, "aac", sw);
    EXPECT_EQ(plan.videoArgs, sw.args);
    EXPECT_EQ(plan.effectiveArgs(), sw.args);
    // The same legacy record without a snapshot path gets no plan, which shows that the path made
    // the difference above.
    EXPECT_FALSE(ExportParamsBuilder::makePlan(legacy, &src, "aac", false).has_value());
}

TEST(ExportCommandPlannerTest, TellsWhetherAPlanCopiesTheVideoStream)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    EXPECT_TRUE(ExportCommandPlanner::copiesVideo(ExportCommandPlanner::makePlan(ofType(ExportType::master), &src, "aac")));

    struct Case {
        const char *what;
        QStringList videoArgs;
        QStringList extraArgs;
        bool copies;
    };
    // Finding the word "copy" is not enough: it must apply to video, and the extra arguments count
    // too. In the fourth row -c copy is overruled by the later -c:v libx264; in the fifth, -vn
    // drops the video, so copying the audio does not qualify.
    const QList<Case> cases{
        {"stream copy", {"-c", "copy"}, {}, true},
        {"video copy", {"-c:v", "copy"}, {}, true},
        {"old spelling", {"-vcodec", "copy"}, {}, true},
        {"encoded by the extra arguments", {"-c", "copy"}, {"-c:v", "libx264"}, false},
        {"no video", {"-vn", "-acodec", "copy"}, {}, false},
        {"audio copy only", {"-c:v", "libx264"}, {"-c:a", "copy"}, false},
    };
    for (const Case &c : cases) {
        // Starts from a default plan, so the two argument lists alone decide the result.
        ExportCommandPlan plan;
        plan.videoArgs = c.videoArgs;
        plan.extraArgs = c.extraArgs;
        EXPECT_EQ(ExportCommandPlanner::copiesVideo(plan), c.copies) << c.what;
    }
}
