// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Message (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Message {
extern const L10nKey needVideo;
extern const L10nKey needCutPoints;
extern const L10nKey segmentNotFound;
extern const L10nKey defaultSegmentName;
extern const L10nKey exportVideosDone;
extern const L10nKey exportAudioDone;
extern const L10nKey proxyReady;
extern const L10nKey hardwareSegmentsUnavailable;
extern const L10nKey playerLoadFailed;
extern const L10nKey videoInfoLoadFailed;
extern const L10nKey videoCutShort;
extern const L10nKey openVideoPanel;
extern const L10nKey needAPIKey;
extern const L10nKey needStorage;
extern const L10nKey copyWithSpeaker;
extern const L10nKey noMovableCutPoint;
extern const L10nKey cutPointOutOfRange;
extern const L10nKey finishMoveEditing;
extern const L10nKey cutTooNearStart;
extern const L10nKey cutTooNearEnd;
extern const L10nKey cutTooNearCutPoint;
extern const L10nKey speedPreset;
extern const L10nKey noCurrentSegment;
extern const L10nKey noPreviousSegment;
extern const L10nKey discardedSegment;
extern const L10nKey batchInProgress;
extern const L10nKey needDoubaoAPIKey;
extern const L10nKey storageIncomplete;
extern const L10nKey speechPermissionRequired;
extern const L10nKey speechStatusUnknown;
extern const L10nKey batchFallbackOperation;
extern const L10nKey exportMarkCleared;
extern const L10nKey exportMarked;
extern const L10nKey discardRestored;
extern const L10nKey discarded;
} // namespace L10nKeys::Message
