#include "Services/Subtitle/SubtitleTextEscaping.h"

#include "Foundation/HtmlCharacterReferenceDecoder.h"

#include <algorithm>
#include <optional>

namespace SubtitleTextEscaping {

namespace {

constexpr QChar joiner{wordJoiner};

// How many joiners the line holds when it holds nothing else (white space
// aside); none for any other line.
std::optional<qsizetype> joinersOnly(QStringView line)
{
    const QStringView content = line.trimmed();
    for (QChar c : content)
        if (c != joiner)
            return std::nullopt;
    return content.size();
}

qsizetype joinersFrom(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && text[end] == joiner)
        ++end;
    return end - at;
}

bool startsWithName(QStringView text, QLatin1StringView name)
{
    return text.size() >= name.size() && text.first(name.size()).compare(name, Qt::CaseInsensitive) == 0;
}

// The length of a SubRip formatting tag that starts right after a "<" at the
// start of `text` ("i>", "/B>", "font color=\"#fff\">"), or 0. Nothing else is
// a tag: "1 < 2 and 3 > 2" or "<i don't know>" are text.
qsizetype subRipTagLength(QStringView text)
{
    const qsizetype slash = text.startsWith(u'/') ? 1 : 0;
    const QStringView rest = text.sliced(slash);
    for (QLatin1StringView name : {QLatin1StringView("i"), QLatin1StringView("b"), QLatin1StringView("u")})
        if (startsWithName(rest, name) && rest.size() > 1 && rest[1] == u'>')
            return slash + 2;
    const QLatin1StringView font("font");
    if (!startsWithName(rest, font) || rest.size() == font.size())
        return 0;
    if (rest[font.size()] == u'>')
        return slash + font.size() + 1;
    if (slash || !rest[font.size()].isSpace())
        return 0;
    for (qsizetype i = font.size() + 1; i < rest.size(); ++i) {
        if (rest[i] == u'>')
            return i + 1;
        if (rest[i] == u'<')
            return 0;
    }
    return 0;
}

// Whether the ">" at `at` closes "--" with only joiners between; the number
// of those joiners, or none.
std::optional<qsizetype> arrowJoiners(QStringView text, qsizetype at)
{
    qsizetype k = at;
    while (k > 0 && text[k - 1] == joiner)
        --k;
    if (k < 2 || text[k - 1] != u'-' || text[k - 2] != u'-')
        return std::nullopt;
    return at - k;
}

// Appends each line of `text` as `line` writes it, a blank one as joiners.
template<typename Line>
void appendEachLine(QString &out, QStringView text, Line line)
{
    if (text.isEmpty())
        return;
    qsizetype begin = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', begin);
        const QStringView piece = text.sliced(begin, (end < 0 ? text.size() : end) - begin);
        if (const auto count = joinersOnly(piece))
            out += QString(*count + 1, joiner);
        else
            line(piece, out);
        if (end < 0)
            break;
        out += u'\n';
        begin = end + 1;
    }
}

} // namespace

void appendSubRipLines(QString &out, QStringView text)
{
    appendEachLine(out, text, [](QStringView line, QString &out) {
        // Most lines need nothing: they go out whole.
        qsizetype done = 0;
        for (qsizetype i = line.indexOf(u'<'), j = line.indexOf(u'>'); i >= 0 || j >= 0;) {
            const qsizetype at = i < 0 ? j : j < 0 ? i : std::min(i, j);
            out += line.sliced(done, at - done);
            if (line[at] == u'>') {
                if (arrowJoiners(line, at))
                    out += joiner;
                out += u'>';
                j = line.indexOf(u'>', at + 1);
            } else {
                out += u'<';
                if (subRipTagLength(line.sliced(at + 1 + joinersFrom(line, at + 1))) > 0)
                    out += joiner;
                i = line.indexOf(u'<', at + 1);
            }
            done = at + 1;
        }
        out += line.sliced(done);
    });
}

void appendWebVTTLines(QString &out, QStringView text)
{
    appendEachLine(out, text, [](QStringView line, QString &out) {
        qsizetype done = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char16_t c = line[i].unicode();
            if (c != u'&' && c != u'<' && c != u'>')
                continue;
            out += line.sliced(done, i - done);
            out += c == u'&' ? QLatin1StringView("&amp;") : c == u'<' ? QLatin1StringView("&lt;") : QLatin1StringView("&gt;");
            done = i + 1;
        }
        out += line.sliced(done);
    });
}

QString readSubRipLine(QStringView line)
{
    if (const auto count = joinersOnly(line); count && *count > 0)
        return QString(*count - 1, joiner);
    if (!line.contains(u'<') && !line.contains(u'>'))
        return line.toString();
    QString out;
    out.reserve(line.size());
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = line[i];
        if (c == u'<') {
            if (const qsizetype tag = subRipTagLength(line.sliced(i + 1))) {
                i += 1 + tag;
                continue;
            }
            const qsizetype joiners = joinersFrom(line, i + 1);
            if (joiners > 0 && subRipTagLength(line.sliced(i + 1 + joiners)) > 0) {
                // Written so that a literal tag stays text: one joiner less.
                out += c;
                out += QString(joiners - 1, joiner);
                i += 1 + joiners;
                continue;
            }
        } else if (c == u'>') {
            if (const auto joiners = arrowJoiners(out, out.size()); joiners && *joiners > 0)
                out.chop(1);
        }
        out += c;
        ++i;
    }
    return out;
}

QString readWebVTTLine(QStringView line, HtmlCharacterReferenceDecoder &references)
{
    if (const auto count = joinersOnly(line); count && *count > 0)
        return QString(*count - 1, joiner);
    if (!line.contains(u'<'))
        return references.decode(line);
    // Tags are dropped and the text between them decoded piece by piece, as
    // the WebVTT tokenizer does. A "<" that no ">" closes is kept as text.
    QString out;
    out.reserve(line.size());
    qsizetype done = 0;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i] == u'<') {
            const qsizetype close = line.indexOf(u'>', i + 1);
            if (close > i + 1) {
                out += references.decode(line.sliced(done, i - done));
                i = close + 1;
                done = i;
                continue;
            }
        }
        ++i;
    }
    out += references.decode(line.sliced(done));
    return out;
}

} // namespace SubtitleTextEscaping
