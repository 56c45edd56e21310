#include "Services/Export/WrittenOutput.h"
#include "Services/Video/MovVideoTrack.h"

#include "support/OddMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

// An output read once after ffmpeg wrote it: its index goes back only whole
// and where it was, and what is read of its pictures later comes through the
// file it holds, not through its name.
namespace {

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray box(const char *type, const QByteArray &payload)
{
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(WrittenOutputTest, AnEditedIndexGoesBackWholeWhereItWasAndNothingElse)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("out.mp4"));
    const QByteArray moov = box("moov", box("mvhd", QByteArray(100, '\1')));
    const QByteArray original = box("ftyp", QByteArray("isom", 4) + be32(512)) + moov
        + box("free", QByteArray(64, '\0')) + box("mdat", QByteArray(3000, 'x'));
    ASSERT_TRUE(write(path, original));

    WrittenOutput output = WrittenOutput::open(path);
    ASSERT_TRUE(output.isOpen());
    ASSERT_TRUE(output.movie());
    EXPECT_EQ(output.size(), original.size());
    EXPECT_EQ(output.movie()->moov, moov);
    EXPECT_TRUE(output.indexLeadsSamples());
    EXPECT_TRUE(output.beginsAsMovie());

    // An index of another size would move what lies behind it: refused,
    // and the file stays as it was.
    QString error;
    EXPECT_FALSE(output.store(moov.left(moov.size() - 1), &error));
    EXPECT_FALSE(output.store(moov + QByteArray(1, '\0'), &error));
    EXPECT_EQ(contents(path), original);

    QByteArray edited = moov;
    edited[20] = '\7';
    ASSERT_TRUE(output.store(edited, &error)) << error.toStdString();
    QByteArray expected = original;
    expected.replace(original.indexOf(moov), moov.size(), edited);
    EXPECT_EQ(contents(path), expected);
    // What is read of it next is the index as written.
    EXPECT_EQ(output.movie()->moov, edited);

    // Read for a check only, it is never written.
    WrittenOutput checked = WrittenOutput::read(path);
    ASSERT_TRUE(checked.movie());
    EXPECT_EQ(checked.movie()->moov, edited);

    // No file, no index, and why.
    const WrittenOutput missing = WrittenOutput::open(directory.filePath(QStringLiteral("missing.mp4")));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.movie());
    EXPECT_FALSE(missing.errorString().isEmpty());
}

TEST(WrittenOutputTest, ItsPicturesAreReadThroughTheFileItHolds)
{
    // The first two pictures lean on one the file lacks: which frames it
    // shows is told by reading its pictures, not by its index alone.
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("damaged.mp4"));
    ASSERT_TRUE(OddMedia::damagedStartMp4(path));
    const std::optional<MovVideoTrack> byName = MovVideoTrack::open(path, 0);
    ASSERT_TRUE(byName);
    const qsizetype shown = byName->frameIndex().size();
    ASSERT_LT(shown, byName->sampleCount());

    const WrittenOutput output = WrittenOutput::open(path);
    // Gone from its name (as a temporary is once renamed), it is still read whole.
    ASSERT_TRUE(QFile::remove(path));
    const std::optional<MovVideoTrack> held = output.videoTrack(0);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->frameIndex().size(), shown);
}
