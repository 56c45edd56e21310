/*
 * Defines the JSON conversions that the header declares for the manual recognition quality.
 */
#include "Models/Subtitle/ManualRecognitionAudioQuality.h"

#include "Models/RawValueJson.h"

KADREL_RAW_VALUE_JSON_DEFINITIONS(ManualRecognitionAudioQuality)
