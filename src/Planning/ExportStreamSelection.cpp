/*
 * Reads the output's arguments back into one codec choice per kind, then walks the source's
 * streams once and decides for each whether it is copied, converted or left out. That single pass
 * fills three argument lists side by side, and the running output counters tie them together: a
 * label or codec option is right only while its number matches the position of its map. The
 * container tests decide both which file type a copy gets and what becomes of each stream in it,
 * so the two decisions rest on the same codec lists. Nothing is kept between calls.
 */
#include "Planning/ExportStreamSelection.h"

#include "Models/Video/VideoInfo.h"
#include "Planning/ExportParamsBuilder.h"

#include <array>
#include <optional>
#include <utility>

namespace ExportStreamSelection {

namespace {

using Kind = SourceStream::Kind;

// The last codec choice of each kind in an argument list, as ffmpeg reads it,
// and the kinds it leaves out altogether.
struct Choices {
    // Unset means the arguments name no codec for that kind, which is not the same as the kind
    // being switched off by the flags below.
    std::optional<QString> video, audio, subtitle;
    bool noVideo = false;
    bool noAudio = false;
    bool noSubtitles = false;
    bool dropsMetadata = false;
};

// Each position is tested as a possible option, and a later match overwrites an earlier one: "-c
// copy -c:a aac" gives copy for video and subtitles and aac for audio, while "-c:a aac -c copy"
// gives copy for all three.
Choices readChoices(const QStringList &args)
{
    // Only these exact spellings count; an option for a single stream, such as "-c:a:0", matches
    // none of the lists and changes nothing.
    static const QStringList any{QStringLiteral("-c"), QStringLiteral("-codec")};
    static const QStringList video{QStringLiteral("-c:v"), QStringLiteral("-codec:v"), QStringLiteral("-vcodec")};
    static const QStringList audio{QStringLiteral("-c:a"), QStringLiteral("-codec:a"), QStringLiteral("-acodec")};
    static const QStringList subtitle{QStringLiteral("-c:s"), QStringLiteral("-codec:s"), QStringLiteral("-scodec")};
    Choices choices;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("-vn"))
            choices.noVideo = true;
        else if (arg == QLatin1String("-an"))
            choices.noAudio = true;
        else if (arg == QLatin1String("-sn"))
            choices.noSubtitles = true;
        // The flags above stand alone, so they are tested first and count even as the last
        // argument. The options below need a value, and one with nothing after it is ignored.
        if (i + 1 >= args.size())
            continue;
        const QString &value = args.at(i + 1);
        if (any.contains(arg))
            choices.video = choices.audio = choices.subtitle = value;
        else if (video.contains(arg))
            choices.video = value;
        else if (audio.contains(arg))
            choices.audio = value;
        else if (subtitle.contains(arg))
            choices.subtitle = value;
        else if (arg == QLatin1String("-map_metadata"))
            choices.dropsMetadata = value == QLatin1String("-1");
    }
    return choices;
}

bool isCopy(const std::optional<QString> &choice)
{
    // An unset choice is not a copy: ffmpeg then picks an encoder by itself.
    return choice && *choice == QLatin1String("copy");
}

bool isTimecode(const SourceStream &stream)
{
    return stream.codecTag.compare(QLatin1String("tmcd"), Qt::CaseInsensitive) == 0;
}

// The first real picture wins wherever it stands: with cover art at 0 and H.264 at 1 the result is
// stream 1. Cover art is returned only if there is nothing else, and null if there is no video at
// all. The pointer leads into the caller's list, so it is valid only as long as that list is
// unchanged, and select() compares it by address.
const SourceStream *primaryVideo(const QList<SourceStream> &streams)
{
    const SourceStream *first = nullptr;
    for (const SourceStream &stream : streams) {
        if (stream.kind != Kind::video)
            continue;
        if (!stream.isAttachedPicture)
            return &stream;
        if (!first)
            first = &stream;
    }
    return first;
}

// The index counts the output's streams of that one kind, not the source's: "-c", 'a' and 1 give
// "-c:a:1", the second sound stream written.
QString streamOption(const char *option, QChar kind, int index)
{
    return QStringLiteral("%1:%2:%3").arg(QLatin1String(option)).arg(kind).arg(index);
}

