#pragma once

#include "Services/MovBoxes.h"
#include "Services/Video/MovVideoTrack.h"

#include <QString>

#include <memory>
#include <optional>

class QFile;

// An output as ffmpeg left it, read once its run has exited: the file held
// open, its size and its index ("moov"), for every look the export takes at
// it before it takes its name (the layout of its boxes, the edit-list cut,
// the start of its decoding, the packets its decode check reads, the output
// check). Each of those opening the file anew cost an open and a read of
// the index apiece, which on a network share or a slow disk an export of
// many segments waits for every time. The edits to the index are made in
// memory and written back through the same file (store).
//
// Never kept past the output's own checks: the file is the writer's until
// it is renamed, and a run that writes it again is read again.
class WrittenOutput
{
public:
    // The file at `path` opened for reading and writing, and its index read.
    static WrittenOutput open(const QString &path);
    // The same, for reading only (a check that changes nothing). A file that
    // is not a regular one (a pipe would wait for a writer) is not opened.
    static WrittenOutput read(const QString &path);

    const QString &path() const { return m_path; }
    // The file could be opened; its index may still be missing.
    bool isOpen() const { return m_file != nullptr; }
    // Why it could not be opened or its index could not be read; empty when
    // it could, or when the file simply has no index (no MP4/MOV).
    const QString &errorString() const { return m_error; }
    qint64 size() const { return m_size; }
    // The index and where it starts; none when the file is no MP4/MOV, has
    // no index or one larger than MovBoxes::indexLimit.
    const std::optional<MovBoxes::Movie> &movie() const { return m_movie; }

    // MovBoxes::indexLeadsSamples of the file.
    bool indexLeadsSamples() const;
    // Whether the file begins as an MP4/MOV does (with a box of theirs),
    // whatever follows.
    bool beginsAsMovie() const;
    // The file's one video track (MovVideoTrack::fromMovie), its pictures
    // read through the open file.
    std::optional<MovVideoTrack> videoTrack(double firstTimestamp) const;

    // Writes `moov`, the index read and edited in place (of the same size),
    // back where it was read, in one write, and keeps it as the index read.
    // False, with the reason in `error`, when the file refused it.
    bool store(QByteArray moov, QString *error = nullptr);

private:
    static WrittenOutput opened(const QString &path, bool writable);

    QString m_path;
    std::shared_ptr<QFile> m_file;
    qint64 m_size = 0;
    std::optional<MovBoxes::Movie> m_movie;
    QString m_error;
};
