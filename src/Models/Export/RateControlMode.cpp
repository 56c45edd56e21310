/*
 * Emits the JSON definitions for RateControlMode in this one source file.
 */
#include "Models/Export/RateControlMode.h"

#include "Models/RawValueJson.h"

KADREL_RAW_VALUE_JSON_DEFINITIONS(RateControlMode)