// Cues before the output's start begin with it, those that ended before it
// last no time.
QString clippedCues()
{
    // The commas inside the functions are escaped because a bare comma would end the filter and
    // start the next one in the chain. A cue at -500 lasting 2000 becomes one at 0 lasting 1500;
    // one at -3000 lasting 2000 gets max(-1000, 0), so 0; one at 1000 is unchanged.
    return QStringLiteral("setts=pts=max(PTS\\,0):dts=max(DTS\\,0)"
                          ":duration=if(lt(PTS\\,0)\\,max(PTS+DURATION\\,0)\\,DURATION)");
}

} // namespace

bool holdsVideo(const SourceStream &stream, ExportFormat container)
{
    const QString codec = stream.codecName.toLower();
    if (stream.isAttachedPicture) {
        // The MP4 muxer writes cover art as the file's "covr"; the MOV muxer
        // drops it.
        return container == ExportFormat::mp4
            && (codec == QLatin1String("mjpeg") || codec == QLatin1String("png") || codec == QLatin1String("bmp"));
    }
    // As ffmpeg 5.1 takes them by "-c copy" and reads them back frame for
    // frame. MP4 knows only the codecs of its registry; MOV takes what
    // QuickTime had a tag for: the older web and camera codecs (Theora,
    // Sorenson's FLV1, a phone's H.263, Cinepak, the Windows MPEG-4 variants)
    // go only there. VP8 goes into neither.
    static const QStringList both{QStringLiteral("h264"),       QStringLiteral("hevc"),      QStringLiteral("mpeg4"),
                                  QStringLiteral("mpeg2video"), QStringLiteral("mpeg1video"), QStringLiteral("mjpeg"),
                                  QStringLiteral("png")};
    static const QStringList mp4Only{QStringLiteral("av1"), QStringLiteral("vp9"), QStringLiteral("vc1")};
    static const QStringList movOnly{QStringLiteral("prores"),    QStringLiteral("dnxhd"),     QStringLiteral("dvvideo"),
                                     QStringLiteral("qtrle"),     QStringLiteral("rawvideo"),  QStringLiteral("theora"),
                                     QStringLiteral("flv1"),      QStringLiteral("h263"),      QStringLiteral("h263p"),
                                     QStringLiteral("cinepak"),   QStringLiteral("msmpeg4v2"), QStringLiteral("msmpeg4v3"),
                                     QStringLiteral("wmv1"),      QStringLiteral("wmv2"),      QStringLiteral("huffyuv"),
                                     QStringLiteral("ffv1")};
    // An unknown or empty codec name is in no list and so counts as not held.
    return both.contains(codec) || (container == ExportFormat::mp4 ? mp4Only : movOnly).contains(codec);
}

// Without any picture the preferred container stands. It also stands when neither container holds
// the picture, as with VP8; select() then reports that stream as unwritable.
ExportFormat copyContainer(const VideoInfo &videoInfo, ExportFormat preferred)
{
    const SourceStream *primary = primaryVideo(videoInfo.streams);
    if (!primary || holdsVideo(*primary, preferred))
        return preferred;
    const ExportFormat other = preferred == ExportFormat::mp4 ? ExportFormat::mov : ExportFormat::mp4;
    return holdsVideo(*primary, other) ? other : preferred;
}

bool holdsAudio(const QString &codecName, ExportFormat container, bool copying)
{
    // A codec accepted here is accepted for an encode and a copy alike; the lists further down
    // only widen the answer for a copy.
    if (ExportParamsBuilder::containerSupports(codecName, container))
        return true;
    if (!copying)
        return false;
    const QString codec = codecName.toLower();
    // What else ffmpeg 5.1 writes without "-strict experimental" (FLAC and
    // TrueHD in MP4 need it; Opus goes into MP4 only; a phone's AMR and the
    // QuickTime sound codecs into MOV only, and decode there as they did).
    static const QStringList written{QStringLiteral("mp2"), QStringLiteral("dts"), QStringLiteral("vorbis")};
    static const QStringList movOnly{QStringLiteral("amr_nb"), QStringLiteral("amr_wb"), QStringLiteral("adpcm_ima_qt"),
                                     QStringLiteral("nellymoser"), QStringLiteral("speex")};
    if (container == ExportFormat::mov && movOnly.contains(codec))
        return true;
    return written.contains(codec) || (container == ExportFormat::mp4 && codec == QLatin1String("opus"));
}

