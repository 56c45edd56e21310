/*
 * Expands the JSON definitions for StorageKind, whose stored texts are in the header's table.
 */
#include "Models/Cloud/StorageKindRawValue.h"

#include "Models/RawValueJson.h"

KADREL_RAW_VALUE_JSON_DEFINITIONS(StorageKind)
