// A stand-in for the application killed in the middle of Export All.
//
// Cuts a clip of its own at 2 s and 4 s and exports the three segments, the
// first by the real ffmpeg and the second by one that never ends; once the
// second is under way it prints "running <project file> <first output>" and
// goes on until it is killed.
//
// Usage: kadrel_batch_kill_helper
#include "Services/ProjectRepository.h"
#include "Stores/Export/ExportStoreFixture.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

using namespace ExportStoreTesting;

class BatchRun : public ExportStoreTest
{
public:
    void TestBody() override {}

    bool start()
    {
        SetUp();
        if (m_source.isEmpty())
            return false;
        cuts = std::make_unique<CutPointStore>(store.get(), std::make_shared<ProjectRepository>());
        useTools(secondOutputEndlessFFmpeg());
        cutAt({2, 4});
        exports->beginBatchExport();
        if (!exports->pendingRequest())
            return false;
        exports->beginPreflight(options(QStringLiteral("out")));
        return true;
    }

    // The second output is being written.
    bool secondUnderWay() const { return startedOutputs().size() == 2 && !readAll(pidsPath()).isEmpty(); }
    QString firstOutput() const { return startedOutputs().first(); }
    QString projectFile() const { return ProjectRepository::projectFilePath(m_source); }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BatchRun run;
    if (!run.start()) {
        std::fprintf(stderr, "the batch did not start\n");
        return 1;
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!run.secondUnderWay())
            return;
        poll.stop();
        std::printf("running %s %s\n", qPrintable(run.projectFile()), qPrintable(run.firstOutput()));
        std::fflush(stdout);
    });
    poll.start(20);
    return app.exec();
}
