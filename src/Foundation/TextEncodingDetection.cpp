#include "Foundation/TextEncodingDetection.h"

#include <QStringList>

#include <uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>

namespace TextEncodingDetection {

namespace {

bool isUtf8(const QString &name)
{
    return name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
}

// KOI8-U is KOI8-R with the Ukrainian letters є і ї ґ (and their capitals)
// where KOI8-R has pieces of box drawing; the detectors name KOI8-R for both.
bool holdsKoi8uLetters(QByteArrayView bytes)
{
    static constexpr char ukrainian[] = {'\xA4', '\xA6', '\xA7', '\xAD', '\xB4', '\xB6', '\xB7', '\xBD'};
    return std::any_of(bytes.begin(), bytes.end(), [](char byte) {
        return std::find(std::begin(ukrainian), std::end(ukrainian), byte) != std::end(ukrainian);
    });
}

// The encoding a file named by a detector is read in. Where the name is a
// standard's subset that Windows extended into bytes the standard leaves to
// control characters (0x80–0x9F of ISO-8859-1 and -9, Korean and Thai
// additions), the extension is read: a text file means the printable
// characters, and the two read alike where the subset has a character. A
// KOI8-R text holding letters only KOI8-U has is read as KOI8-U.
QByteArray readingName(const QString &detected, QByteArrayView bytes)
{
    const QString name = detected.toUpper();
    if (name == QLatin1String("ISO-8859-1"))
        return "windows-1252";
    if (name == QLatin1String("ISO-8859-9"))
        return "windows-1254";
    if (name == QLatin1String("ISO-8859-11") || name == QLatin1String("TIS-620"))
        return "windows-874";
    if (name == QLatin1String("EUC-KR") || name == QLatin1String("UHC"))
        return "windows-949";
    if (name == QLatin1String("GB2312") || name == QLatin1String("GBK"))
        return "GB18030";
    if (name == QLatin1String("KOI8-R") && holdsKoi8uLetters(bytes))
        return "KOI8-U";
    return detected.toLatin1();
}

// Characters no subtitle or text file holds: C0 controls other than tab, line
// feed, form feed and carriage return, DEL, and the C1 controls. A reading that
// yields them has taken the bytes for another encoding's.
bool holdsControls(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\f' || u == u'\r')
            continue;
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return true;
    }
    return false;
}

bool isLetterLike(char32_t c)
{
    return QChar::isLetter(c) || QChar::isMark(c);
}

// Writing systems that share words: Japanese mixes kanji and kana in one word.
int scriptGroup(char32_t c)
{
    switch (const QChar::Script script = QChar::script(c)) {
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Unknown: return -1;
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo: return QChar::Script_Han;
    default: return script;
    }
}

// A sign that stands between words or numbers, never between two letters of
// one word: what a letter of one encoding becomes in the table of another
// (windows-1252's ™ for Mac Roman's ô, ISO-8859-8's ³ for windows-1251's і).
bool isSignWithinNoWord(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
    case QChar::Number_Other: return c != U'\u00B4'; // ´, typed for an apostrophe
    default:
        return c == U'\u2020' || c == U'\u2021' || c == U'\u2022' || c == U'\u2030' || c == U'\u00A7'
               || c == U'\u00B6' || c == U'\u00A1' || c == U'\u00BF' || c == U'\u2026';
    }
}

// A sign that touches no letter in a language's words: currency and
// mathematical signs, spacing accents, §, ¶, †, ‡, •, ‰ and most other symbols
// (Mac Roman's "Übung", "Ärger", "weiß" read in windows-1252 as "†bung",
// "€rger", "wei§"). ©, ®, ™, °, № and the like stand beside words ("Kadrel™",
// "20°C"), and ´ is typed for an apostrophe.
bool isSignBesideNoLetter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency: return true;
    case QChar::Symbol_Modifier: return c != U'\u00B4';
    case QChar::Symbol_Other:
        return c != U'\u00A9' && c != U'\u00AE' && c != U'\u2122' && c != U'\u00B0' && c != U'\u2116'
               && c != U'\u2103' && c != U'\u2109';
    default:
        return c == U'\u2020' || c == U'\u2021' || c == U'\u2022' || c == U'\u2030' || c == U'\u00A7'
               || c == U'\u00B6';
    }
}

bool isHebrewFinalLetter(char32_t c)
{
    return c == U'\u05DA' || c == U'\u05DD' || c == U'\u05DF' || c == U'\u05E3' || c == U'\u05E5';
}

