/*
 * Reads a locale name in POSIX or BCP 47 spelling through ICU and gives back its canonical tag,
 * its language code or its display name. The three public functions parse with the same helper, so
 * they agree on which text names a language. They differ in the answer when none is named: no
 * value, an empty string, or the input unchanged. No state is kept between calls.
 */
#include "Services/Speech/SpeechLocaleTag.h"

#include "Foundation/IcuText.h"

#include <QRegularExpression>

#include <unicode/locid.h>

namespace {

std::optional<icu::Locale> icuLocale(const QString &text)
{
    QString tag = text.trimmed();
    // POSIX locale names carry a code set and a modifier that BCP 47 has no room for.
    const qsizetype cut = tag.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        tag.truncate(cut);
    // With the tail already cut, "en_US.UTF-8" is "en_US" here and becomes "en-US"; "sr_RS@latin"
    // loses its modifier and becomes "sr-RS".
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    // Tested after the cut, so "C.UTF-8" is refused as well as plain "C".
    if (tag.isEmpty() || tag == QLatin1String("C") || tag == QLatin1String("POSIX"))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray bytes = tag.toUtf8();
    // StringPiece only points at the characters, so `bytes` has to stay alive through this call.
    icu::Locale locale = icu::Locale::forLanguageTag(icu::StringPiece(bytes.constData(), int(bytes.size())), status);
    if (U_FAILURE(status) || locale.isBogus())
        return std::nullopt;
    const QString language = QString::fromLatin1(locale.getLanguage());
    if (language.isEmpty() || language == QLatin1String("und"))
        return std::nullopt;
    return locale;
}

} // namespace

namespace SpeechLocaleTag {

std::optional<QString> canonical(const QString &text)
{
    const auto locale = icuLocale(text);
    if (!locale)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag = locale->toLanguageTag<std::string>(status);
    if (U_FAILURE(status) || tag.empty())
        return std::nullopt;
    return QString::fromStdString(tag);
}

QString languageCode(const QString &identifier)
{
    const auto locale = icuLocale(identifier);
    return locale ? QString::fromLatin1(locale->getLanguage()).toLower() : QString();
}

QString displayName(const QString &identifier, const QString &displayLocale)
{
    const auto locale = icuLocale(identifier);
    if (!locale)
        return identifier;
    const auto display = icuLocale(displayLocale);
    icu::UnicodeString name;
    // A display locale that names no language falls back to ICU's default locale.
    locale->getDisplayName(display ? *display : icu::Locale::getDefault(), name);
    const QString text = IcuText::toQString(name);
    return text.isEmpty() ? identifier : text;
}

} // namespace SpeechLocaleTag
