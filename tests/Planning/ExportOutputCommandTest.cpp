#include "Planning/ExportOutputCommand.h"

#include "ExportTestSources.h"

#include "Localization/L10nKeys/CommandPreview.h"
#include "Localization/L10nRuntime.h"
#include "Models/Video/VideoFrameIndex.h"
#include "Planning/ExportParamsBuilder.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

// The whole command of one video output, as the runner runs it; real runs of
// these commands, and the software retry of a frozen hardware list, are
// checked in the CutService tests.
namespace {

VideoInfo source(const QString &format, bool seeksWithoutIndex = false, bool subtitles = false)
{
    VideoInfo info;
    info.format = format;
    info.codecName = QStringLiteral("h264");
    info.pixFmt = QStringLiteral("yuv420p");
    info.bitDepth = 8;
    info.width = 1920;
    info.height = 1080;
    info.frameRate = 25;
    info.duration = 60;
    info.audioCodecName = QStringLiteral("aac");
    info.seeksWithoutIndex = seeksWithoutIndex;
    SourceStream video;
    video.index = 0;
    video.kind = SourceStream::Kind::video;
    video.codecName = QStringLiteral("h264");
    SourceStream sound;
    sound.index = 1;
    sound.kind = SourceStream::Kind::audio;
    sound.codecName = QStringLiteral("aac");
    info.streams = {video, sound};
    if (subtitles) {
        SourceStream text;
        text.index = 2;
        text.kind = SourceStream::Kind::subtitle;
        text.codecName = QStringLiteral("subrip");
        info.streams.append(text);
    }
    return info;
}

SegmentExportSettings master()
{
    return *ExportParamsBuilder::buildPresetExportParams(ExportType::master, nullptr);
}

SegmentExportSettings encode()
{
    SegmentExportSettings s;
    s.type = ExportType::custom;
    s.paramVersion = 2;
    s.codec = ExportCodec::h264;
    s.size = 720;
    s.audioMode = ExportAudioMode::aac128;
    return s;
}

using namespace ExportTestSources;

QString headLine()
{
    using namespace L10nKeys::CommandPreview;
    return QStringLiteral("ffmpeg -y -ss <%1> -noautorotate -i \"<%2>\" -t <%3> -nostats -progress pipe:2 \\")
        .arg(L10nRuntime::text(startTime), L10nRuntime::text(sourceVideo), L10nRuntime::text(duration));
}

QString outputLine(const char *extension)
{
    return QStringLiteral("\"<%1>.%2\"").arg(L10nRuntime::text(L10nKeys::CommandPreview::outputFile),
                                            QString::fromLatin1(extension));
}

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

// One output's whole command: the head (seek, source, converted subtitles,
// length, progress), the plan with the streams it keeps, and the path; the
// subtitle conversions that run first. A copy of a source without an index
// begins up to 10 s early (and its conversions with it); an encode, or a copy
// of an indexed source, at the start.
TEST(ExportOutputCommandTest, TheCommandIsTheHeadThePlanAndTheOutputPath)
{
    struct Case {
        const char *name;
        SegmentExportSettings settings;
        VideoInfo info;
        double start;
        bool copies;
        QStringList head;       // up to the length, with the converted subtitles
        QStringList conversion; // of the one subtitle stream, if any
    };
    const QStringList progress{"-nostats", "-progress", "pipe:2"};
    const QList<Case> cases{
        {"copy of an MP4", master(), source("mp4"), 30, true,
         {"-y", "-ss", "30.000000", "-noautorotate", "-i", "/v/a.mp4", "-t", "5.000000"}, {}},
        {"copy of MPEG-TS", master(), source("ts", true), 30, true,
         {"-y", "-ss", "20.000000", "-noautorotate", "-i", "/v/a.ts", "-t", "15.000000"}, {}},
        {"copy of MPEG-TS near its start", master(), source("ts", true), 4, true,
         {"-y", "-ss", "0.000000", "-noautorotate", "-i", "/v/a.ts", "-t", "9.000000"}, {}},
        // Decoded from up to 10 s early as well, what comes before the start
        // dropped by its times.
        {"encode of MPEG-TS", encode(), source("ts", true), 30, false,
         {"-y", "-ss", "20.000000", "-noautorotate", "-i", "/v/a.ts", "-ss", "10.000000", "-t", "5.000000"}, {}},
        {"copy of Matroska with SubRip", master(), source("mkv", false, true), 30, true,
         {"-y", "-ss", "30.000000", "-noautorotate", "-i", "/v/a.mkv", "-seek_timestamp", "1", "-itsoffset",
          "-30.000000", "-i", "/t/s.mp4", "-t", "5.000000"},
         {"-y", "-copyts", "-start_at_zero", "-ss", "30.000000", "-i", "/v/a.mkv", "-map", "0:2", "-t", "65.000000",
          "-c:s", "mov_text", "-nostats", "-progress", "pipe:2", "-f", "mp4", "/t/s.mp4"}},
        {"copy of MPEG-TS with SubRip", master(), source("ts", true, true), 30, true,
         {"-y", "-ss", "20.000000", "-noautorotate", "-i", "/v/a.ts", "-seek_timestamp", "1", "-itsoffset",
          "-20.000000", "-i", "/t/s.mp4", "-t", "15.000000"},
         {"-y", "-copyts", "-start_at_zero", "-ss", "20.000000", "-i", "/v/a.ts", "-map", "0:2", "-t", "75.000000",
          "-c:s", "mov_text", "-nostats", "-progress", "pipe:2", "-f", "mp4", "/t/s.mp4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = "/v/a." + c.info.format;
        const ExportOutputCommand command = ExportOutputCommand::plan(path, c.start, c.start + 5, c.settings, c.info,
                                                                      "aac", {});
        ASSERT_TRUE(command.isRunnable());
        const ExportCommandPlan plan = ExportOutputCommand::argumentGroups(c.settings, &c.info, "aac");
        // An encode's pictures end with the segment by their own times (seconds
        // after the seek, less the frame index's allowance).
        QStringList planned = plan.effectiveArgs();
        if (!c.copies) {
            const double pictureEnd = 5 + c.start - c.head.at(2).toDouble() - VideoFrameIndex::allowance;
            const QString trim = "trim=end=" + QString::number(pictureEnd, 'f', 6);
            const qsizetype filters = planned.lastIndexOf("-vf");
            if (filters < 0)
                planned << "-vf" << trim;
            else
                planned[filters + 1] = trim + ',' + planned[filters + 1];
        }
        EXPECT_EQ(command.outputArgs(), planned);
        EXPECT_EQ(command.copiesVideo(), c.copies);
        EXPECT_EQ(command.endsByEditList(), c.copies);
        EXPECT_DOUBLE_EQ(command.length(), 5);
        EXPECT_FALSE(command.hasFallback());
        QStringList converted;
        if (c.conversion.isEmpty()) {
            EXPECT_EQ(command.conversionCount(), 0);
        } else {
            ASSERT_EQ(command.conversionCount(), 1);
            EXPECT_EQ(command.conversionArguments(0, "/t/s.mp4"), c.conversion);
            converted << "/t/s.mp4";
            EXPECT_TRUE(plan.effectiveArgs().join(' ').contains("-map 1:0"));
        }
        EXPECT_EQ(command.arguments("/o/.out.mp4.part", converted),
                  c.head + progress + planned + QStringList{"/o/.out.mp4.part"});
    }
}

// The argument groups of a real run and the readable preview of the export
// parameter sheet: the same plan, with placeholders for the head and the
// output.
TEST(ExportOutputCommandTest, MasterPreviewIsFourLines)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    const auto master = ofType(ExportType::master);
    const QString preview = ExportOutputCommand::previewText(master, ExportFormat::mp4, &src);
    // The copy's end is set in the file's edit list after ffmpeg has written
    // it: nothing of it on the command line.
    EXPECT_EQ(preview.split('\n'),
              (QStringList{headLine(), "-map_metadata 0 -movflags +faststart+use_metadata_tags", "-c copy",
                           outputLine("mp4")}));
    EXPECT_FALSE(preview.endsWith('\n'));
    EXPECT_TRUE(ExportOutputCommand::previewText(master, ExportFormat::mov, &src).endsWith(outputLine("mov")));
}

TEST(ExportOutputCommandTest, PreviewShapes)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    EXPECT_EQ(ExportOutputCommand::previewText(ofType(ExportType::proxy), ExportFormat::mp4, &src),
              headLine() + "\n" + outputLine("mp4"));

    auto legacy = custom();
    legacy.paramVersion = 1;
    const QString unavailable = L10nRuntime::text(L10nKeys::CommandPreview::unavailable);
    EXPECT_EQ(ExportOutputCommand::previewText(legacy, ExportFormat::mp4, &src), unavailable);
    EXPECT_EQ(ExportOutputCommand::previewText(ofType(ExportType::unknownPreset), ExportFormat::mp4, &src),
              unavailable);

    // Audio copy previews as copy (audio codec unknown); ProRes always writes mov.
    auto s = custom();
    s.codec = ExportCodec::h264;
    EXPECT_EQ(ExportOutputCommand::previewText(s, ExportFormat::mp4, &src).split('\n'),
              (QStringList{headLine(), "-map_metadata 0 -movflags +faststart+use_metadata_tags", "-crf 23 -preset medium",
                           "-c:v libx264 -pix_fmt yuv420p", "-c:a copy", outputLine("mp4")}));
    const VideoInfo prores = video("prores", 1920, 1080, 25, "yuv422p10le", "mov");
    s.codec = ExportCodec::follow;
    EXPECT_TRUE(ExportOutputCommand::previewText(s, ExportFormat::mp4, &prores).endsWith(outputLine("mov")));
}

TEST(ExportOutputCommandTest, SnapshotReplayAndOutputContainer)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    auto unknown = ofType(ExportType::unknownPreset);
    unknown.format = ExportFormat::mp4;
    const ResolvedPathSnapshot sw{ResolvedPathKind::software, std::nullopt, {"-c:v", "libx264", "-crf", "20"}, true};
    unknown.resolvedSnapshots = snapshotFor(src, {sw}, ExportFormat::mov);
    EXPECT_EQ(ExportOutputCommand::previewText(unknown, ExportFormat::mp4, &src),
              headLine() + "\n-c:v libx264 -crf 20\n" + outputLine("mov"));

