// Files as real cameras, phones, recorders and joined downloads make them,
// through the player store, the real player and the real export: every
// picture stepped to, forward to the last frame and back to the first, is the
// one ffmpeg decodes there with the playhead on its time; a cut made on a
// picture, and cuts that stand a hair off a frame, export into files that
// hold every frame of the timeline once, in order; and an output reopened
// reads the same way and cuts again exactly.

#include "Player/MpvPlayerBackend.h"

#include "Services/Video/VideoService.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/OddMedia.h"
#include "support/ReferenceFramesFixture.h"
#include "support/VideoStoreTestSupport.h"
#include "Views/Video/MpvSoftwareSurface.h"

#include <gtest/gtest.h>
#include <QTest>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <ostream>

namespace {

constexpr int width = 160;
constexpr int height = 120;

struct OddFile {
    const char *name;
    const char *extension;
    std::function<bool(const QString &)> make;
    // How many of the pictures ffmpeg decodes are on the timeline: all of
    // them (-1), or those before the file's timestamps jump back.
    int timelineFrames = -1;
};

void PrintTo(const OddFile &file, std::ostream *out)
{
    *out << file.name;
}

QList<OddFile> files()
{
    return {
        {"matroska_clock_jumps_back", "mkv", OddMedia::jumpingMatroska, 56},
        {"transport_stream_joined", "ts", OddMedia::jumpingTransportStream, 56},
        {"keyframes_that_do_not_decode_alone", "mp4", [](const QString &p) { return OddMedia::intraRefreshMp4(p, 8); }},
        {"first_frames_lost", "mp4", OddMedia::damagedStartMp4},
        {"first_frames_lost_without_an_index", "mkv", OddMedia::damagedStartMp4},
        {"variable_frame_rate", "mp4", [](const QString &p) { return OddMedia::variableRateMp4(p, 4); }},
        {"dvd_pictures_without_times", "vob", OddMedia::dvdProgramStream},
        {"svcd_pictures_without_times", "mpg", OddMedia::svcdProgramStream},
        {"last_frame_cut_off", "mov", OddMedia::movWithLastFrameCutOff},
        {"mjpeg_with_mp2_sound", "mov", OddMedia::mjpegMov},
        {"variable_frame_rate_sound_first", "mov", OddMedia::variableRateMovSoundFirst},
    };
}

std::string listed(const QList<int> &frames)
{
    std::string text;
    for (qsizetype i = 0; i < frames.size();) {
        qsizetype j = i;
        while (j + 1 < frames.size() && frames.at(j + 1) == frames.at(j) + 1)
            ++j;
        text += (text.empty() ? "" : " ") + std::to_string(frames.at(i));
        if (j > i)
            text += "-" + std::to_string(frames.at(j));
        i = j + 1;
    }
    return text;
}

QList<int> range(int first, int end)
{
    QList<int> frames;
    for (int i = first; i < end; ++i)
        frames.append(i);
    return frames;
}

// The timeline's frames are the reference: a picture's frame is its place on the timeline.
class MpvOddFilesTest : public ::testing::TestWithParam<OddFile>, public ReferenceFramesFixture
{
public:
    MpvOddFilesTest() : ReferenceFramesFixture(width, height) {}

protected:
    void SetUp() override
    {
        const OddFile &file = GetParam();
        m_source = workDirectory().filePath(QStringLiteral("%1.%2").arg(file.name, file.extension));
        ASSERT_TRUE(file.make(m_source));
        QByteArray frames = decodedFrames(m_source);
        m_times = MediaCheck::pictureTimes(m_source);
        ASSERT_EQ(frames.size(), m_times.size() * frameBytes());
        // The decoder gives the last picture of a stream whose pictures
        // carry no time none either: it comes a frame after the one before.
        if (m_times.size() > 2 && std::isnan(m_times.last()))
            m_times.last() = 2 * m_times.at(m_times.size() - 2) - m_times.at(m_times.size() - 3);
        if (file.timelineFrames >= 0) {
            frames.truncate(file.timelineFrames * frameBytes());
            m_times = m_times.mid(0, file.timelineFrames);
        }
        ASSERT_GT(m_times.size(), 20);
        setReference(std::move(frames));
    }

    int frameCount() const { return int(m_times.size()); }

