/*
 * Keeps the JSON definitions of ExportCodec in one translation unit.
 */
#include "Models/Export/ExportCodec.h"

#include "Models/RawValueJson.h"

KADREL_RAW_VALUE_JSON_DEFINITIONS(ExportCodec)
