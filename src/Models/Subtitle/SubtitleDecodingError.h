#pragma once

#include "Models/JsonFields.h"

#include <QString>
#include <QStringList>

// A failure to read one of the subtitle records from JSON. It names the kind of
// failure and the path of member names (array positions as numbers) from the
// top of the document to the value that failed, so the import can tell the user
// exactly which field is wrong. Derives from the project's strict-field error so
// one catch of nlohmann::json::exception still covers every reading failure.
class SubtitleDecodingError : public JsonFields::ReadError
{
public:
    enum class Kind {
        typeMismatch,  // a value of the wrong JSON type
        valueNotFound, // a required value is null
        keyNotFound,   // a required member is missing (the last path entry names it)
        dataCorrupted, // unreadable data: not JSON, a bad date, an unknown enum text
    };

    SubtitleDecodingError(Kind kind, QStringList codingPath, QString detail);

    Kind kind() const { return m_kind; }
    // For keyNotFound the path ends with the missing member's name.
    const QStringList &codingPath() const { return m_codingPath; }
    const QString &detail() const { return m_detail; }
    // The path joined with "."; empty for the top of the document.
    QString joinedPath() const { return m_codingPath.join(QLatin1Char('.')); }
    // "typeMismatch at cues.0.startMs: expected an integer, found a string".
    QString description() const;

private:
    Kind m_kind;
    QStringList m_codingPath;
    QString m_detail;
};
