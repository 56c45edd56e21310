/*
 * Turns a pixel format hint into localized text, in one wording for the export parameters and
 * another that names the segment. Both methods switch on the kind and fall back to an empty text
 * for a value outside the enumeration.
 */
#include "Models/Export/TranscodeHint.h"

#include "Localization/L10nKeys/ExportParams.h"
#include "Localization/L10nKeys/Preflight.h"
#include "Localization/L10nRuntime.h"

QString TranscodeHint::parameterText() const
{
    switch (kind) {
    case Kind::highBitDepth:
        // highBitDepth(12, 10) passes 12, then 10.
        return L10nRuntime::text(L10nKeys::ExportParams::bitDepthDowngradeHint, {source, target});
    case Kind::tenBit: return L10nRuntime::text(L10nKeys::ExportParams::tenBitMasterHint);
    case Kind::chroma444: return L10nRuntime::text(L10nKeys::ExportParams::chroma444Hint);
    case Kind::unknownPixelFormat: return L10nRuntime::text(L10nKeys::ExportParams::pixelFormatUnknownHint);
    }
    return {};
}

QString TranscodeHint::preflightMessage(const QString &segmentName) const
{
    switch (kind) {
    case Kind::highBitDepth:
        // The segment name goes first and the target is left out: highBitDepth(12, 10) passes the
        // name and 12.
        return L10nRuntime::text(L10nKeys::Preflight::bitDepthDowngrade, {segmentName, source});
    case Kind::tenBit: return L10nRuntime::text(L10nKeys::Preflight::tenBitMaster, {segmentName});
    case Kind::chroma444: return L10nRuntime::text(L10nKeys::Preflight::chroma444, {segmentName});
    case Kind::unknownPixelFormat: return L10nRuntime::text(L10nKeys::Preflight::pixelFormatUnknown, {segmentName});
    }
    return {};
}
