#include "Services/VideoPacketTimes.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <optional>

namespace {

constexpr double kFrame = 0.04; // 25 fps

struct Times {
    std::optional<double> pts;
    std::optional<double> dts;
};

// The packets of frames 0 … `frames` − 1 as x264 orders them with three
// B-frames in a pyramid: I0, then per group P4 B2 B1 B3, P8 B6 B5 B7, …,
// decoded two frames before frame 0 is shown. `shift` moves every time.
QList<Times> pyramid(int frames, double shift = 0)
{
    QList<int> order{0};
    for (int anchor = 4; anchor < frames; anchor += 4)
        order << anchor << anchor - 2 << anchor - 3 << anchor - 1;
    QList<Times> packets;
    for (qsizetype k = 0; k < order.size(); ++k)
        packets.append({order.at(k) * kFrame + shift, (k - 2) * kFrame + shift});
    return packets;
}

QByteArray answer(const QList<Times> &packets)
{
    QStringList entries;
    for (const Times &packet : packets) {
        QStringList fields;
        if (packet.pts)
            fields << QStringLiteral("\"pts_time\": \"%1\"").arg(*packet.pts, 0, 'f', 6);
        if (packet.dts)
            fields << QStringLiteral("\"dts_time\": \"%1\"").arg(*packet.dts, 0, 'f', 6);
        entries << QLatin1Char('{') + fields.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return (QStringLiteral("{\"packets\": [") + entries.join(QStringLiteral(", ")) + QStringLiteral("]}")).toUtf8();
}

double limit(const QList<Times> &packets, double start, double end, double containerStart = 0)
{
    const auto times = VideoPacketTimes::parse(answer(packets), containerStart);
    EXPECT_TRUE(times);
    return times ? times->decodeLimit(start, end) : -1;
}

} // namespace

TEST(VideoPacketTimes, StopsAfterTheLastPacketShownBeforeTheEnd)
{
    const QList<Times> stream = pyramid(200);
    struct Case {
        const char *what;
        double start;
        double end;
        double expected;
    };
    const QList<Case> cases{
        // B99 (decoded at 98) is the last frame shown before frame 100; P104,
        // decoded at 99, goes. P100 is shown at the end but stays: B97–B99,
        // decoded after it, refer to it.
        {"end on an anchor", 2.0, 100 * kFrame, (98 + 99) / 2.0 * kFrame - 2.0},
        // B95 (decoded at 94) is the last before frame 97; P100 and B98,
        // decoded at 95 and 96, go (B97 is decoded at the end: "-t" stops there).
        {"end inside a group", 2.0, 97 * kFrame, (94 + 95) / 2.0 * kFrame - 2.0},
        {"end between two frames", 1.0, 96.5 * kFrame, (94 + 95) / 2.0 * kFrame - 1.0},
        // B97 is decoded after P100 and B98, which it needs; B99 is decoded at
        // the end, where "-t" stops anyway.
        {"references shown after the end", 2.0, 98 * kFrame, 98 * kFrame - 2.0},
        {"end after the last frame", 2.0, 8.0, 6.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(limit(stream, c.start, c.end), c.expected, 1e-9) << c.what;

    // Segment times count from the container's first timestamp, as "-ss" does.
    EXPECT_NEAR(limit(pyramid(200, 1.5), 2.0, 97 * kFrame, 1.5), (94 + 95) / 2.0 * kFrame - 2.0, 1e-9);
}

TEST(VideoPacketTimes, JoinsIntervalsReadTwiceAndSkipsTimesMissingAfterASeek)
{
    const QList<Times> stream = pyramid(200);
    // Two intervals whose second seek landed inside the first; after each seek
    // the first two packets have no decoding time yet (Matroska).
    QList<Times> first = stream.mid(60, 50);
    QList<Times> second = stream.mid(80, 50);
    for (QList<Times> *read : {&first, &second}) {
        (*read)[0].dts.reset();
        (*read)[1].dts.reset();
    }
    EXPECT_NEAR(limit(first + second, 2.0, 97 * kFrame), (94 + 95) / 2.0 * kFrame - 2.0, 1e-9);
}

TEST(VideoPacketTimes, KeepsWhatRunsUntilTheDurationWhenThePacketsCannotTell)
{
    const double keepAll = 97 * kFrame - 2.0;
    // The decoding time of the first packet to drop (P100, decode index 97) is not known.
    QList<Times> unknown = pyramid(200);
    unknown[97].dts.reset();
    EXPECT_NEAR(limit(unknown, 2.0, 97 * kFrame), keepAll, 1e-9);

    // A packet after the last one shown before the end has no presentation time.
    QList<Times> unshown = pyramid(200);
    unshown[98].pts.reset();
    EXPECT_NEAR(limit(unshown, 2.0, 97 * kFrame), keepAll, 1e-9);

    // Frames shown half a second or more after they are decoded: the reading
    // around the end may have stopped before a frame shown before it.
    QList<Times> late = pyramid(200);
    for (Times &packet : late)
        *packet.dts -= 13 * kFrame;
    EXPECT_NEAR(limit(late, 2.0, 97 * kFrame), keepAll, 1e-9);

    // No video packets at all.
    const auto none = VideoPacketTimes::parse("{}", 0);
    ASSERT_TRUE(none);
    EXPECT_DOUBLE_EQ(none->decodeLimit(2.0, 5.0), 3.0);

    EXPECT_FALSE(VideoPacketTimes::parse("not json", 0));
    EXPECT_FALSE(VideoPacketTimes::parse("{\"packets\": 3}", 0));
}

TEST(VideoPacketTimes, ReadsAroundEachEndOnTheSourceClock)
{
    EXPECT_EQ(VideoPacketTimes::readIntervals({10, 3, 3.5, 30, 0.2}, 0.5),
              "0.000000%1.700000,2.500000%5.000000,9.500000%11.500000,29.500000%31.500000");
    EXPECT_EQ(VideoPacketTimes::readIntervals({}, 0), "");

    EXPECT_DOUBLE_EQ(VideoPacketTimes::containerStart("{\"format\": {\"start_time\": \"1.445333\"}}"), 1.445333);
    EXPECT_DOUBLE_EQ(VideoPacketTimes::containerStart("{\"format\": {}}"), 0);
    EXPECT_DOUBLE_EQ(VideoPacketTimes::containerStart("broken"), 0);
}
