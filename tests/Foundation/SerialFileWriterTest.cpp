/*
 * Checks a write queue whose producers run on a worker thread and whose completions come back
 * through the receiver's event loop. A request carries a path, a producer of bytes, options, a
 * receiver and a completion; the helper structs log when the last two kinds of callback ran and
 * where. Flushing only waits for the files, so the tests then pump events before they look at the
 * reported ends. The cases cover replacement of waiting writes, failures, and what remains when
 * receiver or writer goes away.
 */
#include "Foundation/SerialFileWriter.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <mutex>
#include <sys/stat.h>

namespace {

// A file that can't be opened reads as empty, so a missing file shows up as a failed comparison
// with the expected text.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the worker did, in order, and on which thread.
struct Journal {
    // Producers append from the worker. The test reads the lists without the lock, which works
    // because it does so after flush, with no producer left to run.
    std::mutex mutex;
    QStringList produced;
    QList<QThread *> threads;

    // The tag is logged when the producer runs, not when it is queued, so a replaced request
    // leaves no trace. The lambda keeps a pointer to this journal, which must outlive the queued
    // write.
    SerialFileWriter::Producer producer(const QString &tag, QByteArray bytes)
    {
        return [this, tag, bytes] {
            std::lock_guard lock(mutex);
            produced << tag;
            threads << QThread::currentThread();
            return bytes;
        };
    }
};

struct Ends {
    QStringList tags;
    QList<std::optional<QString>> errors;
    QList<QThread *> threads;

    // No lock is needed here: completions run on the receiver's thread, the same one that reads
    // these lists.
    SerialFileWriter::Completion record(const QString &tag)
    {
        return [this, tag](const std::optional<QString> &error) {
            tags << tag;
            errors << error;
            threads << QThread::currentThread();
        };
    }
};

} // namespace

TEST(SerialFileWriter, WritesOffTheCallingThreadInOrderAndTheLatestStateWins)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.json"));
    const QString b = dir.filePath(QStringLiteral("b.json"));
    SerialFileWriter writer;
    Journal journal;
    Ends ends;
    QObject receiver;

    // The first write holds the worker until released, so what follows is
    // certainly queued behind it.
    QSemaphore started, release;
    writer.write(
        a,
        [&] {
            started.release();
            release.acquire();
            return QByteArray("a1");
        },
        {}, &receiver, ends.record(QStringLiteral("a1")));
    // Without this wait a1 could still be in the queue when a2 arrives for the same path, and
    // would be replaced instead of run.
    started.acquire();
    writer.write(b, journal.producer(QStringLiteral("b1"), "b1"), {}, &receiver, ends.record(QStringLiteral("b1")));
    writer.write(a, journal.producer(QStringLiteral("a2"), "a2"), {}, &receiver, ends.record(QStringLiteral("a2")));
    writer.write(b, journal.producer(QStringLiteral("b2"), "b2"), {}, &receiver, ends.record(QStringLiteral("b2")));
    writer.write(b, journal.producer(QStringLiteral("b3"), "b3"), {}, &receiver, ends.record(QStringLiteral("b3")));
    EXPECT_FALSE(writer.isIdle());
    EXPECT_FALSE(QFileInfo::exists(a)) << "nothing is written on the calling thread";
    release.release();
    // Has to come after the release, since flush would otherwise wait forever for the blocked
    // first producer.
    writer.flush();
    EXPECT_TRUE(writer.isIdle());

    // b1 and b2 were replaced while they waited; b3 went to the back, behind a2.
    EXPECT_EQ(journal.produced, (QStringList{QStringLiteral("a2"), QStringLiteral("b3")}));
    for (QThread *thread : journal.threads)
        EXPECT_NE(thread, QThread::currentThread());
    EXPECT_EQ(readAll(a), "a2");
    EXPECT_EQ(readAll(b), "b3");

    // Every request hears how it ended, on the receiver's thread, in order.
    EXPECT_TRUE(ends.tags.isEmpty()) << "completions are queued, not run by flush";
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return ends.tags.size() == 5; }));
    // b1 was requested before a2 but is reported after it: a replaced request ends together with
    // the write that took its place, here b3.
    EXPECT_EQ(ends.tags, (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b1"),
                                      QStringLiteral("b2"), QStringLiteral("b3")}));
    // Being replaced counts as success, so b1 and b2 carry no error either.
    for (const auto &error : ends.errors)
        EXPECT_FALSE(error);
    for (QThread *thread : ends.threads)
        EXPECT_EQ(thread, QThread::currentThread());
}

TEST(SerialFileWriter, FailuresAreReportedAndTheWorkerGoesOn)
{
    QTemporaryDir dir;
    SerialFileWriter writer;
    Ends ends;
    QObject receiver;

    // A folder in place of the file, a producer that refuses (an encoder's
    // NaN), then a good write with a private mode.
    const QString blocked = dir.filePath(QStringLiteral("blocked.json"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    writer.write(blocked, [] { return QByteArray("x"); }, {}, &receiver, ends.record(QStringLiteral("folder")));
    writer.write(
        dir.filePath(QStringLiteral("nan.json")), []() -> QByteArray { throw JsonWriteError(QStringLiteral("NaN")); },
        {}, &receiver, ends.record(QStringLiteral("refused")));
    JsonFileWriter::Options privateFile;
    privateFile.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString good = dir.filePath(QStringLiteral("good.json"));
    writer.write(good, [] { return QByteArray("{}"); }, privateFile, &receiver, ends.record(QStringLiteral("good")));
    writer.flush();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return ends.tags.size() == 3; }));
    ASSERT_TRUE(ends.errors[0]);
    EXPECT_TRUE(ends.errors[0]->contains(blocked)) << ends.errors[0]->toStdString();
    // The exception thrown on the worker arrives as the completion's error text.
    EXPECT_EQ(ends.errors[1], QStringLiteral("NaN"));
    EXPECT_FALSE(ends.errors[2]);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nan.json"))));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(good).constData(), &info), 0);
    // The mask drops the file type bits, leaving owner read and write and nothing for group or
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SerialFileWriter, NothingQueuedIsLostAndGoneReceiversHearNothing)
{
    QTemporaryDir dir;
    // Declared outside the inner scope because the completions point to it and the writer lives in
    // there.
    Ends ends;
    const QString path = dir.filePath(QStringLiteral("last.json"));
    {
        SerialFileWriter writer;
        auto receiver = std::make_unique<QObject>();
        for (int i = 0; i < 50; ++i)
            writer.write(path, [i] { return QByteArray::number(i); }, {}, receiver.get(),
                         ends.record(QString::number(i)));
        // The receiver goes after flushing, as the stores do; the queued ends die with it.
        writer.flush();
        receiver.reset();
        writer.write(path, [] { return QByteArray("final"); });
        // The writer's end waits for what is still queued.
    }
    EXPECT_EQ(readAll(path), "final");
    // Would deliver any completion still pending; the event loop has not run before this point, so
    // an empty list proves they were dropped.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ends.tags.isEmpty());
}
