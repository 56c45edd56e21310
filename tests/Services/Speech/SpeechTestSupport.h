#pragma once

#include "Localization/L10nRuntimeSnapshot.h"
#include "Localization/LanguagePack.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The English texts published for code that reads them from any thread, and
// speech made at test time with espeak-ng.
namespace SpeechTestSupport {

class EnglishTexts
{
public:
    EnglishTexts()
    {
        QFile file(QStringLiteral(":/LanguagePacks/en.json"));
        if (file.open(QIODevice::ReadOnly))
            L10nRuntimeSnapshot::shared().publish(
                LanguagePack::decode(file.readAll(), LanguagePack::Source::builtIn()).strings, QLocale::c());
    }
    ~EnglishTexts() { L10nRuntimeSnapshot::shared().publish({}, QLocale::c()); }
};

// The sentence the recognition tests speak, and words of it that the packaged
// model finds in espeak-ng's US English voice.
inline const QString spokenText = QStringLiteral(
    "I like to read books in the morning. Hello world. One two three four five.");
inline const QStringList spokenWords = {
    QStringLiteral("like"), QStringLiteral("read"), QStringLiteral("books"), QStringLiteral("morning"),
    QStringLiteral("hello"), QStringLiteral("world"), QStringLiteral("one"), QStringLiteral("two"),
    QStringLiteral("three"), QStringLiteral("four"), QStringLiteral("five")};

// Speaks `text` into a WAV file with espeak-ng (US English, 130 words a minute).
inline bool speak(const QString &path, const QString &text = spokenText)
{
    QProcess process;
    process.start(QStringLiteral("espeak-ng"),
                  {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("130"),
                   QStringLiteral("-w"), path, text});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "espeak-ng failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return QFile::exists(path);
}

} // namespace SpeechTestSupport
