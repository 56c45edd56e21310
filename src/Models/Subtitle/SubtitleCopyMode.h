#pragma once

// How the subtitles are put on the clipboard: the cue texts alone, or each
// cue prefixed with its speaker where it has one.
enum class SubtitleCopyMode { textOnly, withSpeaker };