bool isTextSubtitle(const QString &codecName)
{
    static const QStringList text{QStringLiteral("mov_text"), QStringLiteral("subrip"),   QStringLiteral("srt"),
                                  QStringLiteral("ass"),      QStringLiteral("ssa"),      QStringLiteral("webvtt"),
                                  QStringLiteral("text"),     QStringLiteral("microdvd"), QStringLiteral("mpl2"),
                                  QStringLiteral("jacosub"),  QStringLiteral("pjs"),      QStringLiteral("realtext"),
                                  QStringLiteral("sami"),     QStringLiteral("stl"),      QStringLiteral("subviewer"),
                                  QStringLiteral("subviewer1"), QStringLiteral("vplayer")};
    return text.contains(codecName.toLower());
}

QString containerLanguage(const QString &language, ExportFormat container)
{
    // Trimmed and lowercased for both containers, so " FRE" becomes "fre" in MP4 and "fra" in MOV.
    const QString code = language.trimmed().toLower();
    if (container != ExportFormat::mov)
        return code;
    // ffmpeg writes a MOV language from the Macintosh table, which spells
    // some languages the bibliographic way and some the terminological way.
    static const std::array<std::pair<const char *, const char *>, 20> spellings{{
        {"fre", "fra"}, {"deu", "ger"}, {"nld", "dut"}, {"ell", "gre"}, {"isl", "ice"},
        {"zho", "chi"}, {"sqi", "alb"}, {"rum", "ron"}, {"cze", "ces"}, {"slo", "slk"},
        {"mkd", "mac"}, {"hye", "arm"}, {"kat", "geo"}, {"bod", "tib"}, {"mya", "bur"},
        {"msa", "may"}, {"cym", "wel"}, {"eus", "baq"}, {"fas", "per"}, {"swe", "sve"},
    }};
    // The left code is the one replaced, the right one is written. A code already in its
    // right-hand spelling, or in no pair, falls through unchanged.
    for (const auto &[other, mac] : spellings) {
        if (code == QLatin1String(other))
            return QString::fromLatin1(mac);
    }
    return code;
}

