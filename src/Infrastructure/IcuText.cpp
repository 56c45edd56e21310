/*
 * Converts a Qt locale to an ICU one, falling back to the root locale, and ICU text to a QString.
 */
#include "Infrastructure/IcuText.h"

namespace IcuText {

icu::Locale locale(const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status) || result.isBogus())
        return icu::Locale::getRoot();
    return result;
}

QString toQString(const icu::UnicodeString &text)
{
    // The length is passed because the buffer need not end in a null.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace IcuText
