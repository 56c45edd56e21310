#pragma once

#include <QString>

#include <optional>

// BCP 47 locale identifiers of the on-device speech back end. Every identifier it
// stores, compares or hands out is in the canonical form made here ("en-US"),
// whatever form it came in ("en_US", "en-us", "en_US.UTF-8").
namespace SpeechLocaleTag {

// The canonical BCP 47 identifier of `text`, or none when it names no language.
std::optional<QString> canonical(const QString &text);

// The lowercased language subtag of an identifier ("en" for "en-US"); empty when
// the identifier names no language.
QString languageCode(const QString &identifier);

// The name of `identifier` in the language of `displayLocale` ("English (United
// States)"); the identifier itself when there is no name for it.
QString displayName(const QString &identifier, const QString &displayLocale);

} // namespace SpeechLocaleTag