    QString m_source;
    QList<double> m_times; // each timeline frame's time
};

// The player store over the real player and a software surface, on one file.
class Viewer
{
public:
    explicit Viewer(const MpvOddFilesTest &test) : m_test(test)
    {
        MpvPlayerBackend::Options options;
        options.audioOutput = QStringLiteral("null");
        auto backend = std::make_unique<MpvPlayerBackend>(options);
        m_player = backend.get();
        m_store = std::make_unique<VideoStore>(std::make_shared<VideoService>(CutServiceTestSupport::systemTools()),
                                               std::move(backend));
        m_cuts = std::make_unique<CutPointStore>(m_store.get());
        m_surface = std::make_unique<MpvSoftwareSurface>(m_player);
        m_surface->resize(width, height);
        m_surface->show();
    }

    VideoStore &store() { return *m_store; }
    CutPointStore &cuts() { return *m_cuts; }

    // The timeline's frame the surface shows now (classified once per picture).
    int shown(int hint)
    {
        const QImage picture = m_surface->frame();
        if (picture.cacheKey() != m_picture) {
            m_picture = picture.cacheKey();
            m_current = m_test.closestFrame(picture, hint);
        }
        return m_current;
    }

    // Waits until the player has landed and the surface shows `frame` with
    // the playhead on `time`, or at least on a time that stands for it (after
    // the frame before, at or before its own).
    bool settlesOn(int frame, double time, double before = -1)
    {
        const auto standsFor = [&](double playhead) {
            return std::abs(playhead - time) < 2e-4 || (playhead > before + 1e-3 && playhead <= time + 1e-3);
        };
        const bool settled = AsyncTest::waitUntil(
            [&] { return shown(frame) == frame && !m_player->isReportingTime() && standsFor(m_store->currentTime()); },
            30000);
        if (!settled) {
            ADD_FAILURE() << "expected frame " << frame << " at " << time << " s; the surface shows frame "
                          << shown(frame) << " and the playhead is at " << m_store->currentTime() << " s";
        }
        return settled;
    }

    // Steps from the first frame to the last and back, one press past each
    // end, and cuts on `cutAt` on the way.
    bool walk(const QList<int> &frames, const QList<double> &times, int cutAt)
    {
        const int last = int(frames.size()) - 1;
        // Where the frames are is read beside the opening (a scan of every
        // packet for a file without an MP4 index).
        if (!AsyncTest::waitUntil([&] { return m_store->frameIndex() != nullptr; }, 30000)) {
            ADD_FAILURE() << "the frames were never read";
            return false;
        }
        // Opened, the playhead stands at the timeline's start, before the first frame.
        if (!settlesOn(frames.first(), times.first(), -1))
            return false;
        for (int i = 1; i <= last; ++i) {
            m_store->nextFrame();
            if (!settlesOn(frames.at(i), times.at(i)))
                return false;
            if (i == cutAt)
                m_cuts->addCutPoint();
        }
        m_store->nextFrame();
        if (!settlesOn(frames.at(last), times.at(last)))
            return false;
        for (int i = last - 1; i >= 0; --i) {
            m_store->previousFrame();
            if (!settlesOn(frames.at(i), times.at(i)))
                return false;
        }
        m_store->previousFrame();
        return settlesOn(frames.first(), times.first());
    }

    // Waits until the player has landed and the surface shows the frame the
    // playhead stands on; that frame, or -1 when they never agree.
    int settlesTogether(const QList<int> &frames, const QList<double> &times)
    {
        const auto playheadFrame = [&] {
            for (qsizetype i = 0; i < times.size(); ++i) {
                if (std::abs(times.at(i) - m_store->currentTime()) < 2e-4)
                    return int(i);
            }
            return -1;
        };
        const bool settled = AsyncTest::waitUntil(
            [&] {
                const int at = playheadFrame();
                return at >= 0 && !m_player->isReportingTime() && shown(frames.at(at)) == frames.at(at);
            },
            30000);
        if (!settled) {
            ADD_FAILURE() << "the playhead is at " << m_store->currentTime() << " s (frame " << playheadFrame()
                          << "); the surface shows frame " << m_current;
            return -1;
        }
        return playheadFrame();
    }

