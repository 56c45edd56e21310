#pragma once

#include "Models/Subtitle/SubtitleDocument.h"
#include "Services/Subtitle/SubtitleFileFormat.h"

#include <QStringList>

// What the subtitle importer read from a file: the document, the detected kind
// and the localised warnings in the order they arose.
struct SubtitleImportSource {
    SubtitleDocument document;
    SubtitleFileFormat format = SubtitleFileFormat::srt;
    QStringList warnings;
};
