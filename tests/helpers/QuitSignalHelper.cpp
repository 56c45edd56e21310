// A stand-in for the application stopped by a termination signal (a logout,
// a service manager) while edits are pending that the disk will not take.
//
// Opens the video, cuts it at 10 s and 20 s, and once the save of those cuts
// has failed prints "pending"; then waits, wired to the signals as the
// application is (TerminationSignals to AppQuitCoordinator::quitOnSignal),
// and prints "ended" when its event loop ends.
//
// Usage: kadrel_quit_signal_helper <video>
#include "App/AppQuitCoordinator.h"
#include "Platform/TerminationSignals.h"
#include "Services/ProjectRepository.h"
#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/UnsavedWork.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace {

class Playback : public CutPointPlayback
{
public:
    QString path;
    double time = 0;

    QString videoPath() const override { return path; }
    double currentTime() const override { return time; }
    double duration() const override { return 100; }
    std::optional<VideoInfo> videoInfo() const override { return std::nullopt; }
    void pauseAndSeek(double) override {}
    void seekTo(double seconds) override { time = std::clamp(seconds, 0.0, 100.0); }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: kadrel_quit_signal_helper <video>\n");
        return 2;
    }
    TerminationSignals termination;
    Playback player;
    player.path = arguments.at(1);
    int status = 0;
    {
        CutPointStore store(&player, std::make_shared<ProjectRepository>());
        UnsavedWork unsaved;
        unsaved.attach({&store});
        AppQuitCoordinator::Hooks hooks;
        hooks.replyTerminate = [] { QCoreApplication::quit(); };
        hooks.requestTerminate = [] { QCoreApplication::quit(); };
        AppQuitCoordinator::shared().setHooks(std::move(hooks));
        AppQuitCoordinator::shared().attachUnsaved(&unsaved);
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                         [] { AppQuitCoordinator::shared().quitOnSignal(); });
        bool told = false;
        QObject::connect(&unsaved, &UnsavedWork::unsavedEditsChanged, &app, [&] {
            if (told || unsaved.unsavedEdits().isEmpty())
                return;
            told = true;
            std::printf("pending\n");
            std::fflush(stdout);
        });
        for (const double at : {10.0, 20.0}) {
            player.time = at;
            store.addCutPoint();
        }
        store.flushPendingSave();
        status = app.exec();
        AppQuitCoordinator::shared().attachUnsaved(nullptr);
    }
    std::printf("ended\n");
    std::fflush(stdout);
    return status;
}