    // Made for another source: unavailable.
    const VideoInfo other = video("h264", 1280, 720, 30);
    EXPECT_EQ(ExportOutputCommand::previewText(unknown, ExportFormat::mp4, &other),
              L10nRuntime::text(L10nKeys::CommandPreview::unavailable));
    EXPECT_EQ(ExportOutputCommand::argumentGroups(unknown, &other, QString()), ExportCommandPlan{});

    // A given snapshot path ignores the execution mode, even for legacy records.
    auto legacy = custom();
    legacy.paramVersion = 1;
    const auto plan = ExportOutputCommand::argumentGroups(legacy, &src, "aac", sw);
    EXPECT_EQ(plan.videoArgs, sw.args);
    EXPECT_EQ(plan.effectiveArgs(), sw.args);
    EXPECT_FALSE(ExportParamsBuilder::makePlan(legacy, &src, "aac", false).has_value());
}

TEST(ExportOutputCommandTest, TellsWhetherAPlanCopiesTheVideoStream)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    EXPECT_TRUE(ExportOutputCommand::planCopiesVideo(ExportOutputCommand::argumentGroups(ofType(ExportType::master), &src, "aac")));

    struct Case {
        const char *what;
        QStringList videoArgs;
        QStringList extraArgs;
        bool copies;
    };
    const QList<Case> cases{
        {"stream copy", {"-c", "copy"}, {}, true},
        {"video copy", {"-c:v", "copy"}, {}, true},
        {"old spelling", {"-vcodec", "copy"}, {}, true},
        {"encoded by the extra arguments", {"-c", "copy"}, {"-c:v", "libx264"}, false},
        {"no video", {"-vn", "-acodec", "copy"}, {}, false},
        {"audio copy only", {"-c:v", "libx264"}, {"-c:a", "copy"}, false},
    };
    for (const Case &c : cases) {
        ExportCommandPlan plan;
        plan.videoArgs = c.videoArgs;
        plan.extraArgs = c.extraArgs;
        EXPECT_EQ(ExportOutputCommand::planCopiesVideo(plan), c.copies) << c.what;
    }
}

