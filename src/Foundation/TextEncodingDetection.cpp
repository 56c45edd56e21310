#include "Foundation/TextEncodingDetection.h"

#include <uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <limits>
#include <memory>

namespace TextEncodingDetection {

namespace {

// The encoding a file named by a detector is read in. Where the name is a
// standard's subset that Windows extended into bytes the standard leaves to
// control characters (0x80–0x9F of ISO-8859-1 and -9, Korean and Thai
// additions), the extension is read: a text file means the printable
// characters, and the two read alike where the subset has a character.
QByteArray readingName(const QString &detected)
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

std::optional<QString> readAs(const QString &detected, QByteArrayView bytes)
{
    if (detected.isEmpty())
        return std::nullopt;
    auto text = decode(readingName(detected).constData(), bytes);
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

} // namespace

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
    const QString named = uchardetGuess(bytes);
    reading.guesses.append({QStringLiteral("uchardet"), named});
    const QStringList icu = icuBestGuesses(bytes);
    reading.guesses.append({QStringLiteral("ICU"), icu.join(QLatin1Char('/'))});

    const auto text = readAs(named, bytes);
    if (!text)
        return reading;
    for (const QString &other : icu) {
        if (readAs(other, bytes) == text) {
            reading.text = text;
            reading.encoding = QString::fromLatin1(readingName(named));
            return reading;
        }
    }
    return reading;
}

} // namespace TextEncodingDetection
