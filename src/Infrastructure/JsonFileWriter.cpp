/*
 * Turns nlohmann JSON documents into indented UTF-8 text and puts that text in a file by atomic
 * replacement. The write functions encode first, so a document that cannot be encoded throws
 * before the target is touched. The bytes then go to a temporary that replaces the target only on
 * commit. Failures found on the way are thrown as JsonWriteError.
 */
#include "Infrastructure/JsonFileWriter.h"

#include <QSaveFile>

#include <cmath>
#include <sys/stat.h>

JsonWriteError::JsonWriteError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// Recurses through objects and arrays, extending the path as it goes: in {"a":[1,NaN]} the bad
// number is reported at ".a[1]", and a bad root value at "$". Needed because dump would write a
// non-finite number as null without an error.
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

template <typename Json>
QByteArray encodeImpl(const Json &document)
{
    checkFinite(document, {});
    std::string text;
    try {
        // The strict handler throws on a string that is not valid UTF-8 instead of altering it;
        // the false keeps non-ASCII characters unescaped.
        text = document.dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const std::exception &e) {
        throw JsonWriteError(QStringLiteral("cannot encode JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    text.push_back('\n');
    return QByteArray::fromStdString(text);
}

// Qt's flags have other values than the POSIX bits, so each is mapped by hand: ReadOwner,
// WriteOwner and ReadGroup together give 0640. The ReadUser, WriteUser and ExeUser flags are
// ignored.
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

} // namespace

namespace JsonFileWriter {

QByteArray encode(const nlohmann::json &document)
{
    return encodeImpl(document);
}

// Keeps the members in insertion order, where the plain json overload writes them sorted by key.
QByteArray encode(const nlohmann::ordered_json &document)
{
    return encodeImpl(document);
}

void writeBytes(const QString &path, const QByteArray &bytes, const Options &options)
{
    // Leaving by an exception before commit discards the temporary and keeps the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw JsonWriteError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (options.permissions) {
        // The temporary file is private until here; set the final mode on it
        // before any content is written, so the data never has wider permissions.
        if (::fchmod(file.handle(), toMode(*options.permissions)) != 0) {
            file.cancelWriting();
            throw JsonWriteError(QStringLiteral("%1: cannot set permissions").arg(path));
        }
    }
    if (file.write(bytes) != bytes.size()) {
        // Copied before cancelWriting, which can set an error message of its own.
        const QString error = file.errorString();
        file.cancelWriting();
        throw JsonWriteError(QStringLiteral("%1: %2").arg(path, error));
    }
    // Buffered data is flushed here, so a full disk may show up only now, after write has reported
    // success.
    if (!file.commit())
        throw JsonWriteError(QStringLiteral("%1: %2").arg(path, file.errorString()));
}

void write(const QString &path, const nlohmann::json &document, const Options &options)
{
    writeBytes(path, encode(document), options);
}

void write(const QString &path, const nlohmann::ordered_json &document, const Options &options)
{
    writeBytes(path, encode(document), options);
}

} // namespace JsonFileWriter
