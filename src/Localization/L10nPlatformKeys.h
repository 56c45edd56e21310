// Generated from L10nPlatformKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Localization/L10nKeys.h"

#include <QString>

#include <span>

// Texts of this desktop build that the packs made for other builds do not
// hold (the standard menu titles and items macOS supplies itself, hints
// naming the system's tools, and what this build says that they do not).
// They are kept apart from L10nKeys, the table the packs of every build share:
// - a user pack without them still counts as complete;
// - a missing one falls back to English before the reference pack, so a user
//   pack never turns the File menu Chinese.
// Do not read these from static initialisers of other translation units.
namespace L10nPlatformKeys {

namespace Menu {
extern const L10nKey file;
extern const L10nKey edit;
extern const L10nKey view;
extern const L10nKey help;
extern const L10nKey quit;
extern const L10nKey fullScreen;
} // namespace Menu

namespace Setup {
// Shown instead of the Homebrew hint when no known package manager is installed.
extern const L10nKey packageManagerMissing;
extern const L10nKey openDownloadPage;
} // namespace Setup

namespace Export {
// A receipt row of an output that a batch could not write (its folder had
// gone or was closed) while the others were written.
extern const L10nKey notWritten;
// Why an output of a batch that stopped part-way (a full disk) was not written.
extern const L10nKey runStopped;
// A segment too short to hold one frame of its video gets no output; the
// preflight says so (segment name) and how to lengthen it.
extern const L10nKey shorterThanFrame;
extern const L10nKey shorterThanFrameFix;
// A segment copied as it is whose extra parameters leave its file no edit list
// (fragmented, edit list off, another container), so that its end cannot be
// cut where the segment ends (segment name), and what to change.
extern const L10nKey copyEndInexact;
extern const L10nKey copyEndInexactFix;
// An output that ffmpeg finished but that does not hold what it was asked
// to, read from the file itself (its name, then what it holds and what it
// was to hold): it is not kept.
extern const L10nKey lacksStreams;
// The title of a run's receipt when some of its outputs were not written.
extern const L10nKey partlyWrittenTitle;
extern const L10nKey framesDiffer;
// A copy whose first pictures decode with errors where the source decodes
// clean (its name): it is not kept.
extern const L10nKey decodesWithErrors;
extern const L10nKey tooShort;
// An output whose index points past its end (its name): it was cut short.
extern const L10nKey cutShort;
// A video whose clock jumps back (the time it ran to): only what comes
// before the jump is on the timeline.
extern const L10nKey clockJumpsBack;
extern const L10nKey clockJumpsBackFix;
} // namespace Export

namespace Video {
// A video that is no longer where it was opened from (its path).
extern const L10nKey missing;
// The alert of a file that could not be opened as a video: its title, and its
// message with the file's path and the reason.
extern const L10nKey openFailedTitle;
extern const L10nKey openFailedMessage;
} // namespace Video

namespace Instance {
// Said by a start that finds Kadrel already running on the same settings but
// not answering (its process id): the title, then whether it is stopped.
extern const L10nKey notAnsweringTitle;
extern const L10nKey notAnswering;
extern const L10nKey stopped;
} // namespace Instance

namespace FileDialog {
// The names of the panels' type filters: "Videos (*.mp4 …)".
extern const L10nKey videos;
extern const L10nKey subtitles;
extern const L10nKey presets;
extern const L10nKey languagePacks;
extern const L10nKey audio;
} // namespace FileDialog

namespace Batch {
// Beside a file of the batch folder whose name is not in the system's encoding:
// no path can reach it, so it is listed but never processed.
extern const L10nKey unreadableName;
} // namespace Batch

namespace Credentials {
// Said where keys are typed once a key could not go into the system's keyring:
// without a keyring service the keys live only as long as the process.
extern const L10nKey notKept;
} // namespace Credentials

// All platform keys in declared order (group names are prefixed "Platform.").
std::span<const L10nKeys::Entry> all();

// True when `rawKey` is one of all().
bool contains(const QString &rawKey);

// The pack that platform keys fall back to first.
QString fallbackLanguageID();

} // namespace L10nPlatformKeys
