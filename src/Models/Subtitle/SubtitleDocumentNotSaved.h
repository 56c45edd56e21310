#pragma once

#include "Models/Subtitle/SubtitleDocument.h"

#include <QString>

#include <exception>
#include <string>

// A recognition that made its document but could not write it (a full disk):
// the document travels with the failure, so that the subtitle store keeps it
// pending instead of losing a result that may have been paid for.
class SubtitleDocumentNotSaved : public std::exception
{
public:
    SubtitleDocumentNotSaved(SubtitleDocument document, QString videoPath, QString reason);

    const SubtitleDocument &document() const { return m_document; }
    const QString &videoPath() const { return m_videoPath; }
    // Why the write failed, in the interface language.
    const QString &reason() const { return m_reason; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    SubtitleDocument m_document;
    QString m_videoPath;
    QString m_reason;
    std::string m_what;
};
