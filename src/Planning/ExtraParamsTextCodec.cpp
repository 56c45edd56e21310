#include "Planning/ExtraParamsTextCodec.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace ExtraParamsTextCodec {

namespace {

// The grapheme clusters of a text, in order.
QStringList graphemes(const QString &text)
{
    QStringList result;
    if (text.isEmpty())
        return result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        result.append(text.mid(start, next - start));
        start = next;
    }
    return result;
}

char32_t firstScalar(const QString &g)
{
    if (g.isEmpty())
        return 0;
    if (g.size() >= 2 && g.at(0).isHighSurrogate() && g.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(g.at(0), g.at(1));
    return g.at(0).unicode();
}

bool isWhitespace(const QString &g)
{
    return u_hasBinaryProperty(UChar32(firstScalar(g)), UCHAR_WHITE_SPACE);
}

// Exactly one scalar, and that scalar is `c`.
bool isExactly(const QString &g, char16_t c)
{
    return g.size() == 1 && g.at(0).unicode() == c;
}

bool isSpecial(const QString &g)
{
    return isExactly(g, u'"') || isExactly(g, u'\'') || isExactly(g, u'\\');
}

// Whether `before` followed by `after` stays two clusters.
bool breaksBetween(const QString &before, const QString &after)
{
    const QString joined = before + after;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, joined);
    finder.setPosition(before.size());
    return finder.isAtBoundary();
}

QString formatOne(const QString &argument)
{
    const QStringList parts = graphemes(argument);
    bool needsQuotes = false;
    for (const QString &g : parts) {
        if (isWhitespace(g) || isSpecial(g)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return argument;

    // A cluster that would fuse with the opening quote (it starts with a
    // combining mark) or with the closing one (it ends with a prepended mark)
    // stays outside the quotes, where it is an ordinary character either way;
    // otherwise the quote would stop being a quote and the text would read
    // back as something else.
    const QString quote = QStringLiteral("\"");
    qsizetype first = 0;
    qsizetype last = parts.size();
    QString head;
    QString tail;
    if (!breaksBetween(quote, parts.first())) {
        head = parts.first();
        first = 1;
    }
    if (last > first && !breaksBetween(parts.at(last - 1), quote)) {
        tail = parts.at(last - 1);
        last -= 1;
    }
    QString body;
    for (qsizetype i = first; i < last; ++i) {
        const QString &g = parts.at(i);
        if (isExactly(g, u'\\') || isExactly(g, u'"'))
            body += QLatin1Char('\\');
        body += g;
    }
    return head + quote + body + quote + tail;
}

} // namespace

QStringList parse(const QString &text)
{
    QStringList result;
    QString current;
    bool escaping = false;
    char16_t activeQuote = 0;
    for (const QString &g : graphemes(text)) {
        if (escaping) {
            current += g;
            escaping = false;
        } else if (isExactly(g, u'\\')) {
            escaping = true;
        } else if (activeQuote != 0) {
            if (isExactly(g, activeQuote))
                activeQuote = 0;
            else
                current += g;
        } else if (isExactly(g, u'"') || isExactly(g, u'\'')) {
            activeQuote = g.at(0).unicode();
        } else if (isWhitespace(g)) {
            if (!current.isEmpty()) {
                result.append(current);
                current.clear();
            }
        } else {
            current += g;
        }
    }
    if (escaping)
        current += QLatin1Char('\\');
    if (!current.isEmpty())
        result.append(current);
    return result;
}

QString format(const QStringList &arguments)
{
    QStringList lines;
    lines.reserve(arguments.size());
    for (const QString &argument : arguments)
        lines.append(formatOne(argument));
    return lines.join(QLatin1Char('\n'));
}

} // namespace ExtraParamsTextCodec
