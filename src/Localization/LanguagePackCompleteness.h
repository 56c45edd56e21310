#pragma once

#include <QtGlobal>

// How many keys of the reference pack a pack holds.
struct LanguagePackCompleteness {
    int total = 0;
    int missing = 0;

    bool isComplete() const { return missing == 0; }
    // 1 when there is nothing to measure against, else the share of keys present.
    double ratio() const { return total < 1 ? 1.0 : double(total - missing) / double(total); }

    friend bool operator==(const LanguagePackCompleteness &, const LanguagePackCompleteness &) = default;
};
