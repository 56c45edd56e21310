/*
 * Checks the gate that audio files pass before upload, using small files made in a temporary
 * directory that goes away with each test. The validation is given a path, a length in seconds and
 * two limits, and answers with one Issue, so the tests vary one input while keeping the others
 * acceptable. Together they pin down the order of the checks, both edges of each limit, and what
 * happens with odd lengths and special files. The last test covers the extension list by itself
 * and touches no file.
 */
#include "Services/Recognition/AudioValidation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using AudioValidation::Issue;

namespace {

class AudioValidationTest : public ::testing::Test
{
protected:
    // Returns the full path, ready for the validation. The QFile closes as the function returns,
    // so the content is on disk before a caller looks at it.
    QString file(const QString &name, const QByteArray &content)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return f.fileName();
    }
    // Sixteen bytes: the RIFF mark, four size bytes, the WAVE mark and the start of a chunk. The
    // size bytes announce far more than the file holds, and the header is accepted all the same.
    static QByteArray wav() { return QByteArray("RIFF\x10\x20\x30\x40WAVEfmt ", 16); }

    QTemporaryDir m_dir;
};

// 5 * 3600 * 1000 milliseconds.
constexpr qint64 fiveHoursMs = 18'000'000;
// 500 * 1024 * 1024 bytes.
constexpr qint64 maxBytes = 524'288'000;

} // namespace

TEST_F(AudioValidationTest, ChecksComeInOrderAndTheFirstFailureDecides)
{
    // A directory with an audio extension exists but is no regular file, so it has to count as
    // missing.
    QDir(m_dir.path()).mkdir("x.wav");
    // Valid WAV content under .m4a or without an extension still fails, so the extension is
    // decisive, whatever its case. WAV, Ogg and MP3 also need their opening marks, while raw and
    // PCM have none and pass with a single byte. The explicit length in nosync.mp3 keeps its zero
    // byte; without it the content would equal that of one.mp3.
    struct Case {
        QString path;
        Issue expected;
    } cases[] = {
        {m_dir.filePath("absent.wav"), Issue::missingFile},
        {m_dir.filePath("x.wav"), Issue::missingFile},
        {file("empty.mp3", {}), Issue::emptyFile},
        {file("x.m4a", wav()), Issue::invalidFormat},
        {file("noext", wav()), Issue::invalidFormat},
        {file("upper.WAV", wav()), Issue::valid},
        {file("bad.wav", "RIFF....WAVX"), Issue::invalidFormat},
        {file("short.wav", "RIFF"), Issue::invalidFormat},
        {file("a.ogg", "OggS\0\0"), Issue::valid},
        {file("b.ogg", "OggX"), Issue::invalidFormat},
        {file("tag.mp3", "ID3\x04"), Issue::valid},
        {file("sync.mp3", "\xFF\xFB\x90"), Issue::valid},
        {file("nosync.mp3", QByteArray("\xFF\x00", 2)), Issue::invalidFormat},
        {file("one.mp3", "\xFF"), Issue::invalidFormat},
        {file("any.raw", "z"), Issue::valid},
        {file("any.PCM", "zz"), Issue::valid},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AudioValidation::validateForUpload(c.path, 10.0, fiveHoursMs, maxBytes), c.expected)
            << c.path.toStdString();
}

TEST_F(AudioValidationTest, ByteLimitIncludesItsEdge)
{
    const QString path = file("x.raw", "abcdef");
    // Six bytes against a limit of six pass, and against five they fail. A limit of zero or less
    // switches the size check off.
    EXPECT_EQ(AudioValidation::validateForUpload(path, 0, 0, 6), Issue::valid);
    EXPECT_EQ(AudioValidation::validateForUpload(path, 0, 0, 5), Issue::tooLarge);
    EXPECT_EQ(AudioValidation::validateForUpload(path, 0, 0, 0), Issue::valid);
    EXPECT_EQ(AudioValidation::validateForUpload(path, 0, 0, -1), Issue::valid);

    // The real limit, on a sparse file so that nothing is written.
    QFile big(m_dir.filePath("big.raw"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("x");
    ASSERT_TRUE(big.resize(maxBytes));
    big.close();
    EXPECT_EQ(AudioValidation::validateForUpload(big.fileName(), 1, fiveHoursMs, maxBytes), Issue::valid);
    // The file is closed here, so the resize works by name and adds the one byte that crosses the
    // limit.
    ASSERT_TRUE(big.resize(maxBytes + 1));
    EXPECT_EQ(AudioValidation::validateForUpload(big.fileName(), 1, fiveHoursMs, maxBytes), Issue::tooLarge);
}

TEST_F(AudioValidationTest, DurationIsRoundedToWholeMillisecondsBeforeTheLimit)
{
    const QString path = file("x.wav", wav());
    // 18000.0004 s is 18000000.4 ms and rounds down to the limit, while 18000.0006 s rounds up to
    // 18000001 and is too long. A limit of zero accepts even 1e300. Huge and infinite lengths must
    // not overflow into a small number, and a negative length or NaN counts as within the limit.
    struct Case {
        double seconds;
        qint64 limit;
        Issue expected;
    } cases[] = {
        {18000.0004, fiveHoursMs, Issue::valid},
        {18000.0006, fiveHoursMs, Issue::tooLong},
        {18000.0, fiveHoursMs, Issue::valid},
        {0.0, 1, Issue::valid},
        {-5.0, 1, Issue::valid},
        {1e300, 0, Issue::valid},
        {1e300, fiveHoursMs, Issue::tooLong},
        {std::numeric_limits<double>::infinity(), fiveHoursMs, Issue::tooLong},
        {std::numeric_limits<double>::quiet_NaN(), fiveHoursMs, Issue::valid},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AudioValidation::validateForUpload(path, c.seconds, c.limit, maxBytes), c.expected) << c.seconds;
}

TEST_F(AudioValidationTest, SpecialFilesAreNotOpened)
{
    // The pipe has no writer, so opening it for reading would hang the test. Its size is zero,
    // which is why the full validation calls it empty.
    const QString fifo = m_dir.filePath("pipe.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(AudioValidation::fileLooksValid(fifo)); // would block if opened
    EXPECT_EQ(AudioValidation::validateForUpload(fifo, 1, fiveHoursMs, maxBytes), Issue::emptyFile);
    // Raw audio has no mark to check, yet an absent file must not look valid.
    EXPECT_FALSE(AudioValidation::fileLooksValid(m_dir.filePath("absent.raw")));
}

TEST(AudioValidation, SupportedExtensions)
{
    EXPECT_EQ(AudioValidation::supportedExtensions(),
              (QSet<QString>{"mp3", "wav", "ogg", "raw", "pcm"}));
    EXPECT_TRUE(AudioValidation::isSupportedAudioPath("/a/b.Mp3"));
    EXPECT_TRUE(AudioValidation::isSupportedAudioPath("/a/b.tar.ogg"));
    // Without a dot the whole file name is no extension, and with several dots the last part
    // counts.
    EXPECT_FALSE(AudioValidation::isSupportedAudioPath("/a/mp3"));
    EXPECT_FALSE(AudioValidation::isSupportedAudioPath("/a/b.flac"));
}
