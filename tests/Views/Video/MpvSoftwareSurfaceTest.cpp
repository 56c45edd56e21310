// The software surface during playback: mpv's pictures are drawn off the
// interface thread, and the playhead moves in the same repaint as a picture.
#include "Views/Video/MpvSoftwareSurface.h"

#include "Foundation/TimeUtils.h"
#include "Player/MpvPlayerBackend.h"
#include "Services/Video/VideoService.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"
#include "Views/Video/PlayerView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <thread>

namespace {

class MpvSoftwareSurfaceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_clip = s_dir->filePath(QStringLiteral("clip.mp4"));
        ASSERT_TRUE(TestMedia::makeClip(s_clip, 10));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        MpvPlayerBackend::Options options;
        options.audioOutput = QStringLiteral("null");
        auto backend = std::make_unique<MpvPlayerBackend>(options);
        ASSERT_TRUE(backend->isValid());
        store = std::make_unique<VideoStore>(std::make_shared<VideoService>(MediaToolTestSupport::systemTools()),
                                             std::move(backend));
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QString s_clip;
    std::unique_ptr<VideoStore> store;
};

// Which paints happened in the same pass of the event loop: each event the
// loop hands out (a repaint request, a timer, a queued call) starts a pass.
class PassRecorder : public QObject
{
public:
    QWidget *picture = nullptr;
    QWidget *time = nullptr;
    int pass = 0;
    int lastPicturePass = -1;
    int timePaints = 0;
    int timePaintsWithoutPicture = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::UpdateRequest:
        case QEvent::MetaCall:
        case QEvent::Timer:
            ++pass;
            break;
        case QEvent::Paint:
            if (watched == picture)
                lastPicturePass = pass;
            else if (watched == time) {
                ++timePaints;
                // The picture is painted first: it lies under the time's parent.
                if (lastPicturePass != pass)
                    ++timePaintsWithoutPicture;
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

// mpv converts and scales each picture on a thread of its own: pictures keep
// being drawn while the interface thread is busy with something else.
TEST_F(MpvSoftwareSurfaceTest, PicturesAreDrawnWhileTheInterfaceThreadIsBusy)
{
    PlayerView view(store.get(), nullptr, nullptr, PlayerView::RenderPath::software);
    view.resize(320, 180);
    view.show();
    auto *surface = qobject_cast<MpvSoftwareSurface *>(view.surface());
    ASSERT_NE(surface, nullptr);
    AsyncTest::run(store->loadVideo(s_clip));
    store->togglePlay();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->currentTime() > 0.2 && surface->shownFrames() > 1; }, 20000));

    // Busy: no event of the interface thread is handled until a new picture is drawn.
    const int before = surface->renderedFrames();
    QDeadlineTimer deadline(20000);
    while (surface->renderedFrames() == before && !deadline.hasExpired())
        std::this_thread::yield();
    EXPECT_GT(surface->renderedFrames(), before);
    store->togglePlay();
}

// While playing, the time shown moves together with the picture: a report of
// the playhead comes with a picture and both reach the screen in one repaint,
// rather than the time repainting on a beat of its own between pictures.
TEST_F(MpvSoftwareSurfaceTest, ThePlayheadMovesInTheSameRepaintAsThePicture)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new PlayerView(store.get(), nullptr, &window, PlayerView::RenderPath::software);
    view->setFixedSize(320, 180);
    auto *time = new QLabel(&window);
    layout->addWidget(view);
    layout->addWidget(time);
    QObject::connect(store.get(), &VideoStore::currentTimeChanged, time,
                     [&] { time->setText(TimeUtils::formatTime(store->currentTime())); });
    window.show();
    auto *surface = qobject_cast<MpvSoftwareSurface *>(view->surface());
    ASSERT_NE(surface, nullptr);
    AsyncTest::run(store->loadVideo(s_clip));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return surface->shownFrames() > 0; }, 20000));

    PassRecorder passes;
    passes.picture = surface;
    passes.time = time;
    store->togglePlay();
    // From the first picture of playback on.
    const int shown = surface->shownFrames();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return surface->shownFrames() > shown; }, 20000));
    qApp->installEventFilter(&passes);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->currentTime() > 3.0; }, 30000));
    qApp->removeEventFilter(&passes);
    store->togglePlay();

    ASSERT_GE(passes.timePaints, 5);
    // A picture held up on a loaded machine lets a report through on its own
    // now and then; on a beat of its own, nearly every one would be.
    EXPECT_LE(passes.timePaintsWithoutPicture * 2, passes.timePaints)
        << passes.timePaintsWithoutPicture << " of " << passes.timePaints;
}

// Counts the paints of one widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Each step back reaches the screen with one repaint of the picture. mpv
// draws the frame it shows again as a seek starts and ends, and the surface
// has the picture drawn again when the player restarts; those drawings hold
// the pixels already on screen and are not painted again.
TEST_F(MpvSoftwareSurfaceTest, EachStepBackPaintsThePictureOnce)
{
    PlayerView view(store.get(), nullptr, nullptr, PlayerView::RenderPath::software);
    view.resize(320, 180);
    view.show();
    auto *surface = qobject_cast<MpvSoftwareSurface *>(view.surface());
    ASSERT_NE(surface, nullptr);
    AsyncTest::run(store->loadVideo(s_clip));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return surface->shownFrames() > 0 && store->frameIndex(); }, 20000));
    const auto stands = [&](double t) { return std::abs(store->player()->currentTime() - t) < 1e-3; };
    const QImage first = surface->frame();
    store->seekTo(4.0);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return stands(4.0) && surface->frame() != first; }, 20000));

    PaintCounter counter;
    surface->installEventFilter(&counter);
    constexpr int steps = 3;
    for (int i = 1; i <= steps; ++i) {
        const QImage before = surface->frame();
        const int pictures = surface->drawnPictures();
        const int drawings = surface->renderedFrames();
        const double target = 4.0 - i * 0.04;
        store->previousFrame();
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return stands(target) && surface->frame() != before; }, 20000))
            << "step " << i;
        // The step's restart has the picture drawn once more at least.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return surface->renderedFrames() > drawings + 1; }, 20000))
            << "step " << i;
        EXPECT_EQ(surface->drawnPictures(), pictures + 1) << "step " << i;
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return counter.paints >= i; }, 20000)) << "step " << i;
    }
    surface->removeEventFilter(&counter);
    EXPECT_EQ(counter.paints, steps);
}
