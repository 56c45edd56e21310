/*
 * Reads a set of paths with a limit of 10 bytes and checks the status, the data and the
 * description for each. The paths cover sizes around the limit, symbolic links, a folder, a
 * missing file and two special files that could hold up a naive reader. They are all built in a
 * temporary directory, which removes them at the end.
 */
#include "Foundation/BoundedFileRead.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

TEST(BoundedFileRead, OnlyRegularFilesUpToTheLimitAreRead)
{
    QTemporaryDir dir;
    auto make = [&](const char *name, const QByteArray &bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString small = make("small", "12345");
    // The limit is inclusive: 10 bytes are read whole, while 11 give tooLarge and no data instead
    // of a cut-off prefix.
    const QString exact = make("exact", QByteArray(10, 'x'));
    const QString large = make("large", QByteArray(11, 'x'));
    const QString empty = make("empty", {});
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Nothing ever opens this pipe for writing, so an ordinary blocking open for reading would
    // hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("zero"));
    // A link is judged by its target: this one is refused as a device, while the link to "small"
    // reads as a regular file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(small, link));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case {
        QString path;
        BoundedFileRead::Status status;
        QByteArray data;
    };
    const std::vector<Case> cases{
        {small, BoundedFileRead::Status::ok, "12345"},
        {exact, BoundedFileRead::Status::ok, QByteArray(10, 'x')},
        {empty, BoundedFileRead::Status::ok, {}},
        {link, BoundedFileRead::Status::ok, "12345"},
        {large, BoundedFileRead::Status::tooLarge, {}},
        // Neither of these may block or read without end.
        {fifo, BoundedFileRead::Status::notRegularFile, {}},
        {device, BoundedFileRead::Status::notRegularFile, {}},
        {folder, BoundedFileRead::Status::notRegularFile, {}},
        {dir.filePath(QStringLiteral("missing")), BoundedFileRead::Status::failed, {}},
    };
    for (const Case &c : cases) {
        const BoundedFileRead read = BoundedFileRead::read(c.path, 10);
        EXPECT_EQ(read.status, c.status) << c.path.toStdString();
        EXPECT_EQ(read.data, c.data) << c.path.toStdString();
        EXPECT_EQ(read.ok(), read.description().isEmpty()) << c.path.toStdString();
    }
}
