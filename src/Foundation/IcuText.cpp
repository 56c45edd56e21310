/*
 * Carries locales and strings from Qt to ICU and back and counts user-perceived characters; a
 * failure inside ICU yields a fallback value, not an error.
 */
#include "Foundation/IcuText.h"

#include <unicode/brkiter.h>

#include <memory>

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
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

qsizetype graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks)
        return text.size(); // no break rules: count UTF-16 units rather than nothing
    // Aliases the QString's own buffer without copying, so `text` must stay unchanged while
    // `breaks` walks it.
    const icu::UnicodeString unicode(false, reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
    breaks->setText(unicode);
    qsizetype count = 0;
    // next() skips the boundary at 0, so each step closes one cluster: "e" plus U+0301 yields 2,
    // then DONE, a count of 1.
    for (int32_t at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next())
        ++count;
    return count;
}

} // namespace IcuText
