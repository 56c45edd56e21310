// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include <span>

// The table of every interface text key. The keys themselves are declared
// group by group, L10nKeys::Common::ok in "Localization/L10nKeys/Common.h".
namespace L10nKeys {

struct Entry {
    const char *group;
    const char *member;
    const char *rawKey;
};

// All keys in declared order, group by group.
std::span<const Entry> all();

// The group names in declared order.
std::span<const char *const> groups();

} // namespace L10nKeys
