#include "Foundation/JsonFileWriter.h"

#include "Foundation/SaveTemporary.h"
#include "Foundation/StaleSaveTemporaries.h"
#include "Foundation/SystemErrorText.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

JsonWriteError::JsonWriteError(const QString &message, int systemError)
    : std::runtime_error(message.toStdString()), m_message(message), m_systemError(systemError)
{
}

namespace {

template <typename Json>
void checkFinite(const Json &value, const std::string &path)
{
    if (value.is_number_float()) {
        if (!std::isfinite(value.template get<double>()))
            throw JsonWriteError(QStringLiteral("non-finite number at %1")
                                     .arg(QString::fromStdString(path.empty() ? "$" : path)));
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            checkFinite(it.value(), path + "." + it.key());
    } else if (value.is_array()) {
        std::size_t i = 0;
        for (const auto &element : value)
            checkFinite(element, path + "[" + std::to_string(i++) + "]");
    }
}

bool isNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// "10.0" → "10": nlohmann marks a whole double with ".0", the project file
// writes as many decimals as the value needs. "-0.0" keeps its form (and sign).
void appendNumber(std::string &out, const std::string &token, bool trimWhole)
{
    if (trimWhole && token.size() > 2 && token.compare(token.size() - 2, 2, ".0") == 0 && token != "-0.0"
        && token.find_first_of(".eE") == token.size() - 2)
        out.append(token, 0, token.size() - 2);
    else
        out += token;
}

// Rewrites nlohmann's pretty text into the layout. Only what lies outside the
// texts is changed for the colons and numbers, and only what lies inside them
// for the slashes ("/" never occurs outside a text in JSON); escapes inside a
// text are followed so an escaped quote does not end it.
std::string applyLayout(const std::string &text, JsonFileWriter::Layout layout)
{
    if (layout == JsonFileWriter::Layout::standard)
        return text;
    const bool projectForm = layout == JsonFileWriter::Layout::spacedColonsEscapedSlashes;
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    bool inText = false;
    bool escaped = false;
    std::string number;
    for (const char c : text) {
        // A number starts with a digit or a minus sign (never "e" of "true").
        if (!inText && (number.empty() ? (c >= '0' && c <= '9') || c == '-' : isNumberChar(c))) {
            number.push_back(c);
            continue;
        }
        if (!number.empty()) {
            appendNumber(out, number, projectForm);
            number.clear();
        }
        if (inText) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inText = false;
            } else if (c == '/') {
                out += "\\/";
                continue;
            }
        } else if (c == '"') {
            inText = true;
        } else if (c == ':' && projectForm) {
            out += " :";
            continue;
        }
        out.push_back(c);
    }
    if (!number.empty())
        appendNumber(out, number, projectForm);
    return out;
}

template <typename Json>
QByteArray encodeImpl(const Json &document, JsonFileWriter::Layout layout)
{
    checkFinite(document, {});
    std::string text;
    try {
        text = document.dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const std::exception &e) {
        throw JsonWriteError(QStringLiteral("cannot encode JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    text = applyLayout(text, layout);
    text.push_back('\n');
    return QByteArray::fromStdString(text);
}

mode_t toMode(QFileDevice::Permissions p)
{
    mode_t mode = 0;
    if (p & QFileDevice::ReadOwner) mode |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) mode |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) mode |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) mode |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) mode |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) mode |= S_IXGRP;
    if (p & QFileDevice::ReadOther) mode |= S_IROTH;
    if (p & QFileDevice::WriteOther) mode |= S_IWOTH;
    if (p & QFileDevice::ExeOther) mode |= S_IXOTH;
    return mode;
}

// Writes all of `bytes` at the handle's position and, when asked, flushes them
// to the disk; 0, or the errno of the first failure.
int writeAll(int handle, const QByteArray &bytes, bool flushToDisk)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(handle, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data += written;
        left -= written;
    }
    // Room the file system only reserves at the flush (delayed allocation,
    // network file systems) runs out here.
    while (flushToDisk && ::fsync(handle) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace

namespace JsonFileWriter {

QByteArray encode(const nlohmann::json &document, Layout layout)
{
    return encodeImpl(document, layout);
}

QByteArray encode(const nlohmann::ordered_json &document, Layout layout)
{
    return encodeImpl(document, layout);
}

void writeBytes(const QString &path, const QByteArray &bytes, const Options &options)
{
    if (options.ownFolder)
        StaleSaveTemporaries::removeOnce(path);
    // The temporary has its final permissions before any content is written,
    // so the data never has wider ones. A failure removes it (its destructor).
    SaveTemporary temporary(path, options.permissions ? std::optional(toMode(*options.permissions)) : std::nullopt);
    int error = temporary.error();
    if (error == 0)
        error = writeAll(temporary.handle(), bytes, options.flushToDisk);
    if (error == 0)
        error = temporary.commit();
    if (error != 0)
        throw JsonWriteError(QStringLiteral("%1: %2").arg(path, SystemErrorText::of(error)), error);
}

void write(const QString &path, const nlohmann::json &document, const Options &options)
{
    writeBytes(path, encode(document, options.layout), options);
}

} // namespace JsonFileWriter
