#pragma once

#include "Localization/L10nEntry.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// One language pack: a language id, a display name and the table of interface
// texts (raw key to plain text or plural forms), with where it was read from.
class LanguagePack
{
public:
    // Where a pack came from: the application's built-in resources, or a file
    // (a file of the user pack folder, or the file being imported).
    class Source
    {
    public:
        static Source builtIn() { return Source(QString(), true); }
        static Source imported(const QString &filePath) { return Source(filePath, false); }

        bool isBuiltIn() const { return m_builtIn; }
        // The file of an imported pack; empty for a built-in one.
        const QString &filePath() const { return m_filePath; }

        friend bool operator==(const Source &a, const Source &b)
        {
            return a.m_builtIn == b.m_builtIn && (a.m_builtIn || a.m_filePath == b.m_filePath);
        }

    private:
        Source(QString path, bool builtIn) : m_filePath(std::move(path)), m_builtIn(builtIn) {}
        QString m_filePath;
        bool m_builtIn = true;
    };

    qint64 schemaVersion = 1;
    QString id;
    QString name;
    QString version = QStringLiteral("1.0.0");
    std::optional<QString> author;
    std::optional<QString> baseLanguage;
    QHash<QString, L10nEntry> strings;
    Source source = Source::builtIn();

    // Reads and checks a pack file's bytes. Throws LanguagePackError; never
    // returns a partly read pack.
    static LanguagePack decode(const QByteArray &data, const Source &source);

    bool isBuiltIn() const { return source.isBuiltIn(); }
    // "Deutsch · de", or just the name when it equals the id.
    QString identityDescription() const;

    friend bool operator==(const LanguagePack &, const LanguagePack &) = default;
};
