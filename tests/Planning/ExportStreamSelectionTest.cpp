#include "Planning/ExportStreamSelection.h"

#include "Models/Video/VideoInfo.h"

#include <gtest/gtest.h>

// Which streams an output names, and how, for the stream layouts a user
// brings: the files written from these arguments are checked track by track
// in CutServiceTracksTest.
namespace {

using Kind = SourceStream::Kind;
using ExportStreamSelection::Fate;

SourceStream stream(int index, Kind kind, const char *codec, const char *language = "", const char *title = "")
{
    SourceStream s;
    s.index = index;
    s.kind = kind;
    s.codecName = QString::fromLatin1(codec);
    s.language = QString::fromLatin1(language);
    s.title = QString::fromUtf8(title);
    return s;
}

// A camera-and-disc mix: two pictures (one of them cover art), sound in
// three codecs, text and picture subtitles, a timecode and a font.
VideoInfo mixedSource()
{
    VideoInfo info;
    SourceStream cover = stream(6, Kind::video, "mjpeg");
    cover.isAttachedPicture = true;
    SourceStream timecode = stream(5, Kind::data, "");
    timecode.codecTag = QStringLiteral("tmcd");
    timecode.timecode = QStringLiteral("01:00:00:00");
    SourceStream font = stream(4, Kind::attachment, "ttf");
    font.fileName = QStringLiteral("font.ttf");
    info.streams = {stream(0, Kind::video, "h264"),
                    stream(1, Kind::audio, "aac", "eng", "English"),
                    stream(2, Kind::audio, "pcm_s24le", "fre", "Français"),
                    stream(3, Kind::subtitle, "subrip", "fre"),
                    font,
                    timecode,
                    cover,
                    stream(7, Kind::audio, "flac", "deu"),
                    stream(8, Kind::subtitle, "hdmv_pgs_subtitle", "eng"),
                    stream(9, Kind::audio, "vorbis")};
    return info;
}

QStringList maps(const QStringList &args)
{
    QStringList out;
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-map"))
            out.append(args.at(i + 1));
    }
    return out;
}

// The values an option takes, in order ("-c:a:1" → {"alac"}).
QStringList values(const QStringList &args, const QString &option)
{
    QStringList out;
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args.at(i) == option)
            out.append(args.at(i + 1));
    }
    return out;
}

QList<Fate> fates(const ExportStreamSelection::Selection &selection)
{
    QList<Fate> out;
    for (const auto &outcome : selection.outcomes)
        out.append(outcome.fate);
    return out;
}

const QStringList copyAll{"-map_metadata", "0", "-movflags", "+faststart+use_metadata_tags", "-c", "copy"};
const QStringList encode{"-vf", "scale=-2:720", "-crf", "23", "-c:v", "libx264", "-c:a", "aac", "-b:a", "128k"};

} // namespace

TEST(ExportStreamSelectionTest, ASourceProbedWithoutItsStreamsLeavesTheChoiceToFFmpeg)
{
    const auto selection = ExportStreamSelection::select(VideoInfo{}, ExportFormat::mp4, copyAll);
    EXPECT_TRUE(selection.args.isEmpty());
    EXPECT_TRUE(selection.outcomes.isEmpty());
}

