// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Storage (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Storage {
extern const L10nKey sectionTitle;
extern const L10nKey kindLabel;
extern const L10nKey kindAliyunOSS;
extern const L10nKey kindVolcengineTOS;
extern const L10nKey missingFields;
extern const L10nKey sectionFooter;
extern const L10nKey presignTitle;
extern const L10nKey presignFooter;
extern const L10nKey advancedTitle;
extern const L10nKey credentialsFooter;
extern const L10nKey fieldAccessKeyId;
extern const L10nKey fieldAccessKeyIdPlaceholder;
extern const L10nKey fieldAccessKeySecret;
extern const L10nKey fieldAccessKeySecretPlaceholder;
extern const L10nKey fieldSecretAccessKey;
extern const L10nKey fieldSecretAccessKeyPlaceholder;
extern const L10nKey fieldRegionLabel;
extern const L10nKey fieldRegionOSSPlaceholder;
extern const L10nKey fieldRegionTOSPlaceholder;
extern const L10nKey fieldBucket;
extern const L10nKey fieldBucketPlaceholder;
extern const L10nKey fieldEndpointLabel;
extern const L10nKey fieldEndpointPlaceholder;
} // namespace L10nKeys::Storage
