/*
 * Emits the JSON definitions for HardwareEngine in this one source file.
 */
#include "Models/Export/HardwareEngine.h"

#include "Models/RawValueJson.h"

KADREL_RAW_VALUE_JSON_DEFINITIONS(HardwareEngine)
