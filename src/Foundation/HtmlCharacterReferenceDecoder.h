#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

// Replaces HTML character references ("&amp;", "&#x2060;", "&lrm;", the legacy
// "&amp" without its semicolon) in text with the characters they stand for,
// exactly as an HTML parser reads them in text content; WebVTT cue text is
// read by the same rules. The reference table and its rules are gumbo's, so
// every named reference of HTML is known. A reference is looked up once per
// decoder, so keep one for a whole file.
class HtmlCharacterReferenceDecoder
{
public:
    QString decode(QStringView text);

private:
    QString lookUp(QStringView reference);

    QHash<QString, QString> m_decoded;
};
