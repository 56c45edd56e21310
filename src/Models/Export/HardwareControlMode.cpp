/*
 * Emits the JSON definitions for HardwareControlMode in this one source file.
 */
#include "Models/Export/HardwareControlMode.h"

#include "Models/RawValueJson.h"

KADREL_RAW_VALUE_JSON_DEFINITIONS(HardwareControlMode)
