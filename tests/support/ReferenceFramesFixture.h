#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The ground of the tests that run the real player and the real export on
// generated files and judge them picture by picture against ffmpeg's
// decoding: a reference (every picture of a file as ffmpeg decodes it, each
// known by its checksum), the reference frame a picture on a player surface
// is nearest to, a lossless export as Export All runs it, and the reference
// frames each picture of an output is.
class ReferenceFramesFixture
{
public:
    // Pictures of width × height, as every file of the test is made.
    ReferenceFramesFixture(int width, int height);

    // One folder for the files of a test program, removed when it ends.
    static QTemporaryDir &workDirectory();
    // Every picture of a file's video as ffmpeg decodes it (honouring its edit
    // list), as 32-bit BGRA frames one after another.
    static QByteArray decodedFrames(const QString &path);
    // Exports [cuts[0], cuts[1]), [cuts[1], cuts[2]) … of `source` losslessly,
    // as Export All does: the outputs, and a failure when the run or one of
    // its outputs fails.
    static QStringList exportSegments(const QString &source, const QList<double> &cuts, const QString &directory);

    qsizetype frameBytes() const { return qsizetype(m_width) * m_height * 4; }
    // The MD5 of picture `index` of frames as decodedFrames gives them.
    QByteArray checksum(const QByteArray &frames, qsizetype index) const;

    // The pictures the others are judged against, as decodedFrames gives them.
    void setReference(QByteArray frames);
    const QByteArray &reference() const { return m_reference; }
    int referenceCount() const { return int(m_reference.size() / frameBytes()); }

    // The reference frame of each picture ffmpeg decodes of `path` (-1: none of them).
    QList<int> referenceFramesOf(const QString &path) const;
    // Those of every output of a run, one after the other.
    QList<int> referenceFramesOf(const QStringList &outputs) const;

    // The reference frame a picture on a surface is nearest to, however far
    // off: -1 for a picture of another size, -2 for black (nothing drawn yet).
    int nearestFrame(const QImage &picture) const;
    // The same trying `hint` first, and -3 for a picture like none of them (a
    // broken one): a picture the renderer converted is a few levels off each
    // pixel at most.
    int closestFrame(const QImage &picture, int hint) const;

private:
    // The sum of the colour differences of `image` (RGB32, of the reference's
    // size) from reference frame `frame`, counted until it reaches `limit`.
    qint64 distance(const QImage &image, int frame, qint64 limit) const;
    // `picture` as RGB32 when it has the reference's size; null for another
    // size; and whether it is black.
    QImage comparable(const QImage &picture, bool *black) const;
    int nearest(const QImage &image, qint64 *bestDistance) const;

    int m_width;
    int m_height;
    QByteArray m_reference;
    QHash<QByteArray, int> m_frameOf; // by checksum
};
