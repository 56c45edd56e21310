// A Kadrel already running, for the tests of a later start: takes the profile
// and the socket as a start does, prints "running", then
// - serve: answers starts, printing "got <path>" for each file handed over,
//   until it is killed;
// - hang: answers nothing (its event loop never runs) until its input ends;
// - late: answers nothing until a line comes on its input, then serves;
// - quit: ends as the first start connects, without answering it, as one
//   quitting at that moment does.
//
// Usage: kadrel_running_instance <lock file> <socket> serve|hang|late|quit
#include "App/InstanceStart.h"
#include "App/SingleInstanceChannel.h"
#include "Platform/ProfileLock.h"

#include <QCoreApplication>
#include <QLocalServer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: kadrel_running_instance <lock file> <socket> serve|hang|late|quit\n");
        return 2;
    }
    ProfileLock lock(arguments.at(1));
    SingleInstanceChannel channel(arguments.at(2));
    if (InstanceStart::decide(channel, lock, {}).outcome != InstanceStart::Outcome::run) {
        std::fprintf(stderr, "did not become the running instance\n");
        return 1;
    }
    if (arguments.at(3) == QLatin1String("quit")) {
        QLocalServer server;
        // The socket an instance killed before left behind.
        QLocalServer::removeServer(arguments.at(2));
        if (!server.listen(arguments.at(2)))
            return 1;
        std::printf("running\n");
        std::fflush(stdout);
        server.waitForNewConnection(-1);
        return 0;
    }
    if (!channel.listen())
        return 1;
    QObject::connect(&channel, &SingleInstanceChannel::filesReceived, [](const QStringList &paths) {
        for (const QString &path : paths)
            std::printf("got %s\n", qPrintable(path));
        std::fflush(stdout);
    });
    std::printf("running\n");
    std::fflush(stdout);
    if (arguments.at(3) == QLatin1String("hang")) {
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    if (arguments.at(3) == QLatin1String("late")) {
        int c = 0;
        while ((c = std::getchar()) != EOF && c != '\n') {
        }
    }
    return app.exec();
}