Selection select(const VideoInfo &videoInfo, ExportFormat container, const QStringList &planArgs)
{
    Selection selection;
    // Empty arguments contain no "-map", and a single one would turn off ffmpeg's own choice of
    // streams.
    if (videoInfo.streams.isEmpty())
        return selection;
    const Choices choices = readChoices(planArgs);
    const bool copiesVideo = isCopy(choices.video);
    const SourceStream *primary = primaryVideo(videoInfo.streams);

    QStringList maps;
    QStringList codecs;
    QStringList labels;
    // Counts every mapped stream and numbers the "-metadata:s:" labels; the two below count within
    // their kind and number the codec options. With a picture and two sound streams, the second
    // sound is output 2 but audio 1.
    int outputIndex = 0;
    int audioIndex = 0;
    int subtitleIndex = 0;
    std::optional<int> primaryOutput;
    // Adds one map and the labels that belong to it, then moves the output index on. Anything that
    // needs this stream's own index must read it before the call.
    const auto keep = [&](const SourceStream &stream, Fate fate, const QString &target = {},
                          const QString &input = {}) {
        maps << QStringLiteral("-map") << (input.isEmpty() ? QStringLiteral("0:%1").arg(stream.index) : input);
        const QString language = containerLanguage(stream.language, container);
        const QString metadata = QStringLiteral("-metadata:s:%1").arg(outputIndex);
        // "und" is the code for an undetermined language, so it says no more than writing no
        // label.
        if (!language.isEmpty() && language != QLatin1String("und"))
            labels << metadata << QStringLiteral("language=") + language;
        if (!stream.title.isEmpty()) {
            labels << metadata << QStringLiteral("title=") + stream.title;
            labels << metadata << QStringLiteral("handler_name=") + stream.title;
        }
        selection.outcomes.append({stream, fate, target});
        ++outputIndex;
    };
    // Leaves the counters alone, so the streams kept afterwards are numbered without a gap.
    const auto leaveOut = [&](const SourceStream &stream) { selection.outcomes.append({stream, Fate::leftOut, {}}); };

    for (const SourceStream &stream : videoInfo.streams) {
        switch (stream.kind) {
        case Kind::video:
            // The primary picture stays unless "-vn" is given, even if the container cannot hold
            // it. Any other picture needs both a copy and a container that holds it.
            if (choices.noVideo || (&stream != primary && !(copiesVideo && holdsVideo(stream, container)))) {
                leaveOut(stream);
            } else {
                if (&stream == primary) {
                    // Taken before keep() advances the index; the timecode label at the end is
                    // addressed with it.
                    primaryOutput = outputIndex;
                    if (copiesVideo && !holdsVideo(stream, container))
                        selection.unwritable = stream;
                }
                keep(stream, Fate::kept);
            }
            break;
        case Kind::audio: {
            if (choices.noAudio) {
                leaveOut(stream);
                break;
            }
            // Advanced only past the "-an" check, so it numbers the sound streams really written.
            // If the second of them must be converted to AAC, the options read "-c:a:1 aac -b:a:1
            // 320k".
            const int index = audioIndex++;
            // Copied where the output copies sound and the container holds
            // the codec; an encode's own settings serve every stream.
            if (!isCopy(choices.audio) || holdsAudio(stream.codecName, container, copiesVideo)) {
                keep(stream, Fate::kept);
            } else if (ExportParamsBuilder::isLosslessAudio(stream.codecName)) {
                codecs << streamOption("-c", QLatin1Char('a'), index) << QStringLiteral("alac");
                keep(stream, Fate::converted, QStringLiteral("alac"));
            } else {
                codecs << streamOption("-c", QLatin1Char('a'), index) << QStringLiteral("aac")
                       << streamOption("-b", QLatin1Char('a'), index) << QStringLiteral("320k");
                keep(stream, Fate::converted, QStringLiteral("aac"));
            }
            break;
        }
        case Kind::subtitle: {
            if (choices.noSubtitles || !isTextSubtitle(stream.codecName)) {
                leaveOut(stream);
                break;
            }
            const bool asItIs = stream.codecName.toLower() == QLatin1String("mov_text");
            const int index = subtitleIndex++;
            // Copy is right for converted streams too, since they reach this run as timed text
            // already.
            codecs << streamOption("-c", QLatin1Char('s'), index) << QStringLiteral("copy")
                   << streamOption("-bsf", QLatin1Char('s'), index) << clippedCues();
            if (asItIs) {
                keep(stream, Fate::kept);
            } else {
                // Appended before the size is read: the first converted stream is then "1:0", the
                // first stream of input 1, because input 0 is the source itself.
                selection.extractions.append(stream.index);
                keep(stream, Fate::converted, QStringLiteral("mov_text"),
                     QStringLiteral("%1:0").arg(selection.extractions.size()));
            }
            break;
        }
        // A timecode stream recorded as kept gets no map and does not advance the output index,
        // because the track is not copied from the source.
        case Kind::data:
            // The muxer writes a timecode track of its own from the picture's
            // start timecode; copied, one would refuse to go into MP4.
            if (isTimecode(stream) && primaryOutput && !stream.timecode.isEmpty())
                selection.outcomes.append({stream, Fate::kept, {}});
            else
                leaveOut(stream);
            break;
        case Kind::attachment:
        case Kind::other: leaveOut(stream); break;
        }
    }

    // The picture's timecode goes as metadata, which "-map_metadata -1" would
    // drop, or which only the timecode stream may carry.
    if (primaryOutput && primary) {
        // The picture's own timecode comes first; only if it is empty does the first kept timecode
        // stream supply one.
        QString timecode = primary->timecode;
        for (const Outcome &outcome : std::as_const(selection.outcomes)) {
            if (timecode.isEmpty() && outcome.fate == Fate::kept && isTimecode(outcome.stream))
                timecode = outcome.stream.timecode;
        }
        // A picture that has its own timecode needs no label while metadata is carried over. With
        // "-map_metadata -1", a timecode of 01:00:00:00 on output 0 gives "-metadata:s:0
        // timecode=01:00:00:00".
        if (!timecode.isEmpty() && (choices.dropsMetadata || primary->timecode.isEmpty()))
            labels << QStringLiteral("-metadata:s:%1").arg(*primaryOutput) << QStringLiteral("timecode=") + timecode;
    }
    selection.args = maps + codecs + labels;
    return selection;
}

} // namespace ExportStreamSelection
