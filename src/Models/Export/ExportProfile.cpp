/*
 * Emits the JSON definitions for ExportProfile in this one source file.
 */
#include "Models/Export/ExportProfile.h"

#include "Models/RawValueJson.h"

KADREL_RAW_VALUE_JSON_DEFINITIONS(ExportProfile)
