// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Reason (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Reason {
// The extern is needed: a const at namespace scope otherwise has internal linkage, so each file
// including this header would declare its own object, and that would not compile because L10nKey
// has no default constructor. The constructor is not constexpr and fills a QString, which is why a
// static initialiser elsewhere could meet a key whose constructor has not run yet.
extern const L10nKey ffprobeExitCode;
extern const L10nKey exitCode;
extern const L10nKey invalidURL;
extern const L10nKey audioExportFailed;
extern const L10nKey audioExportNoFile;
extern const L10nKey unsupportedSubtitleSchema;
extern const L10nKey unsupportedFileType;
extern const L10nKey notUTF8;
extern const L10nKey jsonTopNotObject;
extern const L10nKey jsonSyntax;
extern const L10nKey jsonFormatError;
extern const L10nKey missingField;
extern const L10nKey fieldTypeMismatch;
extern const L10nKey fieldEmpty;
extern const L10nKey jsonParseFailed;
extern const L10nKey jsonPathTop;
// Equality and hashing use the whole dotted path, case included, and never the displayed text.
// Code handling several of these encoding keys alike has to compare against each one, as L10nKey
// offers no prefix or group test.
extern const L10nKey encodingUnknown;
extern const L10nKey encodingDamaged;
extern const L10nKey encodingCut;
extern const L10nKey encodingMixed;
extern const L10nKey videoPathIsFolder;
extern const L10nKey videoPathNotRegularFile;
extern const L10nKey videoDataMissing;
extern const L10nKey videoPathDanglingLink;
extern const L10nKey videoPathLinkLoop;
extern const L10nKey videoPathNameNotUTF8;
extern const L10nKey videoStreamNotDecodable;
extern const L10nKey videoIndexTooLarge;
extern const L10nKey audioExportFirst;
extern const L10nKey requestSerializeFailed;
extern const L10nKey invalidHTTPResponse;
extern const L10nKey httpStatus;
extern const L10nKey binaryResponse;
extern const L10nKey statusCode;
extern const L10nKey responseParseFailed;
extern const L10nKey asrEmptyBody;
extern const L10nKey asrTaskFailed;
extern const L10nKey asrTimeout;
extern const L10nKey noExportableSegments;
extern const L10nKey proxyPublishFailed;
extern const L10nKey ffmpegStalledTimeout;
extern const L10nKey ffmpegExitUnconfirmed;
// An L10nKey holds a single QString, its path, so a number such as an exit status cannot travel
// inside the key; whoever builds the message has to carry it alongside.
extern const L10nKey ffmpegExitCode;
// ffmpeg's exit status with its own last error lines.
extern const L10nKey ffmpegExitCodeSaying;
extern const L10nKey diskFull;
extern const L10nKey outputIncomplete;
extern const L10nKey outputEmpty;
extern const L10nKey soundDecodesWithErrors;
extern const L10nKey pastClockJump;
extern const L10nKey waveformAudioExtractFailed;
extern const L10nKey waveformAudioNoFile;
extern const L10nKey waveformCacheWriteFailed;
extern const L10nKey waveformOpenAudioFailed;
extern const L10nKey waveformAudioEmpty;
extern const L10nKey waveformPCMBufferAlloc;
extern const L10nKey waveformPCMReadFailed;
extern const L10nKey waveformPCMEmpty;
extern const L10nKey waveformChannelDataUnavailable;
extern const L10nKey speechReadAudioFailed;
extern const L10nKey speechDeviceUnsupported;
extern const L10nKey speechResourceStatusUnknown;
extern const L10nKey speechResourceUnsupported;
extern const L10nKey speechResourceNotReady;
extern const L10nKey speechModelNotInstalled;
extern const L10nKey subtitleFileCorrupted;
extern const L10nKey subtitleFileTooLarge;
extern const L10nKey unsupportedJSONValue;
// The group is part of a key's identity in C++: this is a different object from
// Error::fileAlreadyExists, and code that tests for one does not thereby test for the other.
extern const L10nKey proxyAlreadyExists;
extern const L10nKey subtitleAlreadyExists;
extern const L10nKey subtitleBusy;
} // namespace L10nKeys::Reason
