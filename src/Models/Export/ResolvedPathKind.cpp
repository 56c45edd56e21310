/*
 * Holds the JSON conversion definitions for ResolvedPathKind in one translation unit.
 */
#include "Models/Export/ResolvedPathKind.h"

#include "Models/RawValueJson.h"

KADREL_RAW_VALUE_JSON_DEFINITIONS(ResolvedPathKind)