    // Presses the frame key `presses` times as fast as keys come, the
    // player's events handled between presses as they arrive, forward from
    // the opening and then back: the picture ends on the frame the playhead
    // names, as far on as the presses lead. The presses may begin before
    // the frames are read, as a user's do who presses at once: those go by
    // the frame rate until the frames are known (on a file whose first
    // frames are lost, two may lead to the first frame shown), so only the
    // picture and the playhead agreeing is asked of them.
    bool burst(const QList<int> &frames, const QList<double> &times, int presses, bool atOnce)
    {
        if (!atOnce
            && (!AsyncTest::waitUntil([&] { return m_store->frameIndex() != nullptr; }, 30000)
                || !settlesOn(frames.first(), times.first(), -1)))
            return false;
        for (int i = 0; i < presses; ++i) {
            m_store->nextFrame();
            QTest::qWait(12);
        }
        const int reached = settlesTogether(frames, times);
        if (reached < 0 || (!atOnce && reached < presses)) {
            ADD_FAILURE() << presses << " presses reached frame " << reached;
            return false;
        }
        for (int i = 0; i < presses / 2; ++i) {
            m_store->previousFrame();
            QTest::qWait(12);
        }
        return settlesTogether(frames, times) == reached - presses / 2;
    }

private:
    const MpvOddFilesTest &m_test;
    MpvPlayerBackend *m_player = nullptr;
    std::unique_ptr<VideoStore> m_store;
    std::unique_ptr<CutPointStore> m_cuts;
    std::unique_ptr<MpvSoftwareSurface> m_surface;
    qint64 m_picture = -1;
    int m_current = -1;
};

TEST_P(MpvOddFilesTest, WhatThePlayerShowsIsWhatTheExportsHold)
{
    const QString name = QString::fromLatin1(GetParam().name);
    const int count = frameCount();
    const int cutAt = count / 2 + 1;
    {
        Viewer viewer(*this);
        AsyncTest::run(viewer.store().loadVideo(m_source));
        ASSERT_FALSE(viewer.store().errorMessage()) << viewer.store().errorMessage()->toStdString();
        ASSERT_TRUE(viewer.walk(range(0, count), m_times, cutAt));
        EXPECT_NEAR(viewer.store().lastFrameTime(), m_times.last(), 2e-4);
        ASSERT_EQ(viewer.cuts().cutPoints().size(), 1);
        EXPECT_NEAR(viewer.cuts().cutPoints().first(), m_times.at(cutAt), 2e-4);
    }

    // The cut made on the picture, and cuts a hair past and a hair before a
    // frame's own time (six decimals, as a project keeps them): every frame of
    // the timeline in one output, none twice.
    const double end = m_times.last() + 0.5;
    const QList<double> cuts{0, m_times.at(cutAt), m_times.at(cutAt + 7) + 1e-6, m_times.at(cutAt + 13) - 1e-6, end};
    const QStringList outputs = exportSegments(m_source, cuts, workDirectory().filePath(name + "-out"));
    ASSERT_EQ(outputs.size(), 4);
    EXPECT_EQ(listed(referenceFramesOf(outputs)), listed(range(0, count)));
    EXPECT_EQ(listed(referenceFramesOf(outputs.at(1))), listed(range(cutAt, cutAt + 7)));

    // The second output reopened: its frames, both ends, and a cut again.
    const QString reopened = outputs.at(1);
    const QList<double> times = MediaCheck::pictureTimes(reopened);
    const QList<int> frames = referenceFramesOf(reopened);
    ASSERT_EQ(frames.size(), times.size());
    double again = 0;
    {
        Viewer viewer(*this);
        AsyncTest::run(viewer.store().loadVideo(reopened));
        ASSERT_FALSE(viewer.store().errorMessage());
        ASSERT_TRUE(viewer.walk(frames, times, 3));
        ASSERT_EQ(viewer.cuts().cutPoints().size(), 1);
        again = viewer.cuts().cutPoints().first();
        EXPECT_NEAR(again, times.at(3), 2e-4);
    }
    const QStringList parts = exportSegments(reopened, {0, again, times.last() + 0.5}, workDirectory().filePath(name + "-again"));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(listed(referenceFramesOf(parts.at(0))), listed(frames.mid(0, 3)));
    EXPECT_EQ(listed(referenceFramesOf(parts.at(1))), listed(frames.mid(3)));
}

TEST_P(MpvOddFilesTest, APictureFollowsABurstOfFrameKeys)
{
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "pressed at once" : "pressed once the frames are read");
        Viewer viewer(*this);
        AsyncTest::run(viewer.store().loadVideo(m_source));
        ASSERT_FALSE(viewer.store().errorMessage());
        EXPECT_TRUE(viewer.burst(range(0, frameCount()), m_times, frameCount() * 2 / 3, atOnce));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MpvOddFilesTest, ::testing::ValuesIn(files()),
                         [](const ::testing::TestParamInfo<OddFile> &info) { return std::string(info.param.name); });

} // namespace