// Whether a line reads as words of a language: no unassigned or private
// character, no box drawing, no sign between two letters of a word, none
// beside a letter that no word touches, no non-ASCII capital after a letter in a
// word of small letters (windows-1252's "fermŽ", "FŸr" for Mac Roman's "fermé",
// "Für"; an Irish "nÉ" is a small letter and a capital), no two letters of
// different writing systems side by side, no Hebrew final letter before another
// letter. ASCII reads alike in every encoding these detectors name, so only
// the other characters are judged.
bool lineReadsAsWords(QStringView line)
{
    const QList<uint> u = line.toUcs4();
    const qsizetype n = u.size();
    qsizetype wordStart = 0;
    bool wordHasSmall = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = u[i];
        const bool letter = isLetterLike(c);
        const bool previousLetter = i > 0 && isLetterLike(u[i - 1]);
        if (letter && !previousLetter) {
            wordStart = i;
            wordHasSmall = false;
            for (qsizetype k = i; k < n && isLetterLike(u[k]); ++k)
                wordHasSmall = wordHasSmall || QChar::isLower(u[k]);
        }
        if (c < 0x80)
            continue;
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse
            || category == QChar::Other_Surrogate || (c >= 0x2500 && c <= 0x259F))
            return false;
        const bool nextLetter = i + 1 < n && isLetterLike(u[i + 1]);
        if (isSignWithinNoWord(c) && previousLetter && nextLetter)
            return false;
        if (isSignBesideNoLetter(c) && (previousLetter || nextLetter))
            return false;
        if (!letter || !previousLetter)
            continue;
        const char32_t previous = u[i - 1];
        const bool irishPrefix = i - wordStart == 1 && QChar::isLower(previous);
        if (QChar::isUpper(c) && wordHasSmall && !irishPrefix)
            return false;
        if (previous >= 0x80) {
            const int group = scriptGroup(c), previousGroup = scriptGroup(previous);
            if (group >= 0 && previousGroup >= 0 && group != previousGroup)
                return false;
            if (isHebrewFinalLetter(previous) && QChar::script(c) == QChar::Script_Hebrew)
                return false;
        }
    }
    return true;
}

bool readsAsWords(const QString &text)
{
    for (const QStringView line : QStringView(text).tokenize(u'\n'))
        if (!lineReadsAsWords(line))
            return false;
    return true;
}

std::optional<QString> readAs(const QString &detected, QByteArrayView bytes)
{
    if (detected.isEmpty())
        return std::nullopt;
    auto text = decode(readingName(detected, bytes).constData(), bytes);
    if (!text || holdsControls(*text))
        return std::nullopt;
    return text;
}

QString uchardetGuess(QByteArrayView bytes)
{
    const std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(), uchardet_delete);
    if (!detector)
        return {};
    if (uchardet_handle_data(detector.get(), bytes.data(), std::size_t(bytes.size())) != 0)
        return {};
    uchardet_data_end(detector.get());
    const char *charset = uchardet_get_charset(detector.get());
    return charset ? QString::fromLatin1(charset) : QString();
}

// ICU's best answers, all of them when several share the best confidence.
// ICU gives every even-length text 10 as UTF-16 and nearly any text 10 as one
// of the multi-byte Asian encodings: an answer no better than that is none.
QStringList icuBestGuesses(QByteArrayView bytes)
{
    constexpr int32_t noiseConfidence = 10;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), ucsdet_close);
    if (U_FAILURE(status))
        return {};
    ucsdet_setText(detector.get(), bytes.data(), int32_t(bytes.size()), &status);
    int32_t count = 0;
    const UCharsetMatch **matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status) || count == 0)
        return {};
    const int32_t best = ucsdet_getConfidence(matches[0], &status);
    QStringList names;
    for (int32_t i = 0; i < count && U_SUCCESS(status) && best > noiseConfidence; ++i) {
        if (ucsdet_getConfidence(matches[i], &status) != best)
            break;
        if (const char *name = ucsdet_getName(matches[i], &status); name && U_SUCCESS(status))
            names.append(QString::fromLatin1(name));
    }
    return names;
}

