#include "Services/Export/MovEditListTrim.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

// The edit-list cut on movies built box by box: what changes, what must not,
// and what is refused. Real encodes cut through CutService are checked picture
// by picture in CutServiceStreamCopyEndTest.
namespace {

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray box(const char *type, const QByteArray &payload)
{
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

struct EditEntry {
    quint64 duration;
    qint64 mediaTime;
};

QByteArray elst(const QList<EditEntry> &entries, bool wide)
{
    QByteArray payload = QByteArray(1, char(wide ? 1 : 0)) + QByteArray(3, '\0') + be32(quint32(entries.size()));
    for (const EditEntry &entry : entries) {
        payload += wide ? be64(entry.duration) + be64(quint64(entry.mediaTime))
                        : be32(quint32(entry.duration)) + be32(quint32(qint32(entry.mediaTime)));
        payload += be32(0x10000);
    }
    return box("elst", payload);
}

// Version 0 headers: "mvhd" time scale 1000, "tkhd" and "mdhd" as a muxer writes them.
QByteArray mvhd(quint32 duration)
{
    return box("mvhd", QByteArray(4, '\0') + be32(0) + be32(0) + be32(1000) + be32(duration) + QByteArray(80, '\0'));
}

QByteArray trak(const char *handler, quint32 duration, const QByteArray &editList, quint32 mediaScale = 15360)
{
    const QByteArray tkhd =
        box("tkhd", QByteArray(4, '\0') + be32(0) + be32(0) + be32(1) + be32(0) + be32(duration) + QByteArray(60, '\0'));
    const QByteArray mdhd = box("mdhd", QByteArray(4, '\0') + be32(0) + be32(0) + be32(mediaScale) + be32(0)
                                            + QByteArray(4, '\0'));
    const QByteArray hdlr = box("hdlr", QByteArray(4, '\0') + be32(0) + QByteArray(handler, 4) + QByteArray(12, '\0'));
    return box("trak", tkhd + (editList.isEmpty() ? QByteArray() : box("edts", editList)) + box("mdia", mdhd + hdlr));
}

quint32 at32(const QByteArray &data, const char *type, qsizetype offsetInBox, int occurrence = 0)
{
    qsizetype at = -1;
    for (int i = 0; i <= occurrence; ++i)
        at = data.indexOf(type, at + 1);
    return qFromBigEndian<quint32>(data.constData() + at + 4 + offsetInBox);
}

} // namespace

TEST(MovEditListTrimTest, TheVideoEndsAtTheLengthAndTheMovieWithItsLongestTrack)
{
    // 2.667 s of video (its last frames shown after the cut), 2.5 s of sound.
    QByteArray moov = box("moov", mvhd(2667) + trak("vide", 2667, elst({{2667, 1024}}, false))
                                      + trak("soun", 2500, elst({{2500, 1024}}, false), 48000));
    const qsizetype size = moov.size();
    EXPECT_EQ(MovEditListTrim::trimMovie(moov, 0, 2.5), MovEditListTrim::Outcome::trimmed);
    EXPECT_EQ(moov.size(), size);
    EXPECT_EQ(at32(moov, "elst", 8), 2500u);          // the edit's duration
    EXPECT_EQ(at32(moov, "elst", 12), 1024u);         // where it starts in the media: unchanged
    EXPECT_EQ(at32(moov, "tkhd", 20), 2500u);         // the video track's length
    EXPECT_EQ(at32(moov, "mvhd", 16), 2500u);         // the movie's
    EXPECT_EQ(at32(moov, "elst", 8, 1), 2500u);       // the sound, untouched

    // A length between two ticks ends on the tick before it: 29.97 fps, 75 frames.
    QByteArray ntsc = box("moov", mvhd(2600) + trak("vide", 2600, elst({{2600, 0}}, true), 30000));
    EXPECT_EQ(MovEditListTrim::trimMovie(ntsc, 0, 75 * 1001.0 / 30000), MovEditListTrim::Outcome::trimmed);
    EXPECT_EQ(qFromBigEndian<quint64>(ntsc.constData() + ntsc.indexOf("elst") + 4 + 4 + 4), 2502u);

    // Already short enough: nothing changes.
    QByteArray fits = box("moov", mvhd(2400) + trak("vide", 2400, elst({{2400, 0}}, false)));
    const QByteArray before = fits;
    EXPECT_EQ(MovEditListTrim::trimMovie(fits, 0, 2.5), MovEditListTrim::Outcome::alreadyFits);
    EXPECT_EQ(fits, before);
}

TEST(MovEditListTrimTest, EveryTrackEndsWithThePicture)
{
    // The sound runs a packet past the cut, the subtitle's last cue and the
    // timecode to their own ends; a second sound without an edit list cannot
    // be cut and keeps its end, and the movie lasts as long as it.
    QByteArray moov = box("moov", mvhd(4000) + trak("vide", 2667, elst({{2667, 1024}}, false))
                                      + trak("soun", 2521, elst({{2521, 1024}}, false), 48000)
                                      + trak("sbtl", 4000, elst({{1000, -1}, {3000, 0}}, false), 1000)
                                      + trak("tmcd", 3100, elst({{3100, 0}}, false), 30000)
                                      + trak("soun", 2530, {}, 48000));
    EXPECT_EQ(MovEditListTrim::trimMovie(moov, 0, 2.5), MovEditListTrim::Outcome::trimmed);
    EXPECT_EQ(at32(moov, "elst", 8, 0), 2500u);
    EXPECT_EQ(at32(moov, "elst", 8, 1), 2500u);
    EXPECT_EQ(at32(moov, "elst", 12, 1), 1024u);
    // The subtitle's gap stays; its cue is shown until the cut.
    EXPECT_EQ(at32(moov, "elst", 4, 2), 2u);
    EXPECT_EQ(at32(moov, "elst", 8, 2), 1000u);
    EXPECT_EQ(at32(moov, "elst", 20, 2), 1500u);
    EXPECT_EQ(at32(moov, "elst", 8, 3), 2500u);
    for (int track = 0; track < 4; ++track)
        EXPECT_EQ(at32(moov, "tkhd", 20, track), 2500u) << track;
    EXPECT_EQ(at32(moov, "tkhd", 20, 4), 2530u);
    EXPECT_EQ(at32(moov, "mvhd", 16), 2530u);

    // With a skip, a track that cannot take it leaves the movie as it was.
    QByteArray skipped = box("moov", mvhd(13000) + trak("vide", 13000, elst({{13000, 0}}, false))
                                         + trak("soun", 13000, {}, 48000));
    const QByteArray before = skipped;
    EXPECT_EQ(MovEditListTrim::trimMovie(skipped, 10, 3), MovEditListTrim::Outcome::notTrimmable);
    EXPECT_EQ(skipped, before);
}

TEST(MovEditListTrimTest, ASkipStartsEveryTrackLaterAndDropsTheEditsBeforeIt)
{
    // A copy begun 10 s early whose video starts with a gap of 1.2 s (the
    // copy's first keyframe) and whose sound starts at once.
    QByteArray moov =
        box("moov", mvhd(13000) + trak("vide", 13000, elst({{1200, -1}, {11800, 3000}}, false), 90000)
                        + trak("soun", 13000, elst({{13000, 0}}, false), 48000));
    EXPECT_EQ(MovEditListTrim::trimMovie(moov, 10, 3), MovEditListTrim::Outcome::trimmed);
    // The video: an empty edit of no length where the gap was (ffmpeg reads a
    // lone edit that starts past B-frames decoded before their time as
    // holding them twice), then one edit of 3 s from the media tick of 10 s,
    // less a millisecond so that the frame starting there is shown.
    EXPECT_EQ(at32(moov, "elst", 4), 2u);
    EXPECT_EQ(at32(moov, "elst", 8), 0u);
    EXPECT_EQ(qint32(at32(moov, "elst", 12)), -1);
    EXPECT_EQ(at32(moov, "elst", 20), 3000u);
    EXPECT_EQ(qint32(at32(moov, "elst", 24)), 3000 + (10000 - 1200) * 90 - 90);
    EXPECT_EQ(at32(moov, "elst", 8, 1), 3000u);
    EXPECT_EQ(qint32(at32(moov, "elst", 12, 1)), 10000 * 48 - 48);
    EXPECT_EQ(at32(moov, "mvhd", 16), 3000u);

    // The copy's first keyframe came after the start: cut, and said so.
    QByteArray late = box("moov", mvhd(13000) + trak("vide", 13000, elst({{10500, -1}, {2500, 0}}, false)));
    EXPECT_EQ(MovEditListTrim::trimMovie(late, 10, 3), MovEditListTrim::Outcome::startsLate);
}

TEST(MovEditListTrimTest, WhatItCannotCutItLeavesAsItIs)
{
    const QList<std::pair<const char *, QByteArray>> cases{
        {"no edit list", box("moov", mvhd(3000) + trak("vide", 3000, {}))},
        {"fragmented", box("moov", mvhd(3000) + trak("vide", 3000, elst({{0, 0}}, false)) + box("mvex", {}))},
        {"no movie header", box("moov", trak("vide", 3000, elst({{3000, 0}}, false)))},
        {"an entry count past the box", box("moov", mvhd(3000) + trak("vide", 3000, box("elst", QByteArray(4, '\0') + be32(9))))},
        {"a child larger than its parent", box("moov", mvhd(3000) + be32(4000) + QByteArray("trak", 4))},
        {"not a movie", box("moof", mvhd(3000))},
    };
    for (const auto &[what, movie] : cases) {
        QByteArray copy = movie;
        EXPECT_EQ(MovEditListTrim::trimMovie(copy, 0, 2.5), MovEditListTrim::Outcome::notTrimmable) << what;
        EXPECT_EQ(copy, movie) << what;
    }
}

TEST(MovEditListTrimTest, AFileIsCutInPlaceWithItsIndexInFrontOrBehind)
{
    QTemporaryDir directory;
    const QByteArray moov = box("moov", mvhd(2667) + trak("vide", 2667, elst({{2667, 1024}}, false)));
    const QByteArray ftyp = box("ftyp", QByteArray("isom", 4) + be32(512));
    const QByteArray mdat = box("mdat", QByteArray(5000, 'x'));
    // Samples in a box of a 64-bit size, as a muxer writes them when they may
    // outgrow 4 GiB.
    const QByteArray wideMdat = be32(1) + QByteArray("mdat", 4) + be64(16 + 5000) + QByteArray(5000, 'x');
    const struct {
        const char *layout;
        QByteArray file;
    } cases[] = {
        {"index in front", ftyp + moov + mdat},
        {"index behind", ftyp + mdat + moov},
        {"index in front with room kept after it", ftyp + moov + box("free", QByteArray(300, '\0')) + mdat},
        {"index behind samples of a 64-bit size", ftyp + wideMdat + moov},
    };
    for (const auto &[layout, file] : cases) {
        const QString path = directory.filePath(QString::fromLatin1(layout) + ".mp4");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        QString error;
        EXPECT_EQ(MovEditListTrim::trimFile(path, 0, 2.5, &error), MovEditListTrim::Outcome::trimmed) << layout;
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray written = in.readAll();
        ASSERT_EQ(written.size(), file.size()) << layout;
        // Only the index changed, where it was.
        const qsizetype index = file.indexOf(moov);
        EXPECT_EQ(written.left(index), file.left(index)) << layout;
        EXPECT_EQ(written.mid(index + moov.size()), file.mid(index + moov.size())) << layout;
        EXPECT_EQ(at32(written, "elst", 8), 2500u) << layout;
    }
    QString error;
    EXPECT_EQ(MovEditListTrim::trimFile(directory.filePath("missing.mp4"), 0, 2.5, &error),
              MovEditListTrim::Outcome::notTrimmable);
    EXPECT_FALSE(error.isEmpty());
}
