// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Source (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Source {
extern const L10nKey fileImport;
extern const L10nKey manual;
extern const L10nKey doubao;
extern const L10nKey volcengine;
// The on-device recogniser, named by the engine that runs it.
extern const L10nKey onDevice;
} // namespace L10nKeys::Source
