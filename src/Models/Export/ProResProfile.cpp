/*
 * Emits the JSON definitions for ProResProfile in this one source file.
 */
#include "Models/Export/ProResProfile.h"

#include "Models/RawValueJson.h"

KADREL_RAW_VALUE_JSON_DEFINITIONS(ProResProfile)
