/*
 * Defines the JSON conversions that the header declares for the upload quality.
 */
#include "Models/Subtitle/RecognitionAudioQuality.h"

#include "Models/RawValueJson.h"

KADREL_RAW_VALUE_JSON_DEFINITIONS(RecognitionAudioQuality)
