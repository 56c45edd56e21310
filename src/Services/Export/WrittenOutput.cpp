#include "Services/Export/WrittenOutput.h"

#include <QFile>
#include <QFileInfo>

WrittenOutput WrittenOutput::open(const QString &path)
{
    return opened(path, true);
}

WrittenOutput WrittenOutput::read(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        WrittenOutput output;
        output.m_path = path;
        return output;
    }
    return opened(path, false);
}

WrittenOutput WrittenOutput::opened(const QString &path, bool writable)
{
    WrittenOutput output;
    output.m_path = path;
    // Unbuffered: what is written back is what the next read of the file
    // (and every other reader) sees, with no buffer of this one's between.
    auto file = std::make_shared<QFile>(path);
    const QIODevice::OpenMode mode = (writable ? QIODevice::ReadWrite : QIODevice::ReadOnly)
        | QIODevice::ExistingOnly | QIODevice::Unbuffered;
    if (!file->open(mode)) {
        output.m_error = file->errorString();
        return output;
    }
    output.m_size = file->size();
    output.m_movie = MovBoxes::readMovie(*file, &output.m_error);
    output.m_file = std::move(file);
    return output;
}

bool WrittenOutput::indexLeadsSamples() const
{
    return m_file && MovBoxes::indexLeadsSamples(*m_file);
}

bool WrittenOutput::beginsAsMovie() const
{
    if (!m_file || !m_file->seek(0))
        return false;
    const QByteArray type = m_file->read(8).mid(4);
    return type == "ftyp" || type == "wide" || type == "free" || type == "skip" || type == "mdat";
}

std::optional<MovVideoTrack> WrittenOutput::videoTrack(double firstTimestamp) const
{
    if (!m_file || !m_movie)
        return std::nullopt;
    return MovVideoTrack::fromMovie(m_file, m_movie->moov, m_size, firstTimestamp);
}

bool WrittenOutput::store(QByteArray moov, QString *error)
{
    if (!m_file || !m_movie || moov.size() != m_movie->moov.size()) {
        if (error)
            *error = m_file ? QString() : m_error;
        return false;
    }
    // The whole index, edited whole in memory, in one write over itself: an
    // edit only changes values in place and never its size, so nothing
    // around it moves.
    if (!m_file->seek(m_movie->offset) || m_file->write(moov) != moov.size() || !m_file->flush()) {
        if (error)
            *error = m_file->errorString();
        return false;
    }
    m_movie->moov = std::move(moov);
    return true;
}
