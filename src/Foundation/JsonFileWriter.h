#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stdexcept>

// Thrown when a document cannot be encoded (a NaN or infinite number) or written.
class JsonWriteError : public std::runtime_error
{
public:
    explicit JsonWriteError(const QString &message, int systemError = 0);
    QString message() const { return m_message; }
    // The errno of a failed write (ENOSPC for a full disk); 0 when the
    // document itself was refused.
    int systemError() const { return m_systemError; }

private:
    QString m_message;
    int m_systemError = 0;
};

// The one writer of the application's own JSON files: pretty-printed with
// sorted keys (nlohmann::json keeps its objects sorted), written whole and
// atomically, never with a NaN or infinite number.
namespace JsonFileWriter {

// How the text is laid out beyond the two-space indentation and sorted keys.
enum class Layout {
    // "key": value, "/" as it is.
    standard,
    // "key": value, every "/" inside a text written as the escape "\/" (the
    // settings file, as other builds of the application write it).
    escapedSlashes,
    // "key" : value (a space on both sides of each colon), every "/" written
    // "\/" and whole decimals without a fraction (10.0 as 10): the project
    // file, in the form other builds of the application write and expect.
    spacedColonsEscapedSlashes,
};

struct Options {
    // Permissions of the written file from its first byte (for example 0600 for
    // files that hold user settings). Unset keeps an existing file's permissions
    // and gives a new file the usual ones.
    std::optional<QFileDevice::Permissions> permissions;
    Layout layout = Layout::standard;
    // The file lies in a folder that is the application's own (a video's data
    // folder, the settings folder): before the first save of the file in this
    // process, the leftovers of earlier saves of it that were killed halfway
    // are removed there. Never set for a folder a person chose (the
    // destination of an export).
    bool ownFolder = false;
    // The content is flushed to the disk before the file takes its name, so a
    // power cut leaves the old file or the new one, and a disk that is full
    // only at the flush is reported. Off only for a file that must outlive
    // the process but not the machine (a kill leaves written data to the
    // kernel): on the common file systems a flush waits for every file
    // written since the last one, an export's megabytes included.
    bool flushToDisk = true;
};

// The text as written to disk: two-space indentation, UTF-8, a final newline.
// Throws JsonWriteError for a non-finite number anywhere in the document.
QByteArray encode(const nlohmann::json &document, Layout layout = Layout::standard);
QByteArray encode(const nlohmann::ordered_json &document, Layout layout = Layout::standard);

// Encodes and replaces `path` atomically (SaveTemporary). The parent folder must exist.
// Throws JsonWriteError with a message naming the path.
void write(const QString &path, const nlohmann::json &document, const Options &options = {});

// Replaces `path` atomically with `bytes` (for callers that encode themselves;
// the layout of `options` is not applied to them).
void writeBytes(const QString &path, const QByteArray &bytes, const Options &options = {});

} // namespace JsonFileWriter
