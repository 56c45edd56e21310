#pragma once

#include <QString>

// One speech locale the user may choose: its BCP 47 identifier (also its
// identity) and its name in the system's language.
struct SpeechLocaleOption {
    QString id;
    QString displayName;
    bool operator==(const SpeechLocaleOption &) const = default;
};