TEST(ExportStreamSelectionTest, ALosslessCopyKeepsEveryTrackTheContainerHolds)
{
    struct Case {
        const char *name;
        ExportFormat container;
        QStringList maps;
        QList<Fate> fates; // in the source's order
        QStringList audioCodecs; // "-c:a:<n>" overrides, in order
        QString frenchLanguage;
    };
    const QList<Case> cases{
        // MP4: PCM and FLAC become ALAC, Vorbis is copied; the cover art
        // goes in, the picture subtitles and the font cannot.
        {"mp4",
         ExportFormat::mp4,
         {"0:0", "0:1", "0:2", "1:0", "0:6", "0:7", "0:9"},
         {Fate::kept, Fate::kept, Fate::converted, Fate::converted, Fate::leftOut, Fate::kept, Fate::kept,
          Fate::converted, Fate::leftOut, Fate::kept},
         {"alac", "alac"},
         "fre"},
        // MOV holds PCM as it is and drops cover art; it spells French "fra".
        {"mov",
         ExportFormat::mov,
         {"0:0", "0:1", "0:2", "1:0", "0:7", "0:9"},
         {Fate::kept, Fate::kept, Fate::kept, Fate::converted, Fate::leftOut, Fate::kept, Fate::leftOut,
          Fate::converted, Fate::leftOut, Fate::kept},
         {"alac"},
         "fra"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto selection = ExportStreamSelection::select(mixedSource(), c.container, copyAll);
        EXPECT_EQ(maps(selection.args), c.maps);
        EXPECT_EQ(fates(selection), c.fates);
        QStringList audioCodecs;
        for (int n = 0; n < 4; ++n)
            audioCodecs += values(selection.args, QStringLiteral("-c:a:%1").arg(n));
        EXPECT_EQ(audioCodecs, c.audioCodecs);
        // The SubRip stream is converted ahead of the run and copied from
        // there (input 1), its cues clipped to start with the output.
        EXPECT_EQ(selection.extractions, QList<int>{3});
        EXPECT_EQ(values(selection.args, QStringLiteral("-c:s:0")), QStringList{"copy"});
        ASSERT_EQ(values(selection.args, QStringLiteral("-bsf:s:0")).size(), 1);
        EXPECT_TRUE(values(selection.args, QStringLiteral("-bsf:s:0")).first().startsWith(QStringLiteral("setts=")));
        // Labels by output stream: the French sound is the third stream written.
        EXPECT_EQ(values(selection.args, QStringLiteral("-metadata:s:2")),
                  QStringList({"language=" + c.frenchLanguage, QString::fromUtf8("title=Français"),
                               QString::fromUtf8("handler_name=Français")}));
        // The timecode is written anew from the picture's: the stream carries it alone.
        EXPECT_EQ(values(selection.args, QStringLiteral("-metadata:s:0")), QStringList{"timecode=01:00:00:00"});
    }
}

TEST(ExportStreamSelectionTest, AnEncodeKeepsItsPictureAndEverySoundWithItsOwnSettings)
{
    const auto selection = ExportStreamSelection::select(mixedSource(), ExportFormat::mp4, encode);
    // The cover art would go through the picture's filter: left out with the rest.
    EXPECT_EQ(maps(selection.args), QStringList({"0:0", "0:1", "0:2", "1:0", "0:7", "0:9"}));
    EXPECT_EQ(fates(selection), QList<Fate>({Fate::kept, Fate::kept, Fate::kept, Fate::converted, Fate::leftOut,
                                             Fate::kept, Fate::leftOut, Fate::kept, Fate::leftOut, Fate::kept}));
    EXPECT_TRUE(values(selection.args, QStringLiteral("-c:a:1")).isEmpty());

    // Sound copied by the settings: a track the container does not take is
    // converted, and only that one (Vorbis is not among the codecs players take in MP4).
    const QStringList copySound{"-c:v", "libx264", "-c:a", "copy"};
    const auto copying = ExportStreamSelection::select(mixedSource(), ExportFormat::mp4, copySound);
    EXPECT_TRUE(values(copying.args, QStringLiteral("-c:a:0")).isEmpty());
    EXPECT_EQ(values(copying.args, QStringLiteral("-c:a:1")), QStringList{"alac"});
    EXPECT_EQ(values(copying.args, QStringLiteral("-c:a:3")), QStringList{"aac"});
    EXPECT_EQ(values(copying.args, QStringLiteral("-b:a:3")), QStringList{"320k"});
}

TEST(ExportStreamSelectionTest, TheUsersOwnArgumentsDecideLast)
{
    // "-an" and "-sn" among the extra parameters: no sound, no subtitles.
    const auto quiet = ExportStreamSelection::select(mixedSource(), ExportFormat::mp4, copyAll + QStringList{"-an", "-sn"});
    EXPECT_EQ(maps(quiet.args), QStringList({"0:0", "0:6"}));
    // The video encoded after all: only the primary picture.
    const auto encoded =
        ExportStreamSelection::select(mixedSource(), ExportFormat::mp4, copyAll + QStringList{"-c:v", "libx264"});
    EXPECT_FALSE(maps(encoded.args).contains(QStringLiteral("0:6")));
    // Metadata dropped: the languages and titles stay, as does the timecode.
    const auto bare = ExportStreamSelection::select(mixedSource(), ExportFormat::mp4,
                                                    QStringList{"-map_metadata", "-1", "-c", "copy"});
    EXPECT_EQ(values(bare.args, QStringLiteral("-metadata:s:1")),
              QStringList({"language=eng", "title=English", "handler_name=English"}));
}

TEST(ExportStreamSelectionTest, LanguagesAreSpeltAsTheContainerKeepsThem)
{
    using ExportStreamSelection::containerLanguage;
    EXPECT_EQ(containerLanguage(QStringLiteral("fre"), ExportFormat::mp4), QStringLiteral("fre"));
    EXPECT_EQ(containerLanguage(QStringLiteral("fre"), ExportFormat::mov), QStringLiteral("fra"));
    EXPECT_EQ(containerLanguage(QStringLiteral("DEU"), ExportFormat::mov), QStringLiteral("ger"));
    EXPECT_EQ(containerLanguage(QStringLiteral("swe"), ExportFormat::mov), QStringLiteral("sve"));
    EXPECT_EQ(containerLanguage(QStringLiteral("jpn"), ExportFormat::mov), QStringLiteral("jpn"));
}

// Where a copy of each source goes, as ffmpeg 5.1 takes the codecs by "-c
// copy" (the files are written and cut in CutServiceContainersTest): the
// container asked for where it holds the pictures, else the other one where
// that does, else nowhere, which the selection says before anything runs.
TEST(ExportStreamSelectionTest, ACopyGoesIntoTheContainerThatHoldsItsPictures)
{
    struct Case {
        const char *video;
        const char *audio;
        ExportFormat preferred;
        ExportFormat container;
        bool writable;
        Fate sound;
    };
    const QList<Case> cases{
        {"h264", "aac", ExportFormat::mp4, ExportFormat::mp4, true, Fate::kept},
        {"vp9", "opus", ExportFormat::mp4, ExportFormat::mp4, true, Fate::kept},
        {"mjpeg", "pcm_u8", ExportFormat::mp4, ExportFormat::mp4, true, Fate::converted},
        {"theora", "vorbis", ExportFormat::mp4, ExportFormat::mov, true, Fate::kept},
        {"flv1", "mp3", ExportFormat::mp4, ExportFormat::mov, true, Fate::kept},
        {"h263", "amr_nb", ExportFormat::mp4, ExportFormat::mov, true, Fate::kept},
        {"cinepak", "pcm_u8", ExportFormat::mp4, ExportFormat::mov, true, Fate::kept},
        {"msmpeg4v3", "mp3", ExportFormat::mp4, ExportFormat::mov, true, Fate::kept},
        {"prores", "pcm_s24le", ExportFormat::mov, ExportFormat::mov, true, Fate::kept},
        // A MOV's QDM2 sound cannot be checked by a copy (ffmpeg cannot
        // write one): converted, and said so.
        {"h264", "qdm2", ExportFormat::mov, ExportFormat::mov, true, Fate::converted},
        {"vp8", "vorbis", ExportFormat::mp4, ExportFormat::mp4, false, Fate::kept},
        {"vp9", "opus", ExportFormat::mov, ExportFormat::mp4, true, Fate::kept},
        {"vp8", "vorbis", ExportFormat::mov, ExportFormat::mov, false, Fate::kept},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.video) + " + " + c.audio);
        VideoInfo info;
        info.streams = {stream(0, Kind::video, c.video), stream(1, Kind::audio, c.audio)};
        const ExportFormat container = ExportStreamSelection::copyContainer(info, c.preferred);
        EXPECT_EQ(container, c.container);
        const auto selection = ExportStreamSelection::select(info, container, copyAll);
        EXPECT_EQ(selection.unwritable.has_value(), !c.writable);
        if (selection.unwritable) {
            EXPECT_EQ(selection.unwritable->index, 0);
        }
        ASSERT_EQ(selection.outcomes.size(), 2);
        EXPECT_EQ(selection.outcomes.at(1).fate, c.sound);
    }
}
