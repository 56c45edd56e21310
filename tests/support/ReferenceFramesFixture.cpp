/*
 * Matches pictures to frame numbers of a reference decoding in two ways. Files are decoded by
 * ffmpeg into one buffer of packed frames and looked up by checksum, which needs a byte-exact
 * match. Pictures from a surface are compared by summed colour difference, which tolerates small
 * conversion errors. Both read what setReference stored, so it has to run first, with frames of
 * the fixture's width and height.
 */
#include "support/ReferenceFramesFixture.h"

#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"
#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QMap>

#include <cstdlib>
#include <limits>

ReferenceFramesFixture::ReferenceFramesFixture(int width, int height) : m_width(width), m_height(height) {}

QTemporaryDir &ReferenceFramesFixture::workDirectory()
{
    static QTemporaryDir directory;
    return directory;
}

QByteArray ReferenceFramesFixture::decodedFrames(const QString &path)
{
    // Passthrough keeps ffmpeg from duplicating or dropping frames to even out the rate, so a
    // frame's position in the buffer is its decoding number.
    return MediaCheck::toolOutput("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode",
                                             "passthrough", "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
}

QStringList ReferenceFramesFixture::exportSegments(const QString &source, const QList<double> &cuts,
                                                   const QString &directory)
{
    VideoService videoService(CutServiceTestSupport::systemTools());
    MetadataService metadataService(CutServiceTestSupport::systemTools());
    FFmpegRunner runner(CutServiceTestSupport::systemTools());
    CutService service(runner, videoService, metadataService, CutServiceTestSupport::noHardware());
    QList<CutService::Segment> segments;
    QMap<qint64, QString> directories;
    // N times give N - 1 adjoining segments: {0, 2.5, 4} becomes 0 to 2.5 and 2.5 to 4, with
    // durations 2.5 and 1.5.
    for (int i = 0; i + 1 < cuts.size(); ++i) {
        segments.append({CutSegment{i, cuts.at(i), cuts.at(i + 1), cuts.at(i + 1) - cuts.at(i)}, SegmentProperties(i)});
        directories.insert(i, directory);
    }
    const CutServiceTestSupport::StreamOutcome outcome = AsyncTest::run(
        CutServiceTestSupport::drain(service.cutVideo(source, segments, QString(), directories, true)));
    if (outcome.error || !outcome.completed()) {
        ADD_FAILURE() << "the export failed"
                      << (outcome.error ? ": " + outcome.error->message().toStdString() : std::string());
        return {};
    }
    // Failed outputs fail the test, but the files of the completed run are still returned.
    if (!outcome.completed()->failedOutputs.isEmpty())
        ADD_FAILURE() << "an output failed: " << outcome.completed()->failedOutputs.first().message.toStdString();
    return outcome.completed()->outputFiles;
}

QByteArray ReferenceFramesFixture::checksum(const QByteArray &frames, qsizetype index) const
{
    return QCryptographicHash::hash(QByteArrayView(frames).sliced(index * frameBytes(), frameBytes()),
                                    QCryptographicHash::Md5);
}

void ReferenceFramesFixture::setReference(QByteArray frames)
{
    // Stored before the loop, because referenceCount works from it. For identical pictures the
    // later insert replaces the earlier: if 3 and 4 are equal, both are found as 4.
    m_reference = std::move(frames);
    m_frameOf.clear();
    for (int i = 0; i < referenceCount(); ++i)
        m_frameOf.insert(checksum(m_reference, i), i);
}

QList<int> ReferenceFramesFixture::referenceFramesOf(const QString &path) const
{
    const QByteArray frames = decodedFrames(path);
    QList<int> result;
    for (qsizetype i = 0; i < frames.size() / frameBytes(); ++i)
        result.append(m_frameOf.value(checksum(frames, i), -1));
    return result;
}

QList<int> ReferenceFramesFixture::referenceFramesOf(const QStringList &outputs) const
{
    QList<int> all;
    for (const QString &output : outputs)
        all += referenceFramesOf(output);
    return all;
}

// The limit is tested once per row, so the sum may end above it; such a result means only "not
// closer". The fourth byte of a pixel is skipped, as RGB32 carries no alpha.
qint64 ReferenceFramesFixture::distance(const QImage &image, int frame, qint64 limit) const
{
    const auto *source = reinterpret_cast<const uchar *>(m_reference.constData()) + frame * frameBytes();
    qint64 sum = 0;
    for (int y = 0; y < m_height && sum < limit; ++y) {
        const uchar *shown = image.constScanLine(y);
        const uchar *expected = source + qsizetype(y) * m_width * 4;
        for (int x = 0; x < m_width * 4; x += 4)
            sum += std::abs(shown[x] - expected[x]) + std::abs(shown[x + 1] - expected[x + 1])
                + std::abs(shown[x + 2] - expected[x + 2]);
    }
    return sum;
}

// One pixel with a channel at 24 or more ends the scan as not black. A black picture still comes
// back as an image, so callers test for null first, then the flag.
QImage ReferenceFramesFixture::comparable(const QImage &picture, bool *black) const
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    *black = false;
    if (image.size() != QSize(m_width, m_height))
        return {};
    *black = true;
    for (int y = 0; y < m_height && *black; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < m_width && *black; ++x)
            *black = qRed(line[x]) < 24 && qGreen(line[x]) < 24 && qBlue(line[x]) < 24;
    }
    return image;
}

int ReferenceFramesFixture::nearest(const QImage &image, qint64 *bestDistance) const
{
    int best = -1;
    *bestDistance = std::numeric_limits<qint64>::max();
    // The best distance so far is the next limit, which cuts poor candidates short. A tie keeps
    // the earlier frame; an empty reference gives -1.
    for (int f = 0; f < referenceCount(); ++f) {
        const qint64 d = distance(image, f, *bestDistance);
        if (d < *bestDistance) {
            *bestDistance = d;
            best = f;
        }
    }
    return best;
}

int ReferenceFramesFixture::nearestFrame(const QImage &picture) const
{
    bool black = false;
    const QImage image = comparable(picture, &black);
    if (image.isNull())
        return -1;
    if (black)
        return -2;
    qint64 bestDistance = 0;
    return nearest(image, &bestDistance);
}

int ReferenceFramesFixture::closestFrame(const QImage &picture, int hint) const
{
    bool black = false;
    const QImage image = comparable(picture, &black);
    if (image.isNull())
        return -1;
    if (black)
        return -2;
    // An average of 6 levels per colour channel: for 320 × 180 pixels, 57,600 × 3 × 6 = 1,036,800.
    // The final check allows anything below four times that.
    const qint64 close = qint64(m_width) * m_height * 3 * 6;
    // A close enough hint wins without a search, even if another frame is nearer. Negative results
    // of earlier calls may be passed in; the range test skips them.
    if (hint >= 0 && hint < referenceCount() && distance(image, hint, close) < close)
        return hint;
    qint64 bestDistance = 0;
    const int best = nearest(image, &bestDistance);
    // Nothing like any of them (a broken picture).
    return bestDistance < close * 4 ? best : -3;
}
