#include "Models/Subtitle/SubtitleLineBreaker.h"

#include <QList>
#include <QStringList>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace SubtitleLineBreaker {
namespace {

// A phrase boundary may sit this share of the text's width further from an
// even break than the word boundary it is preferred to.
constexpr double kPhrasePull = 1.0 / 3;
// A lower line longer than the upper counts this much more against a break.
constexpr double kLowerLongerWeight = 0.5;

int codePointColumns(char32_t c)
{
    const auto category = U_MASK(u_charType(UChar32(c)));
    if (category & (U_GC_MN_MASK | U_GC_ME_MASK | U_GC_CF_MASK | U_GC_CC_MASK))
        return 0;
    const auto eastAsian = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
    return eastAsian == U_EA_WIDE || eastAsian == U_EA_FULLWIDTH ? 2 : 1;
}

enum class Boundaries { lines, characters };

// ICU's rules of each kind, loaded once per thread: an iterator is not shared
// between threads. Null where ICU has no rules.
icu::BreakIterator *iterator(Boundaries kind)
{
    const auto make = [](Boundaries which) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            which == Boundaries::lines ? icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status)
                                       : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    };
    thread_local const std::unique_ptr<icu::BreakIterator> lines = make(Boundaries::lines);
    thread_local const std::unique_ptr<icu::BreakIterator> characters = make(Boundaries::characters);
    return kind == Boundaries::lines ? lines.get() : characters.get();
}