// A copy into an MP4/MOV that is to start with its index has ffmpeg write the
// index into room kept before the samples, sized for the samples it takes in
// (from the keyframe its seek lands on), instead of moving every sample
// behind the index once written. Where a stream cannot be counted, the
// flags are the user's own, or nothing is copied, ffmpeg moves the samples
// as before.
TEST(ExportOutputCommandTest, ACopyWhoseSamplesCanBeCountedKeepsRoomForItsIndexInFront)
{
    // 60 s at 25 fps, a keyframe every 10 s; 48 kHz AAC, 1024 samples a packet.
    QList<double> times;
    for (int i = 0; i < 1500; ++i)
        times.append(i / 25.0);
    const auto frames = std::make_shared<const VideoFrameIndex>(times, std::nullopt, 0,
                                                                QList<double>{0, 10, 20, 30, 40, 50});
    VideoInfo counted = source("mp4");
    counted.streams[0].frameCount = 1500;
    counted.streams[0].duration = 60;
    counted.streams[1].frameCount = 2813;
    counted.streams[1].duration = 60;

    SegmentExportSettings withoutMetadata = master();
    withoutMetadata.preserveMetadata = false;
    SegmentExportSettings withoutFaststart = master();
    withoutFaststart.faststart = false;
    SegmentExportSettings fragmented = master();
    fragmented.extraParams = {"-movflags", "+frag_keyframe+empty_moov"};
    VideoInfo uncountedSound = counted;
    uncountedSound.streams[1].frameCount = 0;

    struct Case {
        const char *what;
        SegmentExportSettings settings;
        VideoInfo info;
        bool withFrames;
        QStringList flags; // the "-movflags" and "-moov_size" arguments with room kept; empty: none kept
    };
    const QList<Case> cases{
        {"copy with its metadata", master(), counted, true, {"-movflags", "+use_metadata_tags", "-moov_size"}},
        {"copy without metadata", withoutMetadata, counted, true, {"-moov_size"}},
        {"index left at the end", withoutFaststart, counted, true, {}},
        {"the user's own flags", fragmented, counted, true, {}},
        {"sound the container does not count", master(), uncountedSound, true, {}},
        {"frames not read", master(), counted, false, {}},
        {"encode", encode(), counted, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExportOutputCommand::Reading reading;
        if (c.withFrames)
            reading.frames = frames;
        // 25–31 s: the seek lands on the keyframe at 20 s.
        const ExportOutputCommand command =
            ExportOutputCommand::plan("/v/a.mp4", 25, 31, c.settings, c.info, "aac", {}, reading);
        const QStringList asPlanned = ExportOutputCommand::argumentGroups(c.settings, &c.info, "aac").effectiveArgs();
        if (c.flags.isEmpty()) {
            EXPECT_FALSE(command.indexRoom());
            // An encode only ends its pictures with the segment besides.
            QStringList args = command.outputArgs();
            if (!command.copiesVideo() && args.size() >= 2 && args.last().startsWith("trim=end=")) {
                args.removeLast();
                args.removeLast();
            }
            for (QString &arg : args)
                arg.remove(QRegularExpression("^trim=end=[0-9.]+,"));
            EXPECT_EQ(args, asPlanned);
            continue;
        }
        ASSERT_TRUE(command.indexRoom());
        EXPECT_EQ(command.faststartOutputArgs(), asPlanned);
        const QStringList reserving = command.arguments("/o/x.mp4");
        const QStringList head = reserving.mid(0, reserving.size() - command.outputArgs().size() - 1);
        EXPECT_EQ(command.faststartArguments("/o/x.mp4"), head + asPlanned + QStringList{"/o/x.mp4"});
        const QStringList args = command.outputArgs();
        const qsizetype at = args.indexOf(c.flags.first());
        ASSERT_GE(at, 0);
        EXPECT_EQ(args.mid(at, c.flags.size()), c.flags);
        EXPECT_EQ(args.at(at + c.flags.size()), QString::number(*command.indexRoom()));
        EXPECT_FALSE(args.join(' ').contains("faststart"));
        EXPECT_EQ(args.count("-movflags"), c.flags.contains("-movflags") ? 1 : 0);
        // Every picture from the keyframe at 20 s to the end and every packet of
        // sound over the same span, at 45 bytes each, and more.
        EXPECT_GE(*command.indexRoom(), 45 * (11 * 25 + 11 * 47));
        EXPECT_LT(*command.indexRoom(), 45 * 3 * (11 * 25 + 11 * 47) + 64 * 1024);
    }
}
