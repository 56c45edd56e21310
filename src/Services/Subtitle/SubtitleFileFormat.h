#pragma once

// The subtitle file formats, in the order they are offered to the user; each
// is a row of SubtitleFormatTable, which holds its extension, reader, writer
// and the texts that name it.
enum class SubtitleFileFormat { srt, vtt, canonicalJSON };
