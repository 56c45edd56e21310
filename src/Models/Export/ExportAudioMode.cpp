/*
 * Keeps the JSON definitions of ExportAudioMode in one translation unit.
 */
#include "Models/Export/ExportAudioMode.h"

#include "Models/RawValueJson.h"

KADREL_RAW_VALUE_JSON_DEFINITIONS(ExportAudioMode)