// UTF-32 and UTF-16 without a mark, told by their zero bytes: the high bytes
// of the ASCII of a subtitle file's numbers, times and line breaks (and the
// top byte of every UTF-32 unit). A text in any other encoding holds no zero
// byte. The candidates, likeliest first.
QList<const char *> unmarkedUnicode(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    qsizetype zeros[4] = {};
    for (qsizetype i = 0; i < size; ++i)
        if (bytes[i] == '\0')
            ++zeros[i % 4];
    QList<const char *> candidates;
    if (size % 4 == 0 && zeros[3] == size / 4)
        candidates.append("UTF-32LE");
    if (size % 4 == 0 && zeros[0] == size / 4)
        candidates.append("UTF-32BE");
    const qsizetype even = zeros[0] + zeros[2], odd = zeros[1] + zeros[3];
    if (size % 2 == 0 && odd != even)
        candidates.append(odd > even ? "UTF-16LE" : "UTF-16BE");
    return candidates;
}

// Strict UTF-8: no overlong form, no surrogate, nothing past U+10FFFF, no
// sequence cut off.
bool isUtf8(QByteArrayView bytes)
{
    qsizetype i = 0;
    const qsizetype size = bytes.size();
    while (i < size) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        qsizetype length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + length > size)
            return false;
        for (qsizetype k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

std::set<int> scriptsOf(const QString &text)
{
    std::set<int> groups;
    for (const char32_t c : text.toUcs4())
        if (c >= 0x80 && QChar::isLetter(c))
            if (const int group = scriptGroup(c); group >= 0)
                groups.insert(group);
    return groups;
}

// A file that is UTF-8 on some lines and not on others: the other lines are
// read in the first encoding a detector names that reads them, and both parts
// must be letters of one writing system. A line of another encoding that
// happens to be valid UTF-8 reads as something else in it (windows-1251's
// Ukrainian "Ні!" as the Greek "ͳ!") and is no such part.
std::optional<Mixture> mixture(QByteArrayView bytes, const QStringList &named)
{
    QByteArray utf8Lines, otherLines;
    qsizetype utf8Line = 0, otherLine = 0, line = 1;
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        const QByteArrayView piece = bytes.sliced(begin, i - begin);
        if (std::any_of(piece.begin(), piece.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; })) {
            const bool utf8 = isUtf8(piece);
            (utf8 ? utf8Lines : otherLines).append(piece).append('\n');
            qsizetype &first = utf8 ? utf8Line : otherLine;
            if (first == 0)
                first = line;
        }
        if (i < bytes.size() && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        ++line;
        begin = i + 1;
    }
    if (utf8Line == 0 || otherLine == 0)
        return std::nullopt;
    // The detectors asked of the other lines alone know them best; what they
    // named for the whole file comes next.
    const QStringList names = QStringList{uchardetGuess(otherLines)} + icuBestGuesses(otherLines) + named;
    for (const QString &name : names) {
        if (isUtf8(name))
            continue;
        const auto other = readAs(name, otherLines);
        if (!other)
            continue;
        const auto utf8 = decode("UTF-8", utf8Lines);
        const std::set<int> otherScripts = scriptsOf(*other);
        for (const int group : scriptsOf(utf8.value_or(QString())))
            if (otherScripts.count(group))
                return Mixture{utf8Line, otherLine, QString::fromLatin1(readingName(name, otherLines))};
        return std::nullopt;
    }
    return std::nullopt;
}

// Where bytes marked as UTF-16 or UTF-32 (`mark`) stop being characters.
std::optional<Damage> damageUnderMark(QByteArrayView view, const ByteOrderMark &mark)
{
    const QByteArrayView name(mark.encoding);
    const bool utf32 = name.startsWith("UTF-32");
    const bool littleEndian = name.endsWith("LE");
    const qsizetype unitSize = utf32 ? 4 : 2;
    const auto unitAt = [&](qsizetype at) {
        quint32 unit = 0;
        for (qsizetype i = 0; i < unitSize; ++i) {
            const auto byte = quint32(static_cast<unsigned char>(view[at + (littleEndian ? unitSize - 1 - i : i)]));
            unit = (unit << 8) | byte;
        }
        return unit;
    };
    const QString encoding = utf32 ? QStringLiteral("UTF-32") : QStringLiteral("UTF-16");
    const auto damagedAt = [&](qsizetype at) { return Damage{encoding, qint64(at)}; };
    const auto isHigh = [](quint32 unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto isSurrogate = [](quint32 unit) { return unit >= 0xD800 && unit <= 0xDFFF; };
    qsizetype at = mark.length;
    while (at + unitSize <= view.size()) {
        const quint32 unit = unitAt(at);
        if (utf32) {
            if (unit > 0x10FFFF || isSurrogate(unit))
                return damagedAt(at);
        } else if (isHigh(unit)) {
            if (at + 2 * unitSize > view.size())
                break; // cut inside a pair
            if (const quint32 next = unitAt(at + unitSize); !(next >= 0xDC00 && next <= 0xDFFF))
                return damagedAt(at);
            at += unitSize;
        } else if (isSurrogate(unit)) {
            return damagedAt(at);
        }
        at += unitSize;
    }
    if (at < view.size())
        return Damage{encoding, std::nullopt}; // ends inside a character
    return std::nullopt;
}

} // namespace

