/*
 * Turns an error's case and detail into text for the user and for logs. message() looks up the
 * localized text with keyFor() and asks hasTextPayload() whether the detail is passed into it;
 * what() stores that result in a buffer owned by the error and falls back to caseName() if
 * building it throws. A new case needs an entry in keyFor() and caseName(), and one in
 * hasTextPayload() if its text takes no detail.
 */
#include "Models/KadrelError.h"

#include "Localization/L10nKeys/Error.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/L10nRuntime.h"

namespace {

// The result points to a key defined elsewhere and is not owned by the caller. message()
// dereferences it unchecked, so any case that yields nullptr must be handled there before this
// lookup.
const L10nKey *keyFor(KadrelError::Case c)
{
    using C = KadrelError::Case;
    switch (c) {
    case C::toolNotFound: return &L10nKeys::Error::toolNotFound;
    case C::processLaunchFailed: return &L10nKeys::Error::processLaunchFailed;
    case C::processStalled: return &L10nKeys::Error::processStalled;
    case C::processTerminatedBySignal: return &L10nKeys::Error::processTerminated;
    case C::ffprobeFailed: return &L10nKeys::Error::ffprobeFailed;
    case C::ffprobeParseFailed: return &L10nKeys::Error::ffprobeParseFailed;
    case C::metadataSnapshotFailed: return &L10nKeys::Error::metadataSnapshotFailed;
    case C::fileIOFailed: return &L10nKeys::Error::fileIOFailed;
    case C::projectInvariantViolated: return &L10nKeys::Error::projectInvariantViolated;
    case C::exportFailed: return &L10nKeys::Error::exportFailed;
    case C::noAudioTrack: return &L10nKeys::Error::noAudioTrack;
    case C::fileAlreadyExists: return &L10nKeys::Error::fileAlreadyExists;
    case C::userCancelled: return &L10nKeys::Error::userCancelled;
    case C::unsupportedCodec: return &L10nKeys::Error::unsupportedCodec;
    case C::ossUploadFailed: return &L10nKeys::Error::ossUploadFailed;
    case C::ossPresignFailed: return &L10nKeys::Error::ossPresignFailed;
    case C::asrSubmitFailed: return &L10nKeys::Error::asrSubmitFailed;
    case C::asrPollFailed: return &L10nKeys::Error::asrPollFailed;
    case C::subtitleFileNotFound: return &L10nKeys::Error::subtitleFileNotFound;
    case C::subtitleRecognizeBusy: return &L10nKeys::Error::subtitleRecognizeBusy;
    case C::speechPermissionDenied: return &L10nKeys::Error::speechPermissionDenied;
    case C::speechLanguageUnsupported: return &L10nKeys::Error::speechLanguageUnsupported;
    case C::speechResourceUnavailable: return &L10nKeys::Error::speechResourceUnavailable;
    case C::speechRecognitionFailed: return &L10nKeys::Error::speechRecognitionFailed;
    case C::waveformFailed: return &L10nKeys::Error::waveformFailed;
    case C::proxyVideoFailed: return &L10nKeys::Error::proxyVideoFailed;
    case C::hardwareEncoderUnavailable: return &L10nKeys::Error::hardwareEncoderUnavailable;
    // This case has no text of its own: its detail already is the whole message.
    case C::cloudPrecheck: return nullptr;
    case C::exportSettingsUnavailable: return &L10nKeys::Error::exportSettingsUnavailable;
    case C::sourceMissing: return &L10nPlatformKeys::Video::missing;
    }
    return nullptr;
}

// Lists the cases without a detail; the default is true, so a case left out has its detail passed
// as an argument even when that is empty.
bool hasTextPayload(KadrelError::Case c)
{
    using C = KadrelError::Case;
    switch (c) {
    case C::processTerminatedBySignal:
    case C::noAudioTrack:
    case C::userCancelled:
    case C::subtitleFileNotFound:
    case C::subtitleRecognizeBusy:
    case C::speechPermissionDenied:
    // This case does carry data, but as segment names in m_names; its detail is empty, so
    // message() does not mention the segments.
    case C::hardwareEncoderUnavailable:
    case C::exportSettingsUnavailable:
        return false;
    default:
        return true;
    }
}

} // namespace

QString KadrelError::message() const
{
    // Must come before the lookup, since keyFor() gives nullptr for this case.
    if (m_case == Case::cloudPrecheck)
        return m_detail;
    const L10nKey *key = keyFor(m_case);
    // Only the detail is passed on. For fileAlreadyExists made from several paths that is the
    // first one, so the message gets one path and callers take the rest from paths().
    if (hasTextPayload(m_case))
        return L10nRuntime::text(*key, {m_detail});
    return L10nRuntime::text(*key);
}

const char *KadrelError::what() const noexcept
{
    // Building the message can throw, for instance when memory runs out, and an exception leaving
    // a noexcept function ends the program.
    try {
        // The text is kept in a member because the returned pointer must outlive this call. Each
        // call rewrites the buffer, so even through a const reference, calls on one object must
        // not overlap between threads.
        m_whatBuffer = message().toStdString();
    } catch (...) {
        // The plain case name needs no localized text and still tells what failed.
        m_whatBuffer = caseName(m_case);
    }
    return m_whatBuffer.c_str();
}

// Returns string literals, which stay valid for the whole run and do not depend on the interface
// language.
const char *KadrelError::caseName(Case c)
{
    switch (c) {
    case Case::toolNotFound: return "toolNotFound";
    case Case::processLaunchFailed: return "processLaunchFailed";
    case Case::processStalled: return "processStalled";
    case Case::processTerminatedBySignal: return "processTerminatedBySignal";
    case Case::ffprobeFailed: return "ffprobeFailed";
    case Case::ffprobeParseFailed: return "ffprobeParseFailed";
    case Case::metadataSnapshotFailed: return "metadataSnapshotFailed";
    case Case::fileIOFailed: return "fileIOFailed";
    case Case::projectInvariantViolated: return "projectInvariantViolated";
    case Case::exportFailed: return "exportFailed";
    case Case::noAudioTrack: return "noAudioTrack";
    case Case::fileAlreadyExists: return "fileAlreadyExists";
    case Case::userCancelled: return "userCancelled";
    case Case::unsupportedCodec: return "unsupportedCodec";
    case Case::ossUploadFailed: return "ossUploadFailed";
    case Case::ossPresignFailed: return "ossPresignFailed";
    case Case::asrSubmitFailed: return "asrSubmitFailed";
    case Case::asrPollFailed: return "asrPollFailed";
    case Case::subtitleFileNotFound: return "subtitleFileNotFound";
    case Case::subtitleRecognizeBusy: return "subtitleRecognizeBusy";
    case Case::speechPermissionDenied: return "speechPermissionDenied";
    case Case::speechLanguageUnsupported: return "speechLanguageUnsupported";
    case Case::speechResourceUnavailable: return "speechResourceUnavailable";
    case Case::speechRecognitionFailed: return "speechRecognitionFailed";
    case Case::waveformFailed: return "waveformFailed";
    case Case::proxyVideoFailed: return "proxyVideoFailed";
    case Case::hardwareEncoderUnavailable: return "hardwareEncoderUnavailable";
    case Case::cloudPrecheck: return "cloudPrecheck";
    case Case::exportSettingsUnavailable: return "exportSettingsUnavailable";
    case Case::sourceMissing: return "sourceMissing";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer, as the
    // switch covers every enumerator.
    return "unknown";
}