// The boundaries of `kind` in `text`, from 0 to its length. Without rules,
// lines break after spaces and every code unit is a character.
QList<qsizetype> boundaries(const QString &text, Boundaries kind)
{
    QList<qsizetype> positions{0};
    if (text.isEmpty())
        return positions;
    if (icu::BreakIterator *rules = iterator(kind)) {
        const icu::UnicodeString unicode(false, reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
        rules->setText(unicode);
        for (int32_t at = rules->next(); at != icu::BreakIterator::DONE; at = rules->next())
            if (at > 0 && at < text.size())
                positions.append(at);
        // The iterator keeps a reference to the text, which is about to go.
        static const icu::UnicodeString nothing;
        rules->setText(nothing);
    } else {
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            if (kind == Boundaries::characters || text[i] == QLatin1Char(' '))
                positions.append(i + 1);
    }
    positions.append(text.size());
    return positions;
}

// `text` with each run of white space made one space, except a line break
// between two wide characters, which goes: text without spaces broken into
// lines reads as it did before.
QString collapsed(const QString &text)
{
    // The code point that ends just before `end`, and the one that starts at `start`.
    const auto before = [&](qsizetype end) -> char32_t {
        if (end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate())
            return QChar::surrogateToUcs4(text[end - 2], text[end - 1]);
        return text[end - 1].unicode();
    };
    const auto at = [&](qsizetype start) -> char32_t {
        if (start + 1 < text.size() && text[start].isHighSurrogate() && text[start + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(text[start], text[start + 1]);
        return text[start].unicode();
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (!text[i].isSpace()) {
            out.append(text[i++]);
            continue;
        }
        bool lineBreak = false;
        const qsizetype start = i;
        for (; i < text.size() && text[i].isSpace(); ++i)
            lineBreak = lineBreak || text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')
                || text[i] == QChar::LineSeparator || text[i] == QChar::ParagraphSeparator;
        if (start == 0 || i == text.size())
            continue;
        if (!(lineBreak && codePointColumns(before(start)) == 2 && codePointColumns(at(i)) == 2))
            out.append(QLatin1Char(' '));
    }
    return out;
}

// Whether the text before a break ends a phrase: a clause's punctuation, past
// any closing quotes or brackets.
bool endsPhrase(QStringView before)
{
    // Latin, the ellipsis, East Asian full-width and half-width, Arabic.
    static const QString marks = QStringLiteral(",;:.!?\u2026"
                                                "\u3001\u3002\uff0c\uff1b\uff1a\uff01\uff1f\uff61\uff64"
                                                "\u060c\u061b\u061f");
    qsizetype end = before.size();
    while (end > 0 && before[end - 1].isSpace())
        --end;
    while (end > 0) {
        const QChar c = before[end - 1];
        const auto category = c.category();
        if (category == QChar::Punctuation_Close || category == QChar::Punctuation_FinalQuote || c == QLatin1Char('"')
            || c == QLatin1Char('\''))
            --end;
        else
            break;
    }
    return end > 0 && marks.contains(before[end - 1]);
}

// The columns before each position of `text`, counted a character as seen (a
// grapheme) at a time: a cluster takes the columns of its widest code point,
// at its end.
QList<int> columnsBefore(const QString &text)
{
    QList<int> columns(text.size() + 1, 0);
    const QList<qsizetype> graphemes = boundaries(text, Boundaries::characters);
    for (qsizetype g = 0; g + 1 < graphemes.size(); ++g) {
        int widest = 0;
        const QStringView cluster = QStringView(text).mid(graphemes[g], graphemes[g + 1] - graphemes[g]);
        for (const char32_t c : cluster.toUcs4())
            widest = std::max(widest, codePointColumns(c));
        for (qsizetype i = graphemes[g] + 1; i <= graphemes[g + 1]; ++i)
            columns[i] = columns[graphemes[g]] + (i == graphemes[g + 1] ? widest : 0);
    }
    return columns;
}

class Breaker
{
public:
    explicit Breaker(const QString &text)
        : m_text(text)
        , m_breaks(boundaries(text, Boundaries::lines))
        , m_columns(columnsBefore(text))
    {
    }

    qsizetype breakCount() const { return m_breaks.size(); }

    // The line from break `from` to break `to`, its trailing spaces dropped.
    QStringView line(qsizetype from, qsizetype to) const
    {
        qsizetype begin = m_breaks[from];
        qsizetype end = m_breaks[to];
        while (end > begin && m_text[end - 1].isSpace())
            --end;
        return QStringView(m_text).mid(begin, end - begin);
    }

    int columns(qsizetype from, qsizetype to) const
    {
        const QStringView shown = line(from, to);
        const qsizetype begin = shown.data() - m_text.constData();
        return m_columns[begin + shown.size()] - m_columns[begin];
    }

    // A line may be wider than the limit only when nothing inside it may break.
    bool allowed(qsizetype from, qsizetype to, int lineWidth) const
    {
        return to == from + 1 || columns(from, to) <= lineWidth;
    }

    // The breaks that lay the text out in the fewest lines, as even as they can be.
    QList<qsizetype> fewestEvenLines(int lineWidth) const
    {
        struct Best {
            int lines = 0;
            double squares = 0;
            qsizetype from = 0;
        };
        const qsizetype n = m_breaks.size();
        std::vector<std::optional<Best>> best(static_cast<size_t>(n));
        best[0] = Best{};
        for (qsizetype to = 1; to < n; ++to) {
            for (qsizetype from = to; from-- > 0;) {
                if (!allowed(from, to, lineWidth))
                    break; // an earlier start only makes the line wider
                if (!best[size_t(from)])
                    continue;
                const double w = columns(from, to);
                const Best candidate{best[size_t(from)]->lines + 1, best[size_t(from)]->squares + w * w, from};
                const auto &current = best[size_t(to)];
                if (!current || candidate.lines < current->lines
                    || (candidate.lines == current->lines && candidate.squares < current->squares))
                    best[size_t(to)] = candidate;
            }
        }
        QList<qsizetype> chosen{n - 1};
        for (qsizetype at = n - 1; at > 0; at = best[size_t(at)]->from)
            chosen.prepend(best[size_t(at)]->from);
        return chosen;
    }

    // The one break of two lines. Between words: nearest even, a phrase
    // boundary pulling harder. In text without spaces, whose breaks fall
    // between characters rather than words: at the punctuation nearest even,
    // else at the character nearest even. Either way a lower line longer than
    // the upper counts against a break.
    std::optional<qsizetype> twoLineBreak(int lineWidth) const
    {
        const bool spaced = m_text.contains(QLatin1Char(' '));
        const qsizetype last = m_breaks.size() - 1;
        struct Choice {
            qsizetype at = 0;
            double cost = 0;
        };
        std::optional<Choice> anywhere;
        std::optional<Choice> atPhrase;
        const auto keep = [](std::optional<Choice> &best, Choice candidate) {
            if (!best || candidate.cost < best->cost)
                best = candidate;
        };
        for (qsizetype at = 1; at < last; ++at) {
            if (!allowed(0, at, lineWidth) || !allowed(at, last, lineWidth))
                continue;
            const double upper = columns(0, at);
            const double lower = columns(at, last);
            const double uneven = std::abs(upper - lower) + kLowerLongerWeight * std::max(0.0, lower - upper);
            const bool phrase = endsPhrase(line(0, at));
            if (spaced) {
                keep(anywhere, {at, phrase ? uneven - kPhrasePull * (upper + lower) : uneven});
            } else {
                keep(anywhere, {at, uneven});
                if (phrase)
                    keep(atPhrase, {at, uneven});
            }
        }
        if (atPhrase)
            return atPhrase->at;
        if (anywhere)
            return anywhere->at;
        return std::nullopt;
    }

    QString joined(const QList<qsizetype> &breaks) const
    {
        QStringList lines;
        for (qsizetype i = 0; i + 1 < breaks.size(); ++i)
            lines.append(line(breaks[i], breaks[i + 1]).toString());
        return lines.join(QLatin1Char('\n'));
    }

private:
    const QString &m_text;
    QList<qsizetype> m_breaks;
    QList<int> m_columns;
};

} // namespace

int width(QStringView text)
{
    return columnsBefore(text.toString()).back();
}

QString oneLine(const QString &text)
{
    return collapsed(text);
}

QString broken(const QString &text, Limits limits)
{
    const QString simple = oneLine(text);
    if (simple.isEmpty())
        return simple;
    const Breaker breaker(simple);
    const int lineWidth = std::max(1, limits.lineWidth);
    const QList<qsizetype> fewest = breaker.fewestEvenLines(lineWidth);
    if (fewest.size() == 3) {
        if (const auto at = breaker.twoLineBreak(lineWidth))
            return breaker.joined({0, *at, breaker.breakCount() - 1});
    }
    return breaker.joined(fewest);
}

bool fits(const QString &text, Limits limits)
{
    const QString simple = oneLine(text);
    if (simple.isEmpty())
        return true;
    const Breaker breaker(simple);
    const QList<qsizetype> fewest = breaker.fewestEvenLines(std::max(1, limits.lineWidth));
    if (fewest.size() - 1 > std::max(1, limits.lines))
        return false;
    for (qsizetype i = 0; i + 1 < fewest.size(); ++i)
        if (breaker.columns(fewest[i], fewest[i + 1]) > limits.lineWidth)
            return false;
    return true;
}

} // namespace SubtitleLineBreaker
