/*
 * Forwards text, plural and locale lookups to the one shared LocalizationStore, and formats
 * percentages and lists for the locale it reports. The one-argument list passes that locale to the
 * two-argument form, which joins the items through ICU and falls back to a plain comma join when
 * an ICU step fails.
 */
#include "Localization/L10n.h"

#include "Foundation/FormatUtils.h"
#include "Localization/LocalizationStore.h"

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace L10n {

QString text(const L10nKey &key)
{
    return LocalizationStore::shared().text(key);
}

QString text(const L10nKey &key, const QList<FormatArg> &arguments)
{
    return LocalizationStore::shared().text(key, arguments);
}

QString plural(const L10nKey &key, qint64 count)
{
    return LocalizationStore::shared().plural(key, count);
}

QLocale locale()
{
    return LocalizationStore::shared().locale();
}

QString percent(double percent, int decimals)
{
    return FormatUtils::percent(percent, decimals, locale());
}

QString list(const QStringList &items)
{
    return list(items, locale());
}

QString list(const QStringList &items, const QLocale &locale)
{
    if (items.isEmpty())
        return {};
    // ICU reports errors through this variable and not by exceptions, so it has to start as
    // success and be checked after each step.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_SUCCESS(status)) {
        std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(icuLocale, status));
        if (U_SUCCESS(status) && formatter) {
            std::vector<icu::UnicodeString> parts;
            parts.reserve(size_t(items.size()));
            for (const QString &item : items)
                parts.emplace_back(reinterpret_cast<const UChar *>(item.utf16()), int32_t(item.size()));
            icu::UnicodeString joined;
            formatter->format(parts.data(), int32_t(parts.size()), joined, status);
            if (U_SUCCESS(status) && !joined.isEmpty())
                return QString(reinterpret_cast<const QChar *>(joined.getBuffer()), joined.length());
        }
    }
    // Reached when ICU fails or gives empty text: "a", "b" and "c" become "a, b, c", with no word
    // for "and".
    return items.join(QStringLiteral(", "));
}

} // namespace L10n
