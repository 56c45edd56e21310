// The digest a cloud run sends with its upload ticket, over the largest audio
// file a run accepts (500 MiB, made sparse at bench time), read in 1 MiB
// chunks on a worker thread as the run does. Targets: under 3 s and under
// 8 MiB of extra peak memory.
#include "Services/Storage/StorageSupport.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <cstdio>

#include <sys/resource.h>

namespace {

// User plus system CPU time of the whole process, in ms: on a busy machine
// the wall time says more about the neighbours than about the hashing.
qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr qint64 size = 524'288'000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audio.mp3"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            std::fprintf(stderr, "cannot make the test file\n");
            return 1;
        }
        // A little real data at both ends; the middle stays a hole.
        file.seek(0);
        file.write(QByteArray(1 << 20, 'a'));
        file.seek(size - (1 << 20));
        file.write(QByteArray(1 << 20, 'z'));
    }
    const qint64 before = ProcessMemory::peakRssKiB();
    const qint64 cpuBefore = cpuMs();
    QElapsedTimer timer;
    timer.start();
    QFuture<QString> hashing = QtConcurrent::run([path] { return StorageSupport::sha256HexOfFile(path, 1'048'576); });
    const QString digest = hashing.result();
    const qint64 elapsed = timer.elapsed();
    const qint64 cpu = cpuMs() - cpuBefore;
    const qint64 after = ProcessMemory::peakRssKiB();
    std::printf("sha256 of %lld bytes: %s\n", static_cast<long long>(size), qPrintable(digest));
    std::printf("time: %lld ms wall, %lld ms CPU (target < 3000 ms)\n", static_cast<long long>(elapsed),
                static_cast<long long>(cpu));
    std::printf("peak RSS: %lld KiB before, %lld KiB after, extra %lld KiB (target < 8192 KiB)\n",
                static_cast<long long>(before), static_cast<long long>(after), static_cast<long long>(after - before));
    return 0;
}
