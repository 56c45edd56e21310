#include "Foundation/HtmlCharacterReferenceDecoder.h"

#include <gumbo.h>

namespace {

bool isReferenceCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'#';
}

// The text of every text node below `node`, in document order.
void appendText(const GumboNode *node, QByteArray &out)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
        out += node->v.text.text;
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
        return;
    const GumboVector &children =
        node->type == GUMBO_NODE_ELEMENT ? node->v.element.children : node->v.document.children;
    for (unsigned i = 0; i < children.length; ++i)
        appendText(static_cast<const GumboNode *>(children.data[i]), out);
}

} // namespace

QString HtmlCharacterReferenceDecoder::decode(QStringView text)
{
    qsizetype ampersand = text.indexOf(u'&');
    if (ampersand < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (ampersand >= 0) {
        out += text.sliced(done, ampersand - done);
        // Everything a reference can consume: letters, digits and "#", then at
        // most one ";". What follows it never changes how it reads.
        qsizetype end = ampersand + 1;
        while (end < text.size() && isReferenceCharacter(text[end]))
            ++end;
        if (end < text.size() && text[end] == u';')
            ++end;
        out += end == ampersand + 1 ? QStringLiteral("&") : lookUp(text.sliced(ampersand, end - ampersand));
        done = end;
        ampersand = text.indexOf(u'&', done);
    }
    out += text.sliced(done);
    return out;
}

QString HtmlCharacterReferenceDecoder::lookUp(QStringView reference)
{
    const QString key = reference.toString();
    if (const auto found = m_decoded.constFind(key); found != m_decoded.cend())
        return *found;
    // The reference alone as the text of an element; the leading "|" keeps a
    // decoded line feed from being taken for the one a textarea drops.
    const QByteArray html = QByteArrayLiteral("<textarea>|") + key.toUtf8() + QByteArrayLiteral("</textarea>");
    GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size()));
    QByteArray decoded;
    appendText(output->document, decoded);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    const QString value = decoded.startsWith('|') ? QString::fromUtf8(decoded.sliced(1)) : key;
    m_decoded.insert(key, value);
    return value;
}