std::optional<ByteOrderMark> byteOrderMark(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)))
        return ByteOrderMark{"UTF-32LE", 4};
    if (bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return ByteOrderMark{"UTF-32BE", 4};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return ByteOrderMark{"UTF-8", 3};
    if (bytes.startsWith("\xFF\xFE"))
        return ByteOrderMark{"UTF-16LE", 2};
    if (bytes.startsWith("\xFE\xFF"))
        return ByteOrderMark{"UTF-16BE", 2};
    return std::nullopt;
}

std::optional<QString> decode(const char *encoding, QByteArrayView bytes)
{
    if (bytes.size() > std::numeric_limits<int32_t>::max() / 2)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(encoding, &status), ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Nearly every encoding needs no more UTF-16 units than bytes; the few
    // that do are told their length by the first attempt.
    QString text(bytes.size() + 1, Qt::Uninitialized);
    int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                                   bytes.data(), int32_t(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        ucnv_reset(converter.get());
        text.resize(qsizetype(length) + 1);
        length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                               bytes.data(), int32_t(bytes.size()), &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    return text;
}

Reading read(QByteArrayView bytes)
{
    Reading reading;
    const auto take = [&](QString text, const QString &encoding) {
        reading.text = std::move(text);
        reading.encoding = encoding;
        return reading;
    };
    const auto mark = byteOrderMark(bytes);
    // A mark names the encoding: text it does not decode is damaged, not text
    // of another encoding.
    if (mark && qstrcmp(mark->encoding, "UTF-8") != 0) {
        const QString marked = QString::fromLatin1(mark->encoding);
        reading.guesses.append({{}, marked});
        if (auto text = decode(mark->encoding, bytes.sliced(mark->length)); text && !holdsControls(*text))
            return take(std::move(*text), marked);
        reading.damage = damageUnderMark(bytes, *mark);
        return reading;
    }
    const QByteArrayView body = mark ? bytes.sliced(mark->length) : bytes;
    reading.guesses.append({{}, QStringLiteral("UTF-8")});
    if (auto text = decode("UTF-8", body); text && !holdsControls(*text))
        return take(std::move(*text), QStringLiteral("UTF-8"));

    const bool zeros = body.contains('\0');
    const QList<const char *> unicode = zeros && !mark ? unmarkedUnicode(body) : QList<const char *>();
    for (const char *candidate : unicode)
        reading.guesses.append({{}, QString::fromLatin1(candidate)});
    const QString named = uchardetGuess(body);
    reading.guesses.append({QStringLiteral("uchardet"), named});
    const QStringList icu = icuBestGuesses(body);
    reading.guesses.append({QStringLiteral("ICU"), icu.join(QLatin1Char('/'))});

    // Zero bytes are no legacy text's: UTF-32 or UTF-16 that ICU names too, or none.
    if (zeros) {
        for (const char *candidate : unicode) {
            if (!icu.contains(QString::fromLatin1(candidate), Qt::CaseInsensitive))
                continue;
            if (auto text = decode(candidate, body); text && !holdsControls(*text) && readsAsWords(*text))
                return take(std::move(*text), QString::fromLatin1(candidate));
        }
        return reading;
    }
    // A file marked as UTF-8 is not read in another encoding.
    reading.mixture = mixture(body, QStringList{named} + icu);
    if (reading.mixture || mark)
        return reading;

    const auto text = readAs(named, body);
    if (!text || !readsAsWords(*text))
        return reading;
    for (const QString &other : icu)
        if (readAs(other, body) == text)
            return take(*text, QString::fromLatin1(readingName(named, body)));
    return reading;
}

} // namespace TextEncodingDetection
