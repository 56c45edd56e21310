#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

// Deterministic damage to a JSON text, for tables of thousands of bad inputs
// given to a reader: flipped bits, bytes replaced by JSON's own marks, cut
// ends, lost and doubled slices, deep nesting (balanced or not, or around a
// member's value so the document stays valid) and numbers no double holds. The same seed gives the same inputs on every machine.
class JsonMutator
{
public:
    explicit JsonMutator(std::uint64_t seed) : m_state(seed) {}

    // One to three mutations of `text`.
    QByteArray mutate(const QByteArray &text)
    {
        QByteArray out = text;
        const int count = 1 + int(below(3));
        for (int i = 0; i < count; ++i)
            mutateOnce(out);
        return out;
    }

    std::uint64_t below(std::uint64_t bound) { return bound ? next() % bound : 0; }

private:
    // splitmix64: tiny, fast and the same everywhere (unlike the standard
    // library's distributions).
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    qsizetype position(const QByteArray &text) { return qsizetype(below(std::uint64_t(text.size()) + 1)); }

    void mutateOnce(QByteArray &text)
    {
        static constexpr std::array<char, 26> marks{'{', '}', '[', ']', '"', ':', ',', '-', '+', '.', 'e', 'E', '0',
                                                    '9', '\\', '/', 'n', 't', 'f', 'u', ' ', '\n', '\0', '\x7f',
                                                    '\xff', '\xc3'};
        static constexpr std::array<const char *, 9> numbers{"1e400", "-1e400", "18446744073709551616",
                                                             "-9223372036854775809", "1e-400", "-0", "NaN",
                                                             "0.30000000000000004", "123456789012345678901234567890"};
        static constexpr std::array<int, 7> depths{10, 63, 64, 65, 200, 5000, 40000};
        switch (below(9)) {
        case 0: // flip one bit
            if (!text.isEmpty()) {
                const qsizetype at = qsizetype(below(std::uint64_t(text.size())));
                text[at] = char(text.at(at) ^ char(1 << below(8)));
            }
            break;
        case 1: // a byte becomes one of JSON's marks
            if (!text.isEmpty())
                text[qsizetype(below(std::uint64_t(text.size())))] = marks[below(marks.size())];
            break;
        case 2: // cut short
            text.truncate(position(text));
            break;
        case 3: { // a slice lost
            const qsizetype at = position(text);
            text.remove(at, qsizetype(1 + below(16)));
            break;
        }
        case 4: { // a slice doubled elsewhere
            const qsizetype from = position(text);
            const QByteArray slice = text.mid(from, qsizetype(1 + below(32)));
            text.insert(position(text), slice);
            break;
        }
        case 5: { // nesting, balanced or not
            const int depth = depths[below(depths.size())];
            const bool objects = below(2);
            QByteArray open, close;
            for (int i = 0; i < depth; ++i) {
                open += objects ? "{\"k\":" : "[";
                close += objects ? "}" : "]";
            }
            const QByteArray inner = objects ? QByteArray("1") : QByteArray();
            text.insert(position(text), below(2) ? open + inner + close : open);
            break;
        }
        case 6: // a number out of range, or a form JSON does not have
            text.insert(position(text), numbers[below(numbers.size())]);
            break;
        case 7: // a member's value wrapped in deep nesting: the document stays valid
            wrapValue(text, depths[below(depths.size())]);
            break;
        default: { // a value replaced by a number out of range where one stood
            const qsizetype digit = text.indexOf(QByteArray::number(qlonglong(below(10))), position(text));
            if (digit >= 0)
                text.replace(digit, 1, numbers[below(numbers.size())]);
            break;
        }
        }
    }

    // Wraps the value of one member of a pretty-printed text (a line
    // `"key" : value` or `"key": value`, value not an opening bracket) in
    // `depth` arrays.
    void wrapValue(QByteArray &text, int depth)
    {
        const qsizetype start = text.indexOf(':', position(text));
        if (start < 0)
            return;
        qsizetype begin = start + 1;
        while (begin < text.size() && text.at(begin) == ' ')
            ++begin;
        qsizetype end = text.indexOf('\n', begin);
        if (end < 0)
            end = text.size();
        if (end > begin && text.at(end - 1) == ',')
            --end;
        if (end <= begin || text.at(end - 1) == '{' || text.at(end - 1) == '[')
            return;
        text.insert(end, QByteArray(depth, ']'));
        text.insert(begin, QByteArray(depth, '['));
    }

    std::uint64_t m_state;
};
