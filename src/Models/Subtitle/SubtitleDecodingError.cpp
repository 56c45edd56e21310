/*
 * Builds the error for subtitle decoding: kind, key path and detail are kept as fields and also
 * flattened into the base class's pointer and message.
 */
#include "Models/Subtitle/SubtitleDecodingError.h"

namespace {

const char *kindName(SubtitleDecodingError::Kind kind)
{
    switch (kind) {
    case SubtitleDecodingError::Kind::typeMismatch: return "typeMismatch";
    case SubtitleDecodingError::Kind::valueNotFound: return "valueNotFound";
    case SubtitleDecodingError::Kind::keyNotFound: return "keyNotFound";
    case SubtitleDecodingError::Kind::dataCorrupted: return "dataCorrupted";
    }
    return "dataCorrupted";
}

// An empty path gives an empty string, which in JSON Pointer means the whole document.
std::string pointer(const QStringList &path)
{
    std::string out;
    for (const QString &key : path)
        out += JsonFields::pointerToken(key.toStdString());
    return out;
}

} // namespace

// The base is initialised before the members, so it reads codingPath and detail before they are
// moved from.
SubtitleDecodingError::SubtitleDecodingError(Kind kind, QStringList codingPath, QString detail)
    : JsonFields::ReadError(pointer(codingPath), std::string(kindName(kind)) + ": " + detail.toStdString()),
      m_kind(kind), m_codingPath(std::move(codingPath)), m_detail(std::move(detail))
{
}

QString SubtitleDecodingError::description() const
{
    const QString where = m_codingPath.isEmpty() ? QStringLiteral("the top level") : joinedPath();
    return QStringLiteral("%1 at %2: %3").arg(QLatin1String(kindName(m_kind)), where, m_detail);
}
