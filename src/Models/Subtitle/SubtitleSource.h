/*
 * Plain record of a subtitle document's origin, compared field by field, with the details that not
 * every origin has left optional.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Where a subtitle document came from.
struct SubtitleSource {
    enum class Kind { recognizer, importFile, manual };

    Kind kind = Kind::importFile;
    std::optional<QString> recognizerId;
    std::optional<QString> displayName;
    // Evaluated anew for each object, so two default-made sources can compare unequal.
    QDateTime createdAt = QDateTime::currentDateTimeUtc();
    std::optional<QString> rawFileName;
    std::optional<QString> provider;
    std::optional<QString> responseSchema;
    std::optional<qint64> parserVersion;

    // "recognizer", "import", "manual".
    static QString kindText(Kind kind);
    // Exact match, case included; none for other texts.
    static std::optional<Kind> kindFromText(const QString &text);

    bool operator==(const SubtitleSource &) const = default;
};
