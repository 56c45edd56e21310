#pragma once

#include <QString>

#include <optional>

// Whether pocketsphinx, the on-device recogniser here, is ready for a language.
// (The name follows the back end's stored id, "appleSpeech".)
//
// The on-device state of one language: its model ready, to be installed, being
// installed, no model for the language, or no on-device recognition at all. The
// locale carried is the resolved recogniser locale (BCP 47), not the one asked for.
struct AppleSpeechAvailability {
    enum class Case { ready, resourceDownloadRequired, resourceDownloading, unsupportedLocale, unavailable };

    Case state = Case::unavailable;
    std::optional<QString> locale;

    static AppleSpeechAvailability ready(QString locale) { return {Case::ready, std::move(locale)}; }
    static AppleSpeechAvailability resourceDownloadRequired(QString locale)
    {
        return {Case::resourceDownloadRequired, std::move(locale)};
    }
    static AppleSpeechAvailability resourceDownloading(QString locale)
    {
        return {Case::resourceDownloading, std::move(locale)};
    }
    static AppleSpeechAvailability unsupportedLocale() { return {Case::unsupportedLocale, std::nullopt}; }
    static AppleSpeechAvailability unavailable() { return {Case::unavailable, std::nullopt}; }

    bool operator==(const AppleSpeechAvailability &) const = default;
};
